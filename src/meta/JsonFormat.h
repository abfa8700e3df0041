#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>

#include "meta/Require.h"

namespace Meta {
class Index;
class Version;
class VersionList;

enum class MetadataVersion { Invalid = -1, InitialRelease = 1 };

// "formatVersion" 0 and 1 (also 1.0, and any fraction, which reads as 0) are the one known format.
MetadataVersion parseFormatVersion(const QJsonObject& obj, bool required = true);
void serializeFormatVersion(QJsonObject& obj, MetadataVersion version);
MetadataVersion currentFormatVersion();

// Each reads a whole file and merges it into the live object as its last step, so a file that throws
// (Meta::ParseException, Json::JsonException, Exception for an unsafe uid) merges nothing.
void parseIndex(const QJsonObject& obj, Index* index);
void parseVersionList(const QJsonObject& obj, VersionList* list);
void parseVersion(const QJsonObject& obj, Version* version);

std::shared_ptr<Version> parseCommonVersion(const QString& uid, const QJsonObject& obj);
// Adds to `set`; the first entry of a uid wins.
void parseRequires(const QJsonObject& obj, RequireSet* set, const char* key);
void serializeRequires(QJsonObject& obj, const RequireSet* set, const char* key);
}  // namespace Meta
