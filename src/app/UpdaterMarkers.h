#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The files an updater program leaves in the data folder: a lock while it works, a failure or success
// marker when done, and its log. The launcher only reads and deletes them.
namespace UpdaterMarkers {
QString logPath(const QString& dataPath);
QString lockPath(const QString& dataPath);
QString failurePath(const QString& dataPath);
QString successPath(const QString& dataPath);
}  // namespace UpdaterMarkers

// What the updater's lock file says about the update it was running.
struct UpdateLockInfo
{
    QDateTime timestamp;
    QString from;
    QString to;
    QString target;
    QString dataPath;
};

// Reads "key=value" lines (keys in any case, the last one counts, the value may hold '='); missing keys
// stay empty. Throws FS::FileSystemException when the file cannot be read or is larger than a lock file.
UpdateLockInfo read_lock_File(const QString& path);

// What the updater left in the data folder, found at start-up on any thread: it may wait for the disk.
struct UpdaterMarkerFindings
{
    // Set when a lock is there; its values are empty when it cannot be read.
    std::optional<UpdateLockInfo> lock;
    bool failed = false;
    bool succeeded = false;
    // The end of the updater's log, for the details of what is reported; read only when a marker is there.
    QString logText;
};

namespace UpdaterMarkers {
// A lock file is a few short lines, and of the log only its end is kept.
inline constexpr qint64 maxLockSize = 64 * 1024;
inline constexpr qint64 maxLogText = 256 * 1024;

UpdaterMarkerFindings find(const QString& dataPath);
}  // namespace UpdaterMarkers
