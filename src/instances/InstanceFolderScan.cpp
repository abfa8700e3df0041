#include "InstanceFolderScan.h"

#include <QDebug>
#include <QDirIterator>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent>

#include "base/LoggingCategories.h"
#include "filesystem/PathUtils.h"
#include "tasks/ThreadHandOff.h"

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

// The list waits on the GUI thread for these reads, so they run on a pool of their own: the global pool can be
// full of long work (copies, downloads) that would hold them up.
QThreadPool* scanPool()
{
    static QThreadPool pool;
    return &pool;
}

// QtConcurrent hands the entries to the pool and the results back, then wakes the waiting caller, all inside
// Qt; the hand-overs are marked for the thread sanitizer, which cannot see that. The pool side works on
// copies: the caller waits, but nothing it holds is shared with the workers.
char scanHandOff;

template <typename Result, typename Map>
QList<Result> mapOnScanPool(const QStringList& entries, const Map& map)
{
    ThreadHandOff::send(&scanHandOff);
    QList<Result> results =
        QtConcurrent::blockingMapped<QList<Result>>(scanPool(), entries, [map](const QString& entry) {
            ThreadHandOff::receive(&scanHandOff);
            Result result = map(entry);
            ThreadHandOff::send(&scanHandOff);
            return result;
        });
    ThreadHandOff::receive(&scanHandOff);
    return results;
}
}  // namespace

QStringList findInstanceFolders(const QString& instancesFolder)
{
    qInfo() << "Discovering instances in" << instancesFolder;
    QStringList paths;
    QStringList names;
    QDirIterator it(instancesFolder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::FollowSymlinks);
    while (it.hasNext()) {
        paths.append(it.next());
        names.append(it.fileName());
    }
    // Each check waits on the file system far longer than it works, so the entries are checked several at once.
    const QList<Verdict> verdicts = mapOnScanPool<Verdict>(
        paths, [instancesFolder](const QString& path) { return judgeEntry(instancesFolder, path); });

    QStringList ids;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths.at(i);
        switch (verdicts.at(i)) {
            case Verdict::NotAnInstance:
                break;
            case Verdict::LinkIntoInstancesFolder:
                qDebug() << "Ignoring symlink" << path << "that leads into the instances folder";
                break;
            case Verdict::Instance:
                ids.append(names.at(i));
                qCDebug(instanceListLogC) << "Found instance ID" << names.at(i);
                break;
        }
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

QList<PreloadedInstance> preloadAll(const QString& instancesFolder, const QStringList& ids)
{
    return mapOnScanPool<PreloadedInstance>(
        ids, [instancesFolder](const QString& id) { return preload(instancesFolder, id); });
}
}  // namespace InstanceFolderScan
