#pragma once

#include <QDir>
#include <QFile>

#include <unistd.h>

// What the kernel lists of this process's inotify use.
// The watches held now, over all its inotify descriptors.
inline int inotifyWatches()
{
    int watches = 0;
    // Only an inotify descriptor's record lists watches.
    for (const QString& fd : QDir("/proc/self/fdinfo").entryList(QDir::Files | QDir::System)) {
        QFile info("/proc/self/fdinfo/" + fd);
        if (info.open(QIODevice::ReadOnly))
            watches += int(info.readAll().count("inotify wd:"));
    }
    return watches;
}

// The inotify descriptors open now, with watches or without.
inline int inotifyDescriptors()
{
    int descriptors = 0;
    for (const QString& fd : QDir("/proc/self/fd").entryList(QDir::Files | QDir::System)) {
        char target[64] = {};
        const QByteArray path = QFile::encodeName("/proc/self/fd/" + fd);
        if (::readlink(path.constData(), target, sizeof target - 1) > 0 && qstrcmp(target, "anon_inode:inotify") == 0)
            ++descriptors;
    }
    return descriptors;
}
