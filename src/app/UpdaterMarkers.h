#pragma once

#include <QDateTime>
#include <QString>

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
// stay empty. Throws FS::FileSystemException when the file cannot be read.
UpdateLockInfo read_lock_File(const QString& path);
