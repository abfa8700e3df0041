#include "WatcherHold.h"

void dropWatches(QFileSystemWatcher& watcher)
{
    if (const QStringList watched = watcher.files() + watcher.directories(); !watched.isEmpty())
        watcher.removePaths(watched);
}
