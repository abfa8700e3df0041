#pragma once

#include <QString>

class QFileSystemWatcher;

// Takes a path off a folder watcher for as long as it lives, so the owner's own writes there do not come
// back to it as changes.
class WatchLock
{
    Q_DISABLE_COPY_MOVE(WatchLock)
public:
    WatchLock(QFileSystemWatcher* watcher, const QString& path);
    ~WatchLock();

private:
    QFileSystemWatcher* m_watcher;
    QString m_path;
};
