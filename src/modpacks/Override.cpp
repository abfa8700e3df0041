/*
 * Keeps the record of which files a pack's overrides brought, as UTF-8 text with one relative path
 * per line. The writer gathers all paths in memory before it writes, and the reader splits the
 * same format back into entries. Both build the file name from the same name and folder, so
 * callers must pass matching values to find a list again.
 */
#include "Override.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/PathUtils.h"
#include "modpacks/ModpackLogging.h"
#include "util/MainThreadCheck.h"

namespace Override {

bool createOverrides(const QString& name, const QString& indexFolder, const QString& overrideFolder)
{
    const QString listPath = FS::PathCombine(indexFolder, name + ".txt");
    // The old list goes first, so a failure further down leaves no outdated list to be taken for
    // the new one.
    if (QFile::exists(listPath) && !FS::deletePath(listPath)) {
        qCWarning(modpackLogC) << "Failed to remove the old list" << listPath;
        return false;
    }
    if (!FS::ensureFilePathExists(listPath)) {
        qCWarning(modpackLogC) << "Failed to make the folder of" << listPath;
        return false;
    }
    // Paths are stored relative to this folder: "config/a.cfg" below it keeps just that text.
    const QDir base(overrideFolder);
    QByteArray lines;
    QDirIterator it(overrideFolder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().isFile())
            lines += base.relativeFilePath(it.filePath()).toUtf8() + '\n';
    }
    // Synced: the update's commit renames the staged list into the instance without writing it again.
    try {
        FS::write(listPath, lines);
    } catch (const FS::FileSystemException& e) {
        qCWarning(modpackLogC) << "Failed to write file" << listPath << ":" << e.cause();
        return false;
    }
    return true;
}

QStringList readOverrides(const QString& name, const QString& indexFolder, QString* error)
{
    MainThreadCheck::warnIfMain("reading an override list");
    const QString path = FS::PathCombine(indexFolder, name + ".txt");
    // A missing list is no failure: `error` stays untouched, which tells it apart from an
    // unreadable one.
    if (!QFileInfo::exists(path))
        return {};
    QByteArray bytes;
    try {
        bytes = FS::readAtMost(path, maxListBytes);
    } catch (const FS::FileSystemException& e) {
        qCWarning(modpackLogC) << "Failed to read the list" << path << ":" << e.cause();
        // The player is told the file and why, not the system's words.
        if (error)
            *error =
                QFileInfo(path).size() > maxListBytes
                    ? FS::tooLargeText(QFileInfo(path).fileName(), maxListBytes)
                    : QCoreApplication::translate("Override", "%1 could not be read.").arg(QFileInfo(path).fileName());
        return {};
    }
    QStringList entries;
    // "a\nb\n" gives "a", "b" and an empty entry; trimming also drops a carriage return.
    for (const QByteArray& line : bytes.split('\n'))
        entries << QString::fromUtf8(line).trimmed();
    return entries;
}

}  // namespace Override
