#pragma once

#include <QJsonObject>
#include <QString>

#include "versionfiles/Library.h"
#include "versionfiles/MojangDownloadInfo.h"
#include "versionfiles/ProblemProvider.h"

class VersionFile;

// The game vendor's version document: the top-level version properties and the library objects. Structural
// faults throw Json::JsonException; semantic ones become problems on the given container.
namespace MojangVersionFormat {
void readVersionProperties(const QJsonObject& in, VersionFile* out);
void writeVersionProperties(const VersionFile* in, QJsonObject& out);

Library::Ptr libraryFromJson(ProblemContainer& problems, const QJsonObject& libObj, const QString& filename);
QJsonObject libraryToJson(const Library* library);

MojangDownloadInfo::Ptr downloadInfoFromJson(const QJsonObject& obj);
QJsonObject downloadInfoToJson(const MojangDownloadInfo::Ptr& info);

namespace Bits {
// A present key must hold a string; an absent one leaves `out` as it was.
void readString(const QJsonObject& root, const QString& key, QString& out);
void readDownloadInfo(const MojangDownloadInfo::Ptr& out, const QJsonObject& obj);
}  // namespace Bits
}  // namespace MojangVersionFormat
