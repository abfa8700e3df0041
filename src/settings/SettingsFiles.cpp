/*
 * Copies settings files on disk: an older one to the path now in use, or an unreadable one to a
 * free name beside it. Each function returns the path concerned, or an empty string when no copy
 * was made or it could not be completed.
 */
#include "SettingsFiles.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include "filesystem/FileCopy.h"
#include "filesystem/FileIO.h"
#include "settings/INIFile.h"

namespace SettingsFiles {
namespace {
bool fileHoldsBytes(const QString& path, const QByteArray& expected)
{
    QFile file(path);
    // Comparing sizes first spares reading a file that cannot match.
    if (!file.open(QIODevice::ReadOnly) || file.size() != expected.size())
        return false;
    return file.readAll() == expected;
}
}  // namespace

QString copyOlderFile(const QStringList& paths)
{
    return copyOlderFile(paths, [](const QString& folder) { return FS::syncFolder(folder); });
}

QString copyOlderFile(const QStringList& paths, const FolderSync& syncFolder)
{
    if (paths.isEmpty() || QFileInfo::exists(paths.first()))
        return {};
    const QString& target = paths.first();
    for (qsizetype i = 1; i < paths.size(); ++i) {
        const QString& source = paths.at(i);
        // The first older file that exists decides: if its copy fails, the function returns and
        // later paths are not tried.
        if (!QFileInfo::exists(source))
            continue;
        QString error;
        if (!FS::copyFileOver(source, target, &error)) {
            qWarning() << "Could not copy settings from" << source << "to" << target << ":" << error;
            return {};
        }
        if (!syncFolder(QFileInfo(target).absolutePath())) {
            qWarning() << "Could not put the name of" << target << "on disk";
            return {};
        }
        qDebug() << "Copied settings from" << source << "to" << target;
        return source;
    }
    return {};
}

QString keepBrokenFile(const QString& path)
{
    QByteArray content;
    try {
        // Beyond a settings file's bound the file is no settings file; it is left where it is, never held whole.
        content = FS::readAtMost(path, INIFile::maxFileSize);
    } catch (const FS::FileSystemException&) {
        return {};
    }

    // Each round tries the next name until one is free or already holds the same bytes. If
    // "a.cfg.broken" exists with other content and "a.cfg.broken.1" does not, n = 1 writes the
    // latter.
    for (int n = 0;; ++n) {
        const QString candidate = path + ".broken" + (n == 0 ? QString() : "." + QString::number(n));
        if (!QFileInfo::exists(candidate)) {
            try {
                FS::write(candidate, content);
            } catch (const FS::FileSystemException&) {
                return {};
            }
            return candidate;
        }
        if (fileHoldsBytes(candidate, content))
            return candidate;
    }
}
}  // namespace SettingsFiles
