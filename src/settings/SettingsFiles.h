#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Housekeeping of settings files on disk, around the registry that reads them.
namespace SettingsFiles {
// Puts the names given, changed or removed in a folder on disk; false when that failed.
using FolderSync = std::function<bool(const QString& folder)>;

// Takes over an older settings file once: when the first path names no file, the first of the other paths
// that exists is copied to it (never overwriting). The copy's name alone stops every later copy, so it takes
// its name only with its data on disk, and counts once `syncFolder` put the name on disk too. Returns the path
// copied from, or empty when nothing was copied.
QString copyOlderFile(const QStringList& paths);
QString copyOlderFile(const QStringList& paths, const FolderSync& syncFolder);

// Keeps a copy of a settings file that could not be read beside it ("<name>.broken", then "<name>.broken.1",
// ...), so the next save does not lose its content. An identical copy kept earlier is reused. Returns the
// copy's path, or empty when no copy could be made (a file larger than any settings file is never copied).
QString keepBrokenFile(const QString& path);
}  // namespace SettingsFiles
