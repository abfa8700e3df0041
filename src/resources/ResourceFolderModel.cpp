/*
 * Keeps the rows of a resource folder in step with the disk. Changes to the folder go through
 * m_diskChanges, which runs them one after another on the pool. What they did reaches the rows
 * through update(), whose load is merged by onUpdateSucceeded. The merge keeps the row objects of
 * unchanged files and hands new or changed ones to the parse queue, whose results are matched by
 * ticket. m_resourcesIndex maps internal ids to rows, so it must be rebuilt whenever rows move.
 * Loads and renames exclude each other: a listing that overlaps a rename is postponed or thrown
 * away.
 */
#include "ResourceFolderModel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QIcon>
#include <QJsonObject>
#include <QMimeData>
#include <QRandomGenerator>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "filesystem/FileCopy.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/PathUtils.h"
#include "instances/BaseInstance.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/PlatformReplyReader.h"
#include "modplatform/ResourceAPI.h"
#include "modplatform/packwiz/Packwiz.h"
#include "resources/LocalResourceUpdateTask.h"
#include "resources/ResourceQuestions.h"
#include "tasks/SequentialTask.h"
#include "util/Exception.h"
#include "util/Json.h"
#include "util/MainThreadCheck.h"

namespace {
// A missing instance, missing settings, zero, a negative number or text that is no number gives 6;
// a setting of 10 gives 10.
int parseWidth(const BaseInstance* instance)
{
    const SettingsObject* global = instance ? instance->globalSettings() : nullptr;
    const int width = global ? global->get("NumberOfConcurrentTasks").toInt() : 0;
    return width > 0 ? width : 6;
}

bool showIncompatibilities(const BaseInstance* instance)
{
    const SettingsObject* global = instance ? instance->globalSettings() : nullptr;
    return global && global->get("ShowModIncompat").toBool();
}

// Whether a reload found the same record for an unchanged file: metadata is written and removed apart from it.
bool sameRecord(const Resource& shown, const Resource& fresh)
{
    const auto a = shown.metadata(), b = fresh.metadata();
    if (shown.status() != fresh.status() || bool(a) != bool(b))
        return false;
    // Without a record on either side the equal status is enough. A record that differs in some
    // other field counts as the same, and the row then keeps the one it has.
    return !a || (a->slug == b->slug && a->provider == b->provider && a->projectId == b->projectId &&
                  a->fileId == b->fileId && a->hash == b->hash && a->filename == b->filename &&
                  a->versionNumber == b->versionNumber);
}

// A whole copy of the folder under a hidden name (the listing skips it), renamed into place at the end.
bool copyFolderInto(const QString& source, const QString& target)
{
    MainThreadCheck::warnIfMain("copying a resource folder");
    const QFileInfo info(target);
    // The copy is staged beside the target, so the final rename stays within one folder. The
    // random number is padded to eight hex digits: 0x12ab34 for a target named Foo gives
    // .Foo.0012ab34.part.
    const QString staging = info.dir().filePath(
        QString(".%1.%2.part").arg(info.fileName()).arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0')));
    // The folder comes from outside: a link in it may lead to any of the player's files.
    FS::copy copy(source, staging);
    copy.keepInsideSource();
    // On disk before the name says it is there.
    copy.syncCopies();
    // If the copy or the rename fails, the staged folder is deleted, so the target name does not
    // appear with half its content.
    if (!copy() || !QDir().rename(staging, target)) {
        FS::deletePath(staging);
        return false;
    }
    return true;
}

bool copyOnPool(const QString& path, const QString& target, bool folder)
{
    if (folder) {
        if (copyFolderInto(path, target))
            return true;
        qWarning() << "Copy of folder from" << path << "to" << target << "has failed.";
        return false;
    }
    // A disabled copy of the same name stays; the old file is replaced only by a whole new one.
    MainThreadCheck::warnIfMain("copying a resource");
    QString error;
    if (!FS::copyFileOver(path, target, &error)) {
        qCritical() << "Copy from" << path << "to" << target << "has failed." << error;
        return false;
    }
    // The merge after a reload tells a changed file by its change time. A fresh one keeps an
    // overwritten file from passing for the old one, whose parsed details would stay in the row.
    FS::updateTimestamp(target);
    return true;
}

// Why the folder's queue did not take a file it was asked to add.
enum class AddRefusal { None, Gone, NotTaken, HoldsThisFolder, WouldMerge };
// Filled by the job on the queue and read afterwards by the function that reports the outcome. A
// refusal of None says only that the checks passed; the copy may still have failed.
struct AddAnswer
{
    AddRefusal refusal = AddRefusal::None;
    bool folder = false;
};

// On the folder's queue, before the copy: what the file is and whether this folder takes it.
AddAnswer checkAdd(const QString& path, const QString& target, const QString& here)
{
    const QFileInfo file(path);
    if (!file.exists() || !file.isReadable()) {
        qWarning() << "Caught attempt to install non-existing file or file-like object:" << path;
        return {AddRefusal::Gone, false};
    }
    qDebug() << "Installing:" << file.absoluteFilePath();
    const Resource probe(file);
    if (probe.type() == ResourceType::UNKNOWN) {
        qWarning() << path << "is not a valid resource. Ignoring it.";
        return {AddRefusal::NotTaken, false};
    }
    if (probe.type() != ResourceType::FOLDER)
        return {AddRefusal::None, false};
    // A folder holding this one would be copied into itself without end.
    const QString source = file.canonicalFilePath();
    // Both sides are canonical, so a link that leads to a parent folder is recognised as well.
    const QString canonicalHere = QFileInfo(here).canonicalFilePath();
    // The added slash keeps siblings apart: for the source /a/pack, the folder /a/pack/mods is
    // refused but /a/packs is not.
    if (canonicalHere == source || canonicalHere.startsWith(source + '/')) {
        qWarning() << "Refusing to install" << path << "into" << here << ", which it holds";
        return {AddRefusal::HoldsThisFolder, true};
    }
    // Folders are not merged or overwritten, unlike a single file, which copyOnPool puts over one
    // of the same name.
    if (QFileInfo::exists(target)) {
        qDebug() << "Ignoring folder '" << path << "', it would merge with" << target;
        return {AddRefusal::WouldMerge, true};
    }
    return {AddRefusal::None, true};
}

// The player's sentence for an add that did not land.
QString addFailure(const AddAnswer& answer, const QString& name)
{
    switch (answer.refusal) {
        case AddRefusal::Gone:
            return ResourceFolderModel::tr("%1 could not be added: it is gone or cannot be read.").arg(name);
        case AddRefusal::NotTaken:
            return ResourceFolderModel::tr("%1 could not be added: it is not a file this folder takes.").arg(name);
        case AddRefusal::HoldsThisFolder:
            return ResourceFolderModel::tr("The folder %1 could not be added: it holds this folder.").arg(name);
        case AddRefusal::WouldMerge:
            return ResourceFolderModel::tr("The folder %1 could not be added: a folder of that name is already here.")
                .arg(name);
        // Reached when the checks passed and the copy itself failed, so the sentence below speaks
        // of copying.
        case AddRefusal::None:
            break;
    }
    return answer.folder ? ResourceFolderModel::tr("The folder %1 could not be copied into this folder.").arg(name)
                         : ResourceFolderModel::tr("%1 could not be copied into this folder.").arg(name);
}
}  // namespace

ResourceFolderModel::ResourceFolderModel(const QDir& folder,
                                         BaseInstance* instance,
                                         bool isIndexed,
                                         bool createFolder,
                                         QObject* parent)
    : QAbstractListModel(parent)
    , m_dir(folder)
    , m_instance(instance)
    , m_isIndexed(isIndexed)
    , m_parseQueue("", parseWidth(instance))
{
    m_diskChanges = SerialPoolQueue(m_dir.absolutePath());
    // Made on the pool: ahead of every copy into it on its queue, and by the first load, which watches it.
    m_folderToMake = createFolder;
    if (createFolder)
        m_diskChanges.run(nullptr, [path = m_dir.absolutePath()] { return FS::ensureFolderPathExists(path); });
    // Hidden entries are not asked for, which keeps the staged folder copies out of the rows where
    // a leading dot hides a name. The load takes this filter and order for its own listing.
    m_dir.setFilter(QDir::Readable | QDir::NoDotAndDotDot | QDir::Files | QDir::Dirs);
    m_dir.setSorting(QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);

    watchAnew();
    // Once the queue has run dry it is emptied and may be started again by the next resource that
    // needs parsing.
    connect(&m_parseQueue, &Task::finished, this, [this] {
        m_parseQueue.clear();
        m_parseQueueStarted = false;
    });
}

ResourceFolderModel::~ResourceFolderModel()
{
    // Only this model's own work is stopped: a load lists on the pool with copies of what it needs and goes with
    // its task; parse tasks run on this thread.
    (*m_watcher)->disconnect(this);
    // The load runs inside the update: it is cut off before the update stops.
    if (m_currentLoadTask)
        m_currentLoadTask->disconnect(this);
    m_currentUpdateTask.clear();
    m_parseQueue.disconnect(this);
    // Each task is disconnected before it is aborted, so its end does not call back into a model
    // that is being destroyed.
    for (const Task::Ptr& task : std::as_const(m_activeParseTasks)) {
        task->disconnect(this);
        task->abort();
    }
    m_parseQueue.abort();
}

bool ResourceFolderModel::startWatching(const QStringList& paths)
{
    // Set before the early return, so a repeated call still makes the next load remove records
    // whose file is gone.
    m_firstLoad = true;
    if (m_isWatching)
        return false;
    m_watchedPaths = paths;
    m_watchedPaths.removeDuplicates();
    m_isWatching = true;
    // The load adds the watches first.
    update();
    return true;
}

// A new set starts without watches and without connections, so the signal is connected again here.
// Changes told by the old set no longer reach the model.
void ResourceFolderModel::watchAnew()
{
    m_watcher.reset();
    m_watcher.emplace();
    connect(m_watcher->get(), &Platform::FolderWatches::folderChanged, this, &ResourceFolderModel::directoryChanged);
}

bool ResourceFolderModel::stopWatching()
{
    if (!m_isWatching)
        return false;
    // Every watch goes: a load that begins later adds none to a set that was dropped.
    watchAnew();
    m_watchedPaths.clear();
    m_isWatching = false;
    return true;
}

void ResourceFolderModel::directoryChanged(const QString&)
{
    // The index folder is often made only by the first download: the load watches it from the moment it is there,
    // before it lists, so what is written into it is seen by this load or the next one.
    update();
}

// A copy, because the load reads it on the pool while the model may change or go. Without a
// registry the load gets an empty one.
ModPlatform::PlatformRegistry ResourceFolderModel::platformsCopy() const
{
    return m_platforms ? *m_platforms : ModPlatform::PlatformRegistry();
}

ResourceFolderLoadTask* ResourceFolderModel::createUpdateTask()
{
    // m_firstLoad is passed as the request to clean up orphan records. Later loads leave such a
    // record alone, and it shows as a resource that is not installed.
    auto* load =
        new ResourceFolderLoadTask(m_dir, indexDir(), m_isIndexed, m_firstLoad, resourceFactory(), platformsCopy());
    if (m_isWatching)
        load->watchFirst((*m_watcher)->set(), m_watchedPaths);
    // Only the first: a folder removed later, with its instance perhaps, is not brought back.
    if (std::exchange(m_folderToMake, false))
        load->makeFolderFirst();
    return load;
}

// False means that no load was started by this call. While a load runs or renames are pending, the
// wish is kept in a flag, so ten calls during one load lead to a single further load.
bool ResourceFolderModel::update()
{
    if (m_currentUpdateTask.get()) {
        m_scheduledUpdate = true;
        return false;
    }
    // A listing between a rename and its landing would show the renamed files as new rows and their rows as
    // gone: the load waits for the renames.
    if (hasPendingToggles()) {
        m_updateAfterToggles = true;
        return false;
    }
    ResourceFolderLoadTask* load = createUpdateTask();
    if (!load)
        return false;
    m_firstLoad = false;
    // The number of renames landed so far; onUpdateSucceeded compares it to learn whether one
    // landed while the folder was being listed.
    m_loadSawToggles = m_landedToggles;
    Task::Ptr loadTask(load);
    m_currentLoadTask = load;
    // The merge reads the result through m_currentLoadTask, which endUpdate clears. Both are
    // queued, so the load's success has to be sent before the end of the whole update.
    connect(load, &Task::succeeded, this, &ResourceFolderModel::onUpdateSucceeded, Qt::QueuedConnection);
    connect(load, &Task::failed, this, &ResourceFolderModel::onUpdateFailed, Qt::QueuedConnection);

    // A task that must come before the listing is put in front of it in a sequence. The end of the
    // update then hangs on the sequence, not on the load alone.
    if (Task* pre = createPreUpdateTask()) {
        auto sequence = makeShared<SequentialTask>("ResourceFolderModel::update");
        sequence->addTask(Task::Ptr(pre));
        sequence->addTask(loadTask);
        m_currentUpdateTask.set(sequence, Task::ChildSlot::Forward::Nothing);
    } else {
        m_currentUpdateTask.set(loadTask, Task::ChildSlot::Forward::Nothing);
    }
    connect(m_currentUpdateTask.get(), &Task::finished, this, &ResourceFolderModel::endUpdate, Qt::QueuedConnection);
    m_currentUpdateTask.get()->start();
    return true;
}

void ResourceFolderModel::endUpdate()
{
    // The finished task is let go before update() is called again, which would otherwise see an
    // update in progress and merely schedule another.
    m_currentUpdateTask.take();
    m_currentLoadTask = nullptr;
    if (m_scheduledUpdate) {
        m_scheduledUpdate = false;
        update();
    } else {
        // Sent only when no further load was asked for, so listeners do not take an outdated
        // listing for the final state.
        emit updateFinished();
    }
}

void ResourceFolderModel::abortParse(const Resource& resource)
{
    if (!resource.isResolving())
        return;
    // The ticket finds the task that is parsing this resource now. The lookup gives null once that
    // task has been taken off the list.
    if (const Task::Ptr task = m_activeParseTasks.value(resource.resolutionTicket()))
        task->abort();
}

void ResourceFolderModel::onUpdateSucceeded()
{
    if (!m_currentLoadTask)
        return;
    // If 2 renames had landed when the load started and 3 have now, the listing is dropped whole.
    // A pending rename brings the next load when it lands; otherwise endUpdate, which follows,
    // starts it.
    if (hasPendingToggles() || m_loadSawToggles != m_landedToggles) {
        // Listed while renames were on their way: it may show old names, new ones or both.
        if (hasPendingToggles())
            m_updateAfterToggles = true;
        else
            m_scheduledUpdate = true;
        return;
    }
    if (const bool found = m_currentLoadTask->result()->folderFound; found != m_folderFound) {
        m_folderFound = found;
        emit folderFoundChanged(found);
    }
    const QMap<QString, Resource::Ptr> loaded = m_currentLoadTask->result()->resources;
    const int lastColumn = columnCount() - 1;

    // Rows are only noted here. Removing one inside the loop would shift the rows that
    // m_resourcesIndex still names.
    QList<int> removedRows;
    for (auto it = m_resourcesIndex.cbegin(); it != m_resourcesIndex.cend(); ++it) {
        const int row = it.value();
        const auto fresh = loaded.constFind(it.key());
        if (fresh == loaded.constEnd()) {
            removedRows.append(row);
            continue;
        }
        Resource::Ptr& shown = m_resources[row];
        // The same change time is taken as the same file, so the row keeps its object along with
        // its parsed details and any parse still running.
        if (shown->dateTimeChanged() == (*fresh)->dateTimeChanged()) {
            const bool hadIssues = shown->hasIssues();
            // Only an indexed folder reads records; elsewhere a row keeps what it was given.
            bool changed = m_isIndexed && !sameRecord(*shown, **fresh);
            if (changed) {
                // The same file under a new or removed record: the row keeps its parsed details.
                const auto record = (*fresh)->metadata();
                // The record is copied into an object of its own, so the row shares nothing with
                // the loaded resource, which is dropped after the merge.
                shown->setMetadata(record ? std::make_shared<Packwiz::V1::Mod>(*record) : nullptr,
                                   (*fresh)->metadataPlatform());
                shown->setStatus((*fresh)->status());
            }
            // Worked out anew even for an unchanged file, because the issues also depend on the
            // instance.
            shown->updateIssues(m_instance);
            changed = changed || hadIssues != shown->hasIssues();
            if (changed)
                emit dataChanged(index(row, 0), index(row, lastColumn));
            continue;
        }
        // The file has changed, so the old parse is of no use. The hook runs while the old
        // resource is still in the row, which is overwritten next.
        abortParse(*shown);
        aboutToReplace(*shown);
        shown = *fresh;
        shown->updateIssues(m_instance);
        resolveResource(shown);
        emit dataChanged(index(row, 0), index(row, lastColumn));
    }

    // Highest row first: with rows 1 and 4 to remove, taking out 1 first would turn 4 into 3 and
    // the wrong resource would go.
    std::sort(removedRows.begin(), removedRows.end(), std::greater<>());
    for (const int row : std::as_const(removedRows)) {
        abortParse(*m_resources.at(row));
        beginRemoveRows({}, row, row);
        m_resources.removeAt(row);
        endRemoveRows();
    }

    QList<Resource::Ptr> added;
    for (auto it = loaded.cbegin(); it != loaded.cend(); ++it) {
        // The index still describes the rows before the removals. That does no harm here, since a
        // removed id is by definition not among the loaded ones.
        if (!m_resourcesIndex.contains(it.key()))
            added.append(it.value());
    }
    if (!added.isEmpty()) {
        // With 5 rows left and 2 resources added, the announced range is 5 to 6. An empty list
        // would give a range that ends before it starts, hence the check above.
        const int first = int(m_resources.size());
        beginInsertRows({}, first, first + int(added.size()) - 1);
        for (const Resource::Ptr& resource : std::as_const(added)) {
            resource->updateIssues(m_instance);
            m_resources.append(resource);
            resolveResource(resource);
        }
        endInsertRows();
    }
    // Parse results are delivered through queued signals, so they arrive after this and find the
    // new row numbers.
    rebuildIndex();
}

void ResourceFolderModel::rebuildIndex()
{
    // Built from scratch because one removal changes the number of every row behind it. If two
    // rows had the same id, the later one would be found.
    m_resourcesIndex.clear();
    for (int row = 0; row < m_resources.size(); ++row)
        m_resourcesIndex.insert(m_resources.at(row)->internalId(), row);
}

void ResourceFolderModel::resolveResource(const Resource::Ptr& resource)
{
    if (resource->isResolving() || resource->isResolved())
        return;
    // A null task means that this kind of folder has nothing to parse, and the resource stays as
    // the listing made it.
    Task* task = createParseTask(resource);
    if (!task)
        return;
    // A new number for every parse. It tells a late result of an earlier parse from the one the
    // resource is waiting for now.
    const int ticket = m_nextResolutionTicket.fetch_add(1);
    resource->setResolving(true, ticket);
    Task::Ptr parse(task);
    m_activeParseTasks.insert(ticket, parse);
    // A weak pointer, since a reload may drop the resource during its parse. The id is read when
    // the signal arrives, so a resource renamed meanwhile is found under its new one.
    const QPointer<Resource> target(resource.get());
    connect(
        task, &Task::succeeded, this,
        [this, ticket, target] { onParseSucceeded(ticket, target ? target->internalId() : QString()); },
        Qt::QueuedConnection);
    connect(
        task, &Task::failed, this,
        [this, ticket, target] { onParseFailed(ticket, target ? target->internalId() : QString()); },
        Qt::QueuedConnection);
    // Connected after the two results and queued like them. The ticket must still be listed when
    // they arrive, or isCurrentParse would turn them away.
    connect(
        task, &Task::finished, this,
        [this, ticket] {
            m_activeParseTasks.remove(ticket);
            emit parseFinished();
        },
        Qt::QueuedConnection);
    m_parseQueue.addTask(parse);
    // Only the first task of a batch starts the queue, and it does so through the event loop, so
    // the other resources of the same merge are added before it runs.
    if (!m_parseQueueStarted) {
        m_parseQueueStarted = true;
        QMetaObject::invokeMethod(&m_parseQueue, &Task::start, Qt::QueuedConnection);
    }
}

bool ResourceFolderModel::isCurrentParse(int ticket, const QString& resourceId) const
{
    // A result counts only if its task is still listed and the resource found under the id carries
    // the same ticket. A replaced or removed resource fails one of the two.
    if (!m_activeParseTasks.contains(ticket))
        return false;
    const Resource::Ptr resource = find(resourceId);
    // A rename during the parse starts another one; the first one's file is gone.
    return resource && resource->resolutionTicket() == ticket;
}

void ResourceFolderModel::onParseSucceeded(int ticket, const QString& resourceId)
{
    if (!isCurrentParse(ticket, resourceId))
        return;
    const int row = m_resourcesIndex.value(resourceId);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void ResourceFolderModel::onParseFailed(int ticket, const QString& resourceId)
{
    if (!isCurrentParse(ticket, resourceId))
        return;
    const int row = m_resourcesIndex.value(resourceId);
    // A file that cannot be parsed loses its row but stays on disk. Its id is then unknown to the
    // index, so the next load adds it and tries again.
    beginRemoveRows({}, row, row);
    m_resources.removeAt(row);
    // Done before endRemoveRows, whose signal may lead a listener to look up a resource by its id.
    rebuildIndex();
    endRemoveRows();
}

Resource::Ptr ResourceFolderModel::find(const QString& internalId) const
{
    const auto row = m_resourcesIndex.constFind(internalId);
    return row == m_resourcesIndex.constEnd() ? Resource::Ptr() : m_resources.at(*row);
}

// The pointers are borrowed from the rows. A reload may replace a resource, so they must not be
// kept past a return to the event loop; heldResources gives owning ones.
QList<Resource*> ResourceFolderModel::allResources() const
{
    QList<Resource*> result;
    result.reserve(m_resources.size());
    for (const Resource::Ptr& resource : m_resources)
        result.append(resource.get());
    return result;
}

QList<Resource*> ResourceFolderModel::selectedResources(const QModelIndexList& indexes) const
{
    QList<Resource*> result;
    for (const QModelIndex& index : indexes) {
        // A selected row brings an index for every column. Counting column 0 alone yields each
        // such row once.
        if (index.column() == 0 && validateIndex(index))
            result.append(m_resources.at(index.row()).get());
    }
    return result;
}

// For callers that keep the resources across a reload: the shared pointers hold them even after
// their rows are gone.
QList<Resource::Ptr> ResourceFolderModel::heldResources(const QModelIndexList& indexes) const
{
    QList<Resource::Ptr> result;
    for (const QModelIndex& index : indexes) {
        if (index.column() == 0 && validateIndex(index))
            result.append(m_resources.at(index.row()));
    }
    return result;
}

bool ResourceFolderModel::holds(const Resource& resource) const
{
    const auto row = m_resourcesIndex.constFind(resource.internalId());
    // The id alone is not enough, because a reload may have put a new object for the same file in
    // the row.
    return row != m_resourcesIndex.constEnd() && m_resources.at(*row).get() == &resource;
}

QModelIndexList ResourceFolderModel::indexesOf(const QList<Resource::Ptr>& resources) const
{
    QModelIndexList result;
    for (const Resource::Ptr& resource : resources) {
        // Null entries and resources that a reload replaced or removed are left out, so the result
        // can be shorter than the list passed in.
        if (resource && holds(*resource))
            result.append(index(m_resourcesIndex.value(resource->internalId()), 0));
    }
    return result;
}

bool ResourceFolderModel::validateIndex(const QModelIndex& index) const
{
    // An index of a sorting or filtering proxy is refused too: its row numbers do not fit this
    // model's list.
    return index.isValid() && index.model() == this && index.row() >= 0 && index.row() < m_resources.size();
}

// Changing the folder.

bool ResourceFolderModel::installResource(const QString& originalPath, QString* refusal)
{
    // True says only that the copy was queued. Whether it landed is told later by installFinished.
    return copyIn(originalPath, refusal, nullptr);
}

bool ResourceFolderModel::copyIn(const QString& originalPath,
                                 QString* refusal,
                                 std::shared_ptr<std::atomic<bool>> landed)
{
    // Decided by the path alone: what the file is, the copy's job finds out on the folder's queue.
    const QString path = FS::NormalizePath(originalPath);
    const QString name = QFileInfo(path).fileName();
    const QString target = FS::NormalizePath(m_dir.filePath(name));
    if (target == path) {
        qWarning() << "Overwriting the mod (" << path << ") with itself makes no sense...";
        if (refusal)
            *refusal = tr("%1 is already in this folder.").arg(name);
        // Nothing was queued and no signal is sent on this path; the caller has to pass the
        // refusal on, as installOrTell does.
        return false;
    }
    // A whole copy of a large jar is a second of disk time: it runs on the pool and the rows follow it.
    auto answer = std::make_shared<AddAnswer>();
    // The job works on copied values and the shared answer, not on the model. The function after
    // it runs once the copy has ended and picks the sentence for the player.
    m_diskChanges.run(
        this,
        [path, target, here = m_dir.absolutePath(), landed, answer] {
            *answer = checkAdd(path, target, here);
            const bool copied = answer->refusal == AddRefusal::None && copyOnPool(path, target, answer->folder);
            // Set for a failed copy as well, so a later job on the same queue can read how this
            // one ended.
            if (landed)
                landed->store(copied);
            return copied;
        },
        [this, originalPath, name, answer](bool copied) {
            // The copy is what counts: a load that runs now is followed by another one.
            if (copied && !m_isWatching)
                update();
            // Sent for both outcomes, with an empty message when the copy landed.
            emit installFinished(originalPath, copied, copied ? QString() : addFailure(*answer, name));
        });
    return true;
}

bool ResourceFolderModel::installOrTell(const QString& path, std::shared_ptr<std::atomic<bool>> landed)
{
    QString refusal;
    if (copyIn(path, &refusal, std::move(landed)))
        return true;
    // A path refused at once gets no job and so no later signal. Sending it here gives callers
    // that ignore the return value one place to hear of every outcome.
    emit installFinished(path, false, refusal);
    return false;
}

void ResourceFolderModel::installResourceWithMetadata(const QString& path,
                                                      ModPlatform::ResourceProvider provider,
                                                      const ModPlatform::IndexedVersion& version)
{
    // Without a project id there is nothing to write a record about, so the file is added alone.
    if (!version.projectId.isValid()) {
        installOrTell(path);
        return;
    }
    // Shared, because the reply that fills it arrives after this method has returned.
    auto pack = std::make_shared<ModPlatform::IndexedPack>();
    pack->provider = provider;
    pack->projectId = version.projectId;

    // The metadata first, written whether or not it is complete, then the file: the next load pairs them. A copy
    // that does not land takes the record back, which would otherwise show as a row without a file.
    auto writeAndInstall = [this, path, version](const ModPlatform::IndexedPack& project) {
        // Carries the earlier record from the job that overwrites it to the job that may put it
        // back. All three jobs share one queue, so they run in the order they are asked for.
        auto kept = std::make_shared<Packwiz::V1::KeptRecord>();
        // Asked for before the copy, so the record lands first.
        m_diskChanges.run(this, [indexFolder = indexDir(), project, version, platforms = platformsCopy(), kept] {
            return LocalResourceUpdateTask::writeNow(indexFolder, project, version, platforms, kept.get());
        });
        // Set by the copy, which runs before the check below on the same queue; a refused copy leaves it false.
        auto landed = std::make_shared<std::atomic<bool>>(false);
        installOrTell(path, landed);
        m_diskChanges.run(this, [landed, indexFolder = indexDir(), kept, slug = project.slug] {
            return landed->load() || Packwiz::V1::restoreRecord(indexFolder, *kept, slug);
        });
    };
    const ResourceAPI* api = m_clients ? m_clients(provider) : nullptr;
    // With no client to ask, the record is written from the provider, the project id and the
    // version alone.
    if (!api) {
        writeAndInstall(*pack);
        return;
    }
    auto [job, reply] = api->getProject(version.projectId.toString(), true);
    if (!job) {
        installOrTell(path);
        return;
    }
    const auto platform = m_platforms ? m_platforms->find(provider) : nullptr;
    const bool wrapped = platform && platform->wrapsRepliesInData();
    QByteArray* const response = reply;
    // A failed or aborted lookup costs the record, not the file: it is still added, without
    // metadata.
    connect(job.get(), &Task::failed, this, [this, path] { installOrTell(path); });
    connect(job.get(), &Task::aborted, this, [this, path] { installOrTell(path); });
    connect(job.get(), &Task::succeeded, this, [api, wrapped, response, pack, writeAndInstall] {
        QString error;
        const std::optional<QJsonDocument> document =
            PlatformReplyReader::parse(*response, "Error while parsing JSON response for mod info at", &error);
        // A reply that cannot be parsed, or that lacks a required field, is only logged. The
        // record is then written with whatever the pack held up to that point.
        if (document) {
            try {
                QJsonObject object = Json::requireObject(*document, "response");
                if (wrapped)
                    object = Json::requireIsType<QJsonObject>(object, "data");
                api->loadIndexedPack(*pack, object);
            } catch (const Json::JsonException& e) {
                qDebug() << *document;
                qWarning() << "Error while reading mod info:" << e.cause();
            }
        }
        writeAndInstall(*pack);
    });
    // The list keeps the job alive after this method returns; the entry goes when the job
    // finishes.
    m_projectJobs.append(job);
    // The plain pointer is used for comparison only. A shared one captured here would let the
    // job's own connection keep it alive.
    connect(job.get(), &Task::finished, this, [this, job = job.get()] {
        m_projectJobs.removeIf([job](const Task::Ptr& held) { return held.get() == job; });
    });
    job->start();
}

// True means that a row with this file name was found and its removal queued. The callback gets
// the result later, and only while the receiver exists; when false is returned it is not called.
bool ResourceFolderModel::uninstallResource(const QString& fileName,
                                            bool preserveMetadata,
                                            QObject* receiver,
                                            std::function<void(bool removed)> removed)
{
    for (const Resource::Ptr& resource : std::as_const(m_resources)) {
        if (resource->getOriginalFileName() == fileName) {
            removeOnPool({takeForRemoval(*resource, preserveMetadata, false)}, receiver, std::move(removed));
            return true;
        }
    }
    return false;
}

bool ResourceFolderModel::deleteResources(const QModelIndexList& indexes)
{
    if (indexes.isEmpty())
        return true;
    // The removals are gathered first and queued as one job, so one reload and one removalFinished
    // follow for the whole selection. The return value does not say whether the files went.
    QList<QueuedRemoval> removals;
    for (Resource* resource : selectedResources(indexes))
        removals.append(takeForRemoval(*resource, false, true));
    removeOnPool(removals);
    return true;
}

void ResourceFolderModel::deleteMetadata(const QModelIndexList& indexes)
{
    if (indexes.isEmpty())
        return;
    QList<QueuedRemoval> removals;
    // Only the record is to go, so no renamed path is handed along: the resource file is not part
    // of this removal.
    for (Resource* resource : selectedResources(indexes))
        removals.append({resource->takeMetadataForRemoval(), nullptr});
    removeOnPool(removals);
}

ResourceFolderModel::QueuedRemoval ResourceFolderModel::takeForRemoval(Resource& resource,
                                                                       bool keepMetadata,
                                                                       bool attemptTrash) const
{
    // A pending enable or disable will have changed the file's name by the time the removal runs.
    // Its shared path goes along, so the job can ask for the new name then.
    const auto pending = m_toggles.constFind(&resource);
    return {resource.takeForRemoval(keepMetadata, attemptTrash),
            pending == m_toggles.constEnd() ? nullptr : pending->path};
}

void ResourceFolderModel::removeOnPool(const QList<QueuedRemoval>& removals,
                                       QObject* receiver,
                                       std::function<void(bool)> removed)
{
    m_diskChanges.run(
        this,
        [indexFolder = indexDir(), removals] {
            bool all = true;
            for (const QueuedRemoval& queued : removals) {
                Resource::Removal removal = queued.removal;
                // A rename asked before the removal ran before it: the file is under its new name.
                if (const QString renamed = queued.renamed ? queued.renamed->get() : QString(); !renamed.isEmpty())
                    removal.path = renamed;
                // The removal stands left of the && so that it runs for every entry. The other way
                // round, the first failure would skip all that follow.
                all = Resource::removeFiles(indexFolder, removal) && all;
            }
            return all;
        },
        [this, asker = QPointer<QObject>(receiver), told = std::move(removed)](bool done) {
            // The model takes note of the removal before the reload is asked for, and the signal
            // and the caller's own callback come last. The callback is dropped if its receiver was
            // null or has gone.
            removalLanded();
            update();
            emit removalFinished(done);
            if (told && asker)
                told(done);
        });
}

bool ResourceFolderModel::setData(const QModelIndex& index, const QVariant&, int role)
{
    if (!validateIndex(index) || role != Qt::CheckStateRole)
        return false;
    // The value passed in is ignored: a change of the check box flips whatever state the resource
    // has.
    return setResourceEnabled({index}, EnableAction::TOGGLE);
}

Qt::ItemFlags ResourceFolderModel::flags(const QModelIndex& index) const
{
    // Drops are also allowed on the invalid index, which stands for the empty area of a view, so
    // files can be dropped into a folder without rows.
    Qt::ItemFlags flags = QAbstractListModel::flags(index) | Qt::ItemIsDropEnabled;
    if (index.isValid())
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool ResourceFolderModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int, int, const QModelIndex&)
{
    if (action == Qt::IgnoreAction)
        return true;
    if (!data || !(supportedDropActions() & action) || !data->hasUrls())
        return false;
    // The drop position does not matter, since the rows follow the folder. Remote addresses are
    // skipped, and each local file reports through installFinished.
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            installOrTell(url.toLocalFile());
    }
    return true;
}

// Display.

QString ResourceFolderModel::instDirPath() const
{
    return m_instance ? QFileInfo(m_instance->instanceRoot()).absoluteFilePath() : QString();
}

QBrush ResourceFolderModel::rowBackground(int row) const
{
    // The row is not checked here, so callers have to validate it first, as data() does.
    if (showIncompatibilities(m_instance) && m_resources.at(row)->hasIssues())
        return QBrush(QColor(255, 0, 0, 40));
    return {};
}

QVariant ResourceFolderModel::data(const QModelIndex& index, int role) const
{
    if (!validateIndex(index))
        return {};
    const int row = index.row();
    const int column = index.column();
    const Resource& resource = *m_resources.at(row);
    switch (role) {
        case Qt::DisplayRole:
            // Column 0 holds only the check box and therefore has no text.
            switch (column) {
                case 1:
                    return resource.name();
                case 2:
                    return resource.dateTimeChanged();
                case 3:
                    return resource.provider();
                case 4:
                    return resource.sizeString();
                default:
                    return {};
            }
        case Qt::DecorationRole:
            if (column != 1)
                return {};
            // Issues come before links: a row with both shows the red sign, and the yellow one
            // appears only where the first test fails.
            if (showIncompatibilities(m_instance) && resource.hasIssues())
                return QIcon::fromTheme("status-bad");
            if (m_instance && (resource.isSymLinkUnder(instDirPath()) || resource.isMoreThanOneHardLink()))
                return QIcon::fromTheme("status-yellow");
            return {};
        case Qt::ToolTipRole: {
            // Other columns show just the id. The name column adds a line for each issue and a
            // warning for links, whose edits would reach a file elsewhere.
            QString tip = resource.internalId();
            if (column != 1)
                return tip;
            if (showIncompatibilities(m_instance)) {
                for (const QString& issue : resource.issues())
                    tip += "\n" + issue;
            }
            if (m_instance && resource.isSymLinkUnder(instDirPath()))
                tip += tr("\nWarning: This resource is symbolically linked from elsewhere. Editing it will also change "
                          "the original.\nCanonical Path: %1")
                           .arg(resource.canonicalPath());
            if (m_instance && resource.isMoreThanOneHardLink())
                tip +=
                    tr("\nWarning: This resource is hard linked elsewhere. Editing it will also change the original.");
            return tip;
        }
        case Qt::BackgroundRole:
            return rowBackground(row);
        case Qt::CheckStateRole:
            return column == 0 ? QVariant(shownEnabled(resource) ? Qt::Checked : Qt::Unchecked) : QVariant();
        default:
            return {};
    }
}

QVariant ResourceFolderModel::headerData(int section, Qt::Orientation, int role) const
{
    // The three column lists run side by side. The section is checked against the names, and
    // value() gives an empty entry where one of the others is shorter.
    if (section < 0 || section >= m_columnNames.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columnNamesTranslated.value(section);
    if (role == Qt::ToolTipRole)
        return m_columnToolTips.value(section);
    return {};
}

bool ResourceFolderModel::ProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    const auto* model = qobject_cast<const ResourceFolderModel*>(sourceModel());
    // With some other source model there is nothing to filter by, so every row is let through.
    if (!model)
        return true;
    return model->at(sourceRow).applyFilter(filterRegularExpression());
}

bool ResourceFolderModel::ProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const auto* model = qobject_cast<const ResourceFolderModel*>(sourceModel());
    if (model && model->validateIndex(left) && model->validateIndex(right) && left.column() == right.column()) {
        const int order = model->at(left.row()).compare(model->at(right.row()), model->columnToSortKey(left.column()));
        // Equal resources fall through to Qt's own comparison of the displayed data, which also
        // serves when the source is another model or the indexes do not fit.
        if (order != 0)
            return order < 0;
    }
    return QSortFilterProxyModel::lessThan(left, right);
}
