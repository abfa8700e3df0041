#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

#include "modplatform/ModIndex.h"

// The files an earlier version of a CurseForge pack installed, as CurseForge describes them when the update
// asks for them in bulk.
namespace Flame {
// The reply's file records by file id. "data" holds an array of file objects, or the one object itself when
// a single id was asked for; either is read. Nothing, with `error` set, for a reply that is not JSON or an
// entry that is no file record: then no old file may be removed on its word.
std::optional<QMap<int, ModPlatform::IndexedVersion>> readOldFiles(const QByteArray& reply, QString* error);

// Where an old file lies below the game folder: its target folder and its name. Nothing when the name is not
// one plain file name or the folder is empty, so a reply cannot point the removal elsewhere.
std::optional<QString> oldFilePath(const QString& targetFolder, const QString& fileName);
}  // namespace Flame
