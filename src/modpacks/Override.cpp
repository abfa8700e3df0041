#include "Override.h"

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
    if (QFile::exists(listPath) && !FS::deletePath(listPath)) {
        qCWarning(modpackLogC) << "Failed to remove the old list" << listPath;
        return false;
    }
    if (!FS::ensureFilePathExists(listPath)) {
        qCWarning(modpackLogC) << "Failed to make the folder of" << listPath;
        return false;
    }
    QFile list(listPath);
    if (!list.open(QIODevice::WriteOnly)) {
        qCWarning(modpackLogC) << "Failed to open file" << list.fileName() << "for writing:" << list.errorString();
        return false;
    }
    const QDir base(overrideFolder);
    QDirIterator it(overrideFolder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (!it.fileInfo().isFile())
            continue;
        const QByteArray line = base.relativeFilePath(it.filePath()).toUtf8() + '\n';
        if (list.write(line) != line.size())
            break;
    }
    if (!list.flush() || list.error() != QFileDevice::NoError) {
        qCWarning(modpackLogC) << "Failed to write file" << list.fileName() << ":" << list.errorString();
        return false;
    }
    return true;
}

QStringList readOverrides(const QString& name, const QString& indexFolder, QString* error)
{
    MainThreadCheck::warnIfMain("reading an override list");
    const QString path = FS::PathCombine(indexFolder, name + ".txt");
    if (!QFileInfo::exists(path))
        return {};
    QByteArray bytes;
    try {
        bytes = FS::readAtMost(path, maxListBytes);
    } catch (const FS::FileSystemException& e) {
        qCWarning(modpackLogC) << "Failed to read the list" << path << ":" << e.cause();
        if (error)
            *error = e.cause();
        return {};
    }
    QStringList entries;
    for (const QByteArray& line : bytes.split('\n'))
        entries << QString::fromUtf8(line).trimmed();
    return entries;
}

}  // namespace Override
