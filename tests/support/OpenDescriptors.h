#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <unistd.h>

// Descriptors this process holds open on files below `realFolder`, a path without links (the kernel names each
// file by its real path), files removed since among them.
inline int openFilesBelow(const QString& realFolder)
{
    const QByteArray prefix = QFile::encodeName(realFolder) + '/';
    const QDir descriptors("/proc/self/fd");
    int count = 0;
    for (const QString& name : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t length =
            ::readlink(QFile::encodeName(descriptors.filePath(name)).constData(), target, sizeof(target));
        if (length > 0 && QByteArray(target, length).startsWith(prefix))
            ++count;
    }
    return count;
}
