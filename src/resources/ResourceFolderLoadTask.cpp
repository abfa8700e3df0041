/*
 * Lists a resource folder away from the model's thread and hands back finished Resource objects.
 * executeTask copies what the work needs into a Load, run() works from that copy on the pool, and
 * the closing function moves the outcome into m_result. Inside run() the order carries the
 * meaning: the folder is made, watched, its records are read, its entries are listed, and then
 * records without a file may go. Records and files meet in one map keyed by file name, where a
 * record's resource waits as NOT_INSTALLED until the listing finds its file.
 */
#include "ResourceFolderLoadTask.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QThreadPool>

#include "base/Installed.h"
#include "base/SavePathRegistry.h"
#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "platform/WorkPool.h"

namespace {

// Everything run() may touch, held by value so the pool does not reach into the task. executeTask
// fills it by position, so a field added or moved here has to be added or moved there too.
struct Load
{
    QDir resourceFolder;
    QDir indexFolder;
    bool isIndexed;
    bool cleanOrphans;
    ResourceFolderLoadTask::CreateFunc createResource;
    // The thread the finished resources are moved to, taken from the task before the work starts.
    QThread* home;
    // Tells the update sections of the records apart; a copy, read side by side on the pool.
    ModPlatform::PlatformRegistry platforms;
    std::shared_ptr<Platform::FolderWatches::Set> watches;
    QStringList foldersToWatch;
    bool makeFolder;
};

void watchFolders(const Load& load)
{
    if (!load.watches)
        return;
    QStringList folders;
    for (const QString& folder : load.foldersToWatch) {
        // canonicalFilePath follows links and is empty for a path that does not exist, so a folder
        // not made yet is left out rather than watched under a wrong name.
        const QString resolved = QFileInfo(folder).canonicalFilePath();
        if (!resolved.isEmpty())
            folders.append(resolved);
    }
    Platform::FolderWatches::add(*load.watches, folders);
}

using Owned = std::map<QString, std::unique_ptr<Resource>>;

void readMetadata(const Load& load, Owned& resources, const std::stop_token& stop)
{
    QDir index(load.indexFolder.path());
    index.setFilter(QDir::Files);
    const QStringList names = index.entryList().filter(QRegularExpression("\\.pw\\.toml$"));
    // Reading the records is most of a load; they are plain values, so the pool reads them side by side (this
    // thread takes part). The resources are made here, on the thread that later hands them over.
    const QString indexPath = index.path();
    QList<Packwiz::V1::Mod> records(names.size());
    // data() is taken once, before the parts start, because it may detach the list. Each part then
    // writes its own element and needs no lock.
    Packwiz::V1::Mod* const read = records.data();
    runInParts(Platform::workPool(), names.size(), [&](qsizetype i) {
        if (!stop.stop_requested())
            read[i] = Packwiz::V1::getIndexForMod(QDir(indexPath), names.at(i), load.platforms);
    });
    // Records that a stop left unread are still default values, and the check below returns before
    // one of them is used.
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (stop.stop_requested())
            return;
        const Packwiz::V1::Mod& metadata = records.at(i);
        if (!metadata.isValid())
            continue;
        // The record names a file of this folder; anything else would let a metadata file reach outside it.
        if (!FS::ConfinedPath::isOneName(metadata.filename)) {
            qWarning() << "Skipping metadata" << names.at(i)
                       << "whose file name is not a plain name:" << metadata.filename;
            continue;
        }
        std::unique_ptr<Resource> resource(
            load.createResource(QFileInfo(load.resourceFolder.filePath(metadata.filename))));
        resource->setMetadata(metadata, load.platforms.find(metadata.provider));
        resource->setStatus(ResourceStatus::NOT_INSTALLED);
        const QString id = resource->internalId();
        // When two records give the same id, the later one in the listing replaces the earlier.
        resources[id] = std::move(resource);
    }
}

ResourceFolderLoadTask::Result run(const Load& load, const std::stop_token& stop)
{
    const SavePathRegistry* saves = Installed<SavePathRegistry>::get();
    ResourceFolderLoadTask::Result result;
    const QString path = load.resourceFolder.absolutePath();
    // This comes before the watches, since a folder that is still missing would not be watched.
    result.folderFound = load.makeFolder ? FS::ensureFolderPathExists(path) : QFileInfo(path).isDir();
    watchFolders(load);
    Owned resources;
    if (load.isIndexed)
        readMetadata(load, resources, stop);

    // A fresh listing with the model's filter and order.
    QDir folder(load.resourceFolder.path());
    folder.setFilter(load.resourceFolder.filter());
    folder.setSorting(load.resourceFolder.sorting());
    // The entry is a copy because a rename below points it at the new name.
    for (QFileInfo entry : folder.entryInfoList()) {
        if (stop.stop_requested())
            break;
        if (saves && saves->checkQSavePath(entry.absoluteFilePath()))
            continue;
        const QString unique = FS::getUniqueResourceName(entry.filePath());
        if (unique != entry.filePath()) {
            if (!QFile::rename(entry.filePath(), unique))
                qWarning() << "Could not rename" << entry.filePath() << "to" << unique;
            entry = QFileInfo(unique);
        }
        const QString id = entry.fileName();
        // An enabled entry that a record describes keeps the record's resource: no second one is built.
        if (entry.isDir() || !id.endsWith(Resource::disabledSuffix)) {
            auto known = resources.find(id);
            if (known != resources.end()) {
                known->second->setStatus(ResourceStatus::INSTALLED);
                continue;
            }
        }
        std::unique_ptr<Resource> resource(load.createResource(entry));
        if (resource->enabled()) {
            resource->setStatus(ResourceStatus::NO_METADATA);
            resources[id] = std::move(resource);
            continue;
        }
        // A disabled file has the name of its enabled form plus the suffix. With the suffix cut
        // off, foo.jar is looked up, which is the id its record was filed under.
        const QString baseId = id.chopped(Resource::disabledSuffix.size());
        auto base = resources.find(baseId);
        if (base == resources.end()) {
            resource->setStatus(ResourceStatus::NO_METADATA);
            resources[id] = std::move(resource);
            continue;
        }
        // The disabled file takes the record over and the placeholder is erased, so the pair ends
        // as one resource. The record is copied across before the erase, which makes base invalid.
        // Without a record, base is a separate enabled file and both stay.
        if (auto metadata = base->second->metadata()) {
            resource->setMetadata(*metadata, base->second->metadataPlatform());
            resource->setStatus(ResourceStatus::INSTALLED);
            resources.erase(base);
        } else {
            resource->setStatus(ResourceStatus::NO_METADATA);
        }
        resources[id] = std::move(resource);
    }

    // A stopped run must not clean up: entries it did not reach are still NOT_INSTALLED, and their
    // records would be deleted although the files are there.
    if (load.cleanOrphans && !stop.stop_requested()) {
        for (auto it = resources.begin(); it != resources.end();) {
            const QString path = load.resourceFolder.absoluteFilePath(it->first);
            // A file whose save is not committed yet is no orphan.
            const bool beingSaved = saves && saves->checkQSavePath(path + '.');
            if (it->second->status() == ResourceStatus::NOT_INSTALLED && !beingSaved) {
                // Only the metadata file goes: the record's file name must never lead to deleting anything else.
                it->second->destroyMetadata(load.indexFolder);
                it = resources.erase(it);
            } else {
                ++it;
            }
        }
    }

    for (auto& [id, resource] : resources) {
        // Qt lets an object be pushed to another thread only from the one it lives in, so this has
        // to happen here, before the resources leave the pool.
        resource->moveToThread(load.home);
        result.resources.insert(id, Resource::Ptr(resource.release()));
    }
    return result;
}
}  // namespace

ResourceFolderLoadTask::ResourceFolderLoadTask(const QDir& resourceFolder,
                                               const QDir& indexFolder,
                                               bool isIndexed,
                                               bool cleanOrphans,
                                               CreateFunc createResource,
                                               ModPlatform::PlatformRegistry platforms)
    : Task(false)
    , m_resourceFolder(resourceFolder)
    , m_indexFolder(indexFolder)
    , m_isIndexed(isIndexed)
    , m_cleanOrphans(cleanOrphans)
    , m_createResource(std::move(createResource))
    , m_platforms(std::move(platforms))
{}

// This only asks the work to stop. The task ends later, when the closing function in executeTask
// sees the stopped outcome. With nothing running there is nothing to do, which counts as success.
bool ResourceFolderLoadTask::abort()
{
    if (!isRunning())
        return true;
    m_work.requestStop();
    return true;
}

// Has to be called before the task starts, because executeTask copies both members into the Load.
// A null set means that nothing is watched.
void ResourceFolderLoadTask::watchFirst(std::shared_ptr<Platform::FolderWatches::Set> watches, QStringList folders)
{
    m_watches = std::move(watches);
    m_foldersToWatch = std::move(folders);
}

void ResourceFolderLoadTask::executeTask()
{
    Load load{m_resourceFolder, m_indexFolder, m_isIndexed, m_cleanOrphans,   m_createResource,
              thread(),         m_platforms,   m_watches,   m_foldersToWatch, m_makeFolder};
    m_work.start([load](std::stop_token stop, PoolReporter&) { return run(load, stop); },
                 [this](PoolOutcome<Result> outcome) {
                     // A run that was stopped or threw leaves m_result as it was made: no
                     // resources and folderFound false.
                     if (m_work.endStoppedOrThrown(outcome))
                         return;
                     *m_result = std::move(outcome.value);
                     emitSucceeded();
                 });
}
