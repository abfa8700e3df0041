#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace PackFiles {

// The download cache's name for a pack archive fetched from `url`: the whole address tells two packs apart,
// the query and the port included, so two addresses never share a cached file.
QString cacheKeyOf(const QUrl& url);

// Gives the user read and write access (and entry to folders) to everything below `stagingPath` that an
// extracted pack may have left without it. Answers a warning for each path it could not change. It touches
// every file of the pack, so callers run it on the pool.
QStringList fixPermissions(const QString& stagingPath);

// Removes every entry directly in `stagingPath` that `kept` does not name: a pack brings files only through the
// paths its format names, never settings or records of its own beside them. False when one stays.
bool keepOnly(const QString& stagingPath, const QStringList& kept);

// The folders below the game folder that a platform's pack file may be placed in, by its kind.
bool isResourceFolder(const QString& folder);

// Every file below `gameFolder` that the game loads as code (mods of any file kind, core mods, nil mods, jar
// mods), relative to the game folder and sorted; links are listed, never followed.
QStringList codeFiles(const QString& gameFolder);

// The files directly in the game folder's `jarmods/` that stay below the game folder through their links, as
// absolute paths: what a pack hands to the components as jar mods; nothing without that folder. A listing, so
// callers run it on the pool.
std::optional<QStringList> jarModFiles(const QString& gameFolder);

// Each path of a pack's file joined to the game folder with its links resolved, or empty for one that leads out of
// it; in order. Each walk waits on the disk, so callers run it on the pool, and a large pack's are taken in a few
// parts side by side.
QStringList destinationsOf(const QString& gameFolder, const QStringList& relatives);

// Has the files' data start on its way to the disk while the caller goes on, so a later sync finds little left.
// Folders (a trailing separator) are skipped.
void startWritingFiles(const QStringList& files);

}  // namespace PackFiles
