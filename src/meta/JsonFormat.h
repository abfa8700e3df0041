#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>

#include "versionfiles/FormatVersion.h"
#include "versionfiles/Require.h"

namespace Meta {
class Context;
class Index;
class Version;
class VersionList;

// Each reads a whole file and merges it into the live object as its last step, so a file that throws
// (Meta::ParseException, Json::JsonException, Exception for an unsafe uid) merges nothing.
void parseIndex(const QJsonObject& obj, Index* index);
void parseVersionList(const QJsonObject& obj, VersionList* list);
void parseVersion(const QJsonObject& obj, Version* version);

// The version belongs to the context's index.
std::shared_ptr<Version> parseCommonVersion(const QString& uid, const QJsonObject& obj, Context& context);
}  // namespace Meta
