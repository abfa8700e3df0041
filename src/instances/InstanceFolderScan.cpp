/*
 * Lists the subfolders of the instances folder, judges in parallel which of them are instances,
 * and can read their settings in the same pass. Both public scans go through scanFolders(): one
 * asks for the settings, the other keeps just the ids. The listing runs first, then each part
 * fills the result slot of its own index, and a last loop gathers the slots in listing order,
 * whatever order the parts ended in.
 */
#include "InstanceFolderScan.h"

#include <QDebug>
#include <QDirIterator>
#include <QFileInfo>
#include <QThreadPool>

#include "base/LoggingCategories.h"
#include "filesystem/PathUtils.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"

namespace InstanceFolderScan {
namespace {
enum class Verdict { Instance, NotAnInstance, LinkIntoInstancesFolder };

Verdict judgeEntry(const QString& instancesFolder, const QString& path)
{
    const QFileInfo info(path);
    // The check goes through links, so a linked folder from elsewhere can count as an instance,
    // while a dangling link does not.
    if (!info.isReadable() || !QFileInfo::exists(FS::PathCombine(path, "instance.cfg")))
        return Verdict::NotAnInstance;
    if (info.isSymLink()) {
        // The resolved parent is compared with instancesFolder as text, so the match needs a
        // canonical instancesFolder. With /data/inst, a link to /data/inst/a has the parent
        // /data/inst and is ignored; a link to /data/other/c is kept.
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
FolderScan scanFolders(const QString& instancesFolder,
                       const QSet<QString>& known,
                       bool readSettings,
                       const InstanceFactory::FolderLook& look)
{
    qInfo() << "Discovering instances in" << instancesFolder;
    QStringList paths;
    QStringList names;
    // Without the Subdirectories flag the iterator stays on the first level, so folders inside an
    // instance are not looked at.
    QDirIterator it(instancesFolder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::FollowSymlinks);
    while (it.hasNext()) {
        paths.append(it.next());
        names.append(it.fileName());
    }
    // The list waits on the GUI thread for these reads: that thread takes part, and takes every entry the pool,
    // perhaps full of long work (copies, downloads), has not begun. The parts share copies, never this frame.
    struct Scan
    {
        QString instancesFolder;
        QSet<QString> known;
        bool readSettings;
        InstanceFactory::FolderLook look;
        QStringList paths;
        QStringList names;
        QList<EntryScan> results;
    };
    const auto scan = std::make_shared<Scan>(Scan{instancesFolder, known, readSettings, look, paths, names, {}});
    // The slots exist before the first part runs: parts then write to distinct elements without a
    // lock, and the list does not reallocate under them.
    scan->results.resize(paths.size());
    runInParts(Platform::workPool(), paths.size(), [scan](qsizetype i) {
        EntryScan& result = scan->results.data()[i];
        result.verdict = judgeEntry(scan->instancesFolder, scan->paths.at(i));
        // A known instance is still judged and listed by its id; only the reading of its settings
        // is saved.
        if (scan->readSettings && result.verdict == Verdict::Instance && !scan->known.contains(scan->names.at(i)))
            result.preloaded = preload(scan->instancesFolder, scan->names.at(i), scan->look);
    });
    const QList<EntryScan>& scans = scan->results;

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
                // Empty for a known instance and in a scan without settings, so `preloaded` can be
                // shorter than `ids` and the two must not be matched by index.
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

FolderScan scanInstanceFolders(const QString& instancesFolder,
                               const QSet<QString>& known,
                               const InstanceFactory::FolderLook& look)
{
    return scanFolders(instancesFolder, known, true, look);
}

QStringList findInstanceFolders(const QString& instancesFolder)
{
    return scanFolders(instancesFolder, {}, false, {}).ids;
}

PreloadedInstance preload(const QString& instancesFolder, const QString& id, const InstanceFactory::FolderLook& look)
{
    const QString root = FS::PathCombine(instancesFolder, id);
    return {id, INISettingsObject::readFile(FS::PathCombine(root, "instance.cfg")), look ? look(root) : QVariant()};
}

}  // namespace InstanceFolderScan
