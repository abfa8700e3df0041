#pragma once

#include <QFileDevice>
#include <QString>

namespace FS {
// Why a file could not be used, in a player's words, to follow its name ("latest.log: ..."); the system's own
// text, which names no file and speaks of descriptors and errno, is for the log.
QString fileErrorText(const QFileDevice& file);
// The same for a file the launcher was writing, whose failing open says nothing of whether it existed.
QString fileWriteErrorText(const QFileDevice& file);
}  // namespace FS
