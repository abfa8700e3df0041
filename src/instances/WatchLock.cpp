/*
 * Unwatches a path, then watches it again on destruction; the watcher must outlive it.
 */
#include "WatchLock.h"

#include <QFileSystemWatcher>

WatchLock::WatchLock(QFileSystemWatcher* watcher, const QString& path) : m_watcher(watcher), m_path(path)
{
    m_watcher->removePath(m_path);
}

WatchLock::~WatchLock()
{
    m_watcher->addPath(m_path);
}
