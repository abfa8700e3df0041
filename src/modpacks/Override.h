#pragma once

#include <QString>
#include <QStringList>

// The list of files a pack's override folder placed in an instance, kept beside the pack's manifest so an
// update can remove them: "<name>.txt", one path relative to the game folder per line.
namespace Override {

// Writes the list of every file below `overrideFolder` (hidden ones and linked folders left out) into
// `indexFolder`, replacing an older list; false, with the cause logged, when the list is not whole on disk.
bool createOverrides(const QString& name, const QString& indexFolder, const QString& overrideFolder);
// The entries of the list, with surrounding white space removed; empty when there is no readable list.
// Callers skip empty entries, and the last entry is always one.
QStringList readOverrides(const QString& name, const QString& indexFolder);

}  // namespace Override
