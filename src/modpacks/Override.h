#pragma once

#include <QString>
#include <QStringList>

// The list of files a pack's override folder placed in an instance, kept beside the pack's manifest so an
// update can remove them: "<name>.txt", one path relative to the game folder per line.
namespace Override {

// Writes the list of every file below `overrideFolder` (hidden ones and linked folders left out) into
// `indexFolder`, replacing an older list; false, with the cause logged, when the list is not whole on disk.
bool createOverrides(const QString& name, const QString& indexFolder, const QString& overrideFolder);
// A list names every file of a pack's overrides; tens of thousands of lines stay far below this.
constexpr qint64 maxListBytes = qint64(16) << 20;
// The entries of the list, with surrounding white space removed; empty when there is none. A list that is
// there but cannot be read whole (larger than maxListBytes, or unreadable) gives none too, and `error`, when
// given, says why. Callers skip empty entries, and the last entry is always one.
QStringList readOverrides(const QString& name, const QString& indexFolder, QString* error = nullptr);

}  // namespace Override
