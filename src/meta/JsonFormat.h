#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>

#include "meta/VersionRecord.h"
#include "versionfiles/FormatVersion.h"
#include "versionfiles/Require.h"

namespace Meta {
class Context;
class Index;
class Version;
class VersionList;

// Each reads a whole file into plain values and touches no live object, so it may run on any thread. A file
// that throws (Meta::ParseException, Json::JsonException, Exception for an unsafe uid) merges nothing.
QList<PackageRecord> readIndex(const QJsonObject& obj);
VersionListRecord readVersionList(const QJsonObject& obj);
VersionRecord readVersion(const QJsonObject& obj);
VersionRecord readCommonVersion(const QString& uid, const QJsonObject& obj);

// On the live object's thread.
void applyIndex(const QList<PackageRecord>& packages, Index* index);
// The version belongs to the context's index.
std::shared_ptr<Version> makeVersion(const VersionRecord& record, Context& context);

// Read and merged at once.
void parseIndex(const QJsonObject& obj, Index* index);
void parseVersionList(const QJsonObject& obj, VersionList* list);
void parseVersion(const QJsonObject& obj, Version* version);
std::shared_ptr<Version> parseCommonVersion(const QString& uid, const QJsonObject& obj, Context& context);
}  // namespace Meta
