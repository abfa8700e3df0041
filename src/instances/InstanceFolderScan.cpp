#include "InstanceFolderScan.h"

#include <QDebug>
#include <QDirIterator>
#include <QFileInfo>
#include <QThreadPool>

#include "base/LoggingCategories.h"
#include "filesystem/PathUtils.h"
#include "tasks/PoolWork.h"

namespace InstanceFolderScan {
namespace {
enum class Verdict { Instance, NotAnInstance, LinkIntoInstancesFolder };

Verdict judgeEntry(const QString& instancesFolder, const QString& path)
{
    const QFileInfo info(path);
    if (!info.isReadable() || !QFileInfo::exists(FS::PathCombine(path, "instance.cfg")))
        return Verdict::NotAnInstance;
    if (info.isSymLink()) {
        const QString targetParent = QFileInfo(QFileInfo(info.symLinkTarget()).absolutePath()).canonicalFilePath();
        if (targetParent == instancesFolder)
            return Verdict::LinkIntoInstancesFolder;
    }
    return Verdict::Instance;
}

struct EntryScan
{
    Verdict verdict = Verdict::NotAnInstance;
    std::optional<PreloadedInstance> preloaded;
};

// Judging an entry and reading its settings share one pass: each waits on the file system, and a second
// pass over the same folders would wait again.
FolderScan scanFolders(const QString& instancesFolder, const QSet<QString>& known, bool readSettings)
{
    qInfo() << "Discovering instances in" << instancesFolder;
    QStringList paths;
    QStringList names;
    QDirIterator it(instancesFolder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::FollowSymlinks);
    while (it.hasNext()) {
        paths.append(it.next());
        names.append(it.fileName());
    }
    QList<std::pair<QString, QString>> entries;
    entries.reserve(paths.size());
    for (qsizetype i = 0; i < paths.size(); ++i)
        entries.append({paths.at(i), names.at(i)});
    // The list waits on the GUI thread for these reads: that thread takes part, and takes every entry the pool,
    // perhaps full of long work (copies, downloads), has not begun.
    QList<EntryScan> scans(entries.size());
    EntryScan* const scanned = scans.data();
    runInParts(QThreadPool::globalInstance(), entries.size(), [&](qsizetype i) {
        const std::pair<QString, QString>& entry = entries.at(i);
        scanned[i].verdict = judgeEntry(instancesFolder, entry.first);
        if (readSettings && scanned[i].verdict == Verdict::Instance && !known.contains(entry.second))
            scanned[i].preloaded = preload(instancesFolder, entry.second);
    });

    FolderScan found;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths.at(i);
        switch (scans.at(i).verdict) {
            case Verdict::NotAnInstance:
                break;
            case Verdict::LinkIntoInstancesFolder:
                qDebug() << "Ignoring symlink" << path << "that leads into the instances folder";
                break;
            case Verdict::Instance:
                found.ids.append(names.at(i));
                if (scans.at(i).preloaded)
                    found.preloaded.append(*scans.at(i).preloaded);
                qCDebug(instanceListLogC) << "Found instance ID" << names.at(i);
                break;
        }
    }
    qInfo() << "Found" << found.ids.size() << "instance(s)";
    return found;
}
}  // namespace

FolderScan scanInstanceFolders(const QString& instancesFolder, const QSet<QString>& known)
{
    return scanFolders(instancesFolder, known, true);
}

QStringList findInstanceFolders(const QString& instancesFolder)
{
    return scanFolders(instancesFolder, {}, false).ids;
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
