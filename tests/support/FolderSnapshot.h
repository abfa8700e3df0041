#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

// Everything below `root` by relative path: a folder as "folder", a link as where it leads, a file as its
// bytes. Two snapshots are equal only when nothing below was added, removed, replaced or changed.
inline QMap<QString, QByteArray> folderSnapshot(const QString& root)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString relative = QDir(root).relativeFilePath(path);
        if (info.isSymLink()) {
            entries.insert(relative, "link to " + QFile::encodeName(info.symLinkTarget()));
        } else if (info.isDir()) {
            entries.insert(relative, "folder");
        } else {
            QFile file(path);
            entries.insert(relative, file.open(QIODevice::ReadOnly) ? "file " + file.readAll() : "unreadable");
        }
    }
    return entries;
}
