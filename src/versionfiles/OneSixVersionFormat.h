#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "versionfiles/Library.h"
#include "versionfiles/ProblemProvider.h"
#include "versionfiles/VersionFile.h"

// The launcher's component document: the vendor document plus the launcher's own keys. Structural faults
// throw Json::JsonException; semantic ones become problems on the version file.
namespace OneSixVersionFormat {
// `filename` names the document in messages; `requireOrder` reads "order".
VersionFile::Ptr versionFileFromJson(const QJsonDocument& doc, const QString& filename, bool requireOrder);
// Sorted keys, "formatVersion": 1, nothing empty: reading the result back and writing it again gives the
// same bytes.
QJsonDocument versionFileToJson(const VersionFile::Ptr& file);

Library::Ptr libraryFromJson(ProblemContainer& problems, const QJsonObject& libObj, const QString& filename);
QJsonObject libraryToJson(const Library* library);
// A legacy "+jarMods" entry, as a local library with a fresh random name.
Library::Ptr plusJarModFromJson(ProblemContainer& problems,
                                const QJsonObject& libObj,
                                const QString& filename,
                                const QString& originalName);
void readString(const QJsonObject& root, const QString& key, QString& out);

// Dot-separated segments of ASCII letters, digits, '-' and '_'. Only such a uid may ever name a file or
// folder.
bool isValidUid(const QString& uid);
}  // namespace OneSixVersionFormat
