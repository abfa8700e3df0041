#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include "modplatform/ModIndex.h"

// The readers of CurseForge's project and file objects. Required members are checked and throw
// Json::JsonException naming the member; optional ones read as empty when missing, null or of another type.
// Nothing is rolled back: what the steps before a throw wrote stays written. None of them makes a request.
namespace FlameMod {
// Fills identity, texts, logo and authors from a project object, clears `extraDataLoaded`, then reads the
// links. A slug that is not one plain file name is an error, since it names the project's metadata file.
void loadIndexedPack(ModPlatform::IndexedPack& pack, QJsonObject& object);
// The issue, source and wiki links, each without one trailing slash; the extra data count as loaded again
// when the description is already there.
void loadURLs(ModPlatform::IndexedPack& pack, QJsonObject& object);
// Stores the description that FlameAPI::getModDescription delivered; from then on the extra data count as
// loaded, links or none, so the project is not fetched again at each selection.
void loadBody(ModPlatform::IndexedPack& pack, const QString& body);
// Reads one file. Its name is cleaned to one plain file name (invalid characters become "-"); a name that is
// still none ("..") is left empty, and so is an address that is not http(s): such a file cannot be fetched
// through the platform. The changelog is a request of its own (FlameAPI::getModFileChangelog).
ModPlatform::IndexedVersion loadIndexedPackVersion(QJsonObject& object);
// Reads a project's file list into the pack, newest first; a file without a project id takes the pack's, one
// without a file id is dropped. A file that throws leaves the pack's versions as they were.
void loadIndexedPackVersions(ModPlatform::IndexedPack& pack, QJsonArray& files);
}  // namespace FlameMod
