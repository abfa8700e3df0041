#include "InstanceFolderScan.h"

#include <QDebug>
#include <QDirIterator>
#include <QFileInfo>

#include "base/LoggingCategories.h"
#include "filesystem/PathUtils.h"

namespace InstanceFolderScan {
QStringList findInstanceFolders(const QString& instancesFolder)
{
    qInfo() << "Discovering instances in" << instancesFolder;
    QStringList ids;
    QDirIterator it(instancesFolder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable | QDir::Hidden,
                    QDirIterator::FollowSymlinks);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!QFileInfo::exists(FS::PathCombine(path, "instance.cfg")))
            continue;
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink()) {
            const QString targetParent = QFileInfo(QFileInfo(info.symLinkTarget()).absolutePath()).canonicalFilePath();
            if (targetParent == instancesFolder) {
                qDebug() << "Ignoring symlink" << path << "that leads into the instances folder";
                continue;
            }
        }
        const QString id = info.fileName();
        ids.append(id);
        qCDebug(instanceListLogC) << "Found instance ID" << id;
    }
    qInfo() << "Found" << ids.size() << "instance(s)";
    return ids;
}

PreloadedInstance preload(const QString& instancesFolder, const QString& id)
{
    PreloadedInstance preloaded{id, INIFile()};
    if (!preloaded.settings->loadFile(FS::PathCombine(instancesFolder, id, "instance.cfg"),
                                      INIFile::FailureLog::Silent))
        preloaded.settings.reset();
    return preloaded;
}
}  // namespace InstanceFolderScan
