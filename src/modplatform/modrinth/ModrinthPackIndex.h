#pragma once

#include <QJsonObject>
#include <QString>

#include "modplatform/ModIndex.h"

// The readers of Modrinth's project and version objects. They throw Json::JsonException on a missing or
// mistyped required member and roll nothing back: what the steps before wrote stays written.
namespace Modrinth {
// Fills identity, texts, logo, author and side from a search hit or a full project, and clears
// `extraDataLoaded`. An empty id is an error, and so is a slug that is not one plain file name, since it
// names the project's metadata file.
void loadIndexedPack(ModPlatform::IndexedPack& pack, QJsonObject& object);
// Fills the extra data from a full project and sets `extraDataLoaded`; run after loadIndexedPack.
void loadExtraPackData(ModPlatform::IndexedPack& pack, QJsonObject& object);
// Reads one version with the one file chosen of it: the first primary file, or the first whose name holds
// `preferredFileName`, else the last. A version without game versions or files, or whose chosen file has no
// web address or no usable file name, gives the empty record.
ModPlatform::IndexedVersion loadIndexedPackVersion(QJsonObject& object,
                                                   const QString& preferredHashType = "sha512",
                                                   const QString& preferredFileName = QString());
// Whether a Modrinth side value ("required", "optional") means the project runs there.
bool shouldDownloadOnSide(const QString& side);
}  // namespace Modrinth
