#include "InstanceList.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMimeData>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QUuid>
#include <algorithm>

#include "base/LoggingCategories.h"
#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/PathUtils.h"
#include "filesystem/StagedFile.h"
#include "instances/InstanceFactory.h"
#include "instances/InstanceFolderScan.h"
#include "instances/InstanceGroupFile.h"
#include "instances/InstanceName.h"
#include "instances/InstanceStaging.h"
#include "instances/InstanceTask.h"
#include "instances/OldFilesAside.h"
#include "instances/ShortcutData.h"
#include "instances/StagedOverlay.h"
#include "platform/WorkPool.h"
#include "settings/INIFile.h"
#include "settings/INISettingsObject.h"
#include "tasks/DurableWrites.h"
#include "tasks/GuardedPoolRun.h"
#include "tasks/PoolWork.h"
#include "tasks/Retirement.h"
#include "util/MainThreadCheck.h"

namespace {
const QString instanceIdMimeType = QStringLiteral("application/x-instanceid");
// Beside the staging area ".tmp", which start-up deletes whole: what an update set aside must outlive a crash.
const QString asideFolderName = QStringLiteral(".old-files");
// How many rows of a scan that came from the pool one turn of the event loop adds, a millisecond or two of
// work: the window paints and answers between turns.
constexpr qsizetype rowsPerTurn = 100;

// What one pass on the pool finds: the instance folders, and the group file when it was asked for.
struct ScanWithGroups
{
    InstanceFolderScan::FolderScan scan;
    std::optional<std::pair<InstanceGroupFile::ReadResult, InstanceGroupFile::Contents>> groups;
};
}  // namespace

InstanceList::InstanceList(SettingsObject* globalSettings,
                           const QString& instancesFolder,
                           InstanceFactory::Constructor gameType,
                           InstanceFactory::FolderLook folderLook,
                           QObject* parent)
    : QAbstractListModel(parent)
    , m_globalSettings(globalSettings)
    , m_gameType(std::move(gameType))
    , m_folderLook(std::move(folderLook))
    , m_instDir(instancesFolder)
    , m_groups(QString())
{
    resumeWatch();
    connect(this, &InstanceList::instancesChanged, this, &InstanceList::providerUpdated);
    m_groups.setFolder(m_instDir);
    // The first scan adds the folder's watch on the pool.
    watchFolder(std::make_unique<WatcherHold<Platform::FolderWatches>>());
    // Rows coming or going change the sum; the touched set may hold an instance that went.
    connect(this, &QAbstractItemModel::rowsInserted, this, &InstanceList::forgetTotalPlayTime);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &InstanceList::forgetTotalPlayTime);
    connect(this, &QAbstractItemModel::modelReset, this, &InstanceList::forgetTotalPlayTime);
}

InstanceList::~InstanceList()
{
    // The scan's answer comes to this list. Waited for without taking a scan no pool thread has begun onto this
    // thread, as QFuture's wait would: it reads every new instance's settings file.
    while (!m_scan.isFinished())
        QThread::msleep(1);
    // A window that still shows an instance keeps it until it closed; a launch without one ends with the list.
    for (auto& instance : m_instances) {
        if (!instance->isHeld())
            continue;
        disconnect(instance.get(), nullptr, this, nullptr);
        instance->invalidate();
        retire(instance.release());
    }
}

QStringList InstanceList::discoverInstances()
{
    const QStringList ids = InstanceFolderScan::findInstanceFolders(m_instDir);
    noteInstanceFolders(ids);
    return ids;
}

void InstanceList::noteInstanceFolders(const QStringList& ids)
{
    m_instanceFolderIds = QSet<QString>(ids.cbegin(), ids.cend());
    m_instancesProbed = true;
}

QString InstanceList::settingsFileOf(const QString& id) const
{
    // The root is clean already, and the file name needs no cleaning.
    return FS::PathCombine(m_instDir, id) + QStringLiteral("/instance.cfg");
}

std::unique_ptr<BaseInstance> InstanceList::createInstanceObject(InstanceFolderScan::PreloadedInstance preloaded) const
{
    const QString& id = preloaded.id;
    const QString root = FS::PathCombine(m_instDir, id);
    auto settings = std::make_unique<INISettingsObject>(settingsFileOf(id), std::move(preloaded.settings));
    const QString typeKey = QStringLiteral("InstanceType");
    settings->registerSetting(typeKey, QStringLiteral(""));
    const QString type = settings->get(typeKey).toString();
    std::unique_ptr<BaseInstance> instance =
        InstanceFactory::create(m_gameType, type, m_globalSettings, std::move(settings), root);
    instance->takeFolderLook(preloaded.folderLook);
    qCDebug(instanceListLogC) << "Loaded instance" << instance->name() << "from" << instance->instanceRoot();
    const qsizetype shortcutCount = instance->shortcuts().size();
    if (shortcutCount > 0)
        qCDebug(instanceListLogC) << "Loaded" << shortcutCount << "shortcut(s) for instance" << instance->name();
    return instance;
}

std::vector<std::unique_ptr<BaseInstance>> InstanceList::loadNewInstances(
    QList<InstanceFolderScan::PreloadedInstance> preloaded,
    bool groupsRead)
{
    std::vector<std::unique_ptr<BaseInstance>> loaded;
    if (preloaded.isEmpty())
        return loaded;
    // One attempt per reload: a broken group file is not read again for every new instance.
    if (!groupsRead && !m_groups.isLoaded())
        loadGroupList();
    loaded.reserve(size_t(preloaded.size()));
    // The instance objects must be made on this thread; their settings files were read on the pool.
    for (auto& instance : preloaded)
        loaded.push_back(createInstanceObject(std::move(instance)));
    return loaded;
}

QHash<QString, int> InstanceList::listedRows() const
{
    QHash<QString, int> existing;
    existing.reserve(count());
    for (int row = 0; row < count(); ++row) {
        const QString id = at(row)->id();
        if (existing.contains(id))
            qWarning() << "Duplicate ID" << id << "in instance list";
        existing.insert(id, row);
    }
    return existing;
}

int InstanceList::loadList()
{
    // Rows of a scan still coming in turns are all added first.
    if (m_afterRowsAdded)
        addScannedRows(true);
    // What a commit cut short set aside goes back before the folders are read.
    if (!std::exchange(m_leftoversSettled, true))
        OldFilesAside::recover(FS::PathCombine(m_instDir, asideFolderName), m_instDir);
    Platform::FolderWatches::add(*(*m_watches)->set(), {m_instDir});
    const QHash<QString, int> existing = listedRows();
    const QSet<QString> known(existing.keyBegin(), existing.keyEnd());
    // The settings files of the instances not listed yet are read in the pass that finds the folders.
    applyScan(InstanceFolderScan::scanInstanceFolders(m_instDir, known, m_folderLook), known, false);
    return 0;
}

void InstanceList::rescan(QObject* receiver, std::function<void()> then)
{
    if (then)
        m_afterNextScan.append({QPointer<QObject>(receiver ? receiver : this), std::move(then)});
    // Asks that come while a scan runs are answered by one more scan after it.
    if (m_scanning) {
        m_rescanAsked = true;
        return;
    }
    m_scanning = true;
    const QHash<QString, int> existing = listedRows();
    const QSet<QString> known(existing.keyBegin(), existing.keyEnd());
    const bool recover = !std::exchange(m_leftoversSettled, true);
    // The group file is read in the same pass while the groups are not known yet.
    const QString groupFile = m_groups.isLoaded() ? QString() : m_groups.filePath();
    m_scan = runOnPool(
        Platform::workPool(), this,
        [folder = m_instDir, known, recover, groupFile, look = m_folderLook, watches = (*m_watches)->set()] {
            // Before the listing, so whatever changes after it is told; a folder made again is watched again.
            Platform::FolderWatches::add(*watches, {folder});
            // What a commit cut short set aside goes back before the folders are read.
            if (recover)
                OldFilesAside::recover(FS::PathCombine(folder, asideFolderName), folder);
            ScanWithGroups result{InstanceFolderScan::scanInstanceFolders(folder, known, look), {}};
            if (!groupFile.isEmpty()) {
                InstanceGroupFile::Contents contents;
                const InstanceGroupFile::ReadResult read = InstanceGroupFile::read(groupFile, contents);
                result.groups.emplace(read, std::move(contents));
            }
            return result;
        },
        [this, known, folder = m_instDir, waiting = std::exchange(m_afterNextScan, {})](ScanWithGroups result) mutable {
            // Once the rows are in, which may take some turns of the event loop.
            auto scanned = [this, folder, waiting = std::move(waiting)]() mutable {
                m_scanning = false;
                // A scan of the folder the list followed before is no news of the one it follows now.
                if (folder != m_instDir) {
                    waiting.append(std::exchange(m_afterNextScan, {}));
                    m_afterNextScan = std::move(waiting);
                    m_rescanAsked = true;
                } else {
                    for (const auto& [receiver, then] : std::as_const(waiting)) {
                        if (receiver)
                            then();
                    }
                }
                if (std::exchange(m_rescanAsked, false))
                    rescan();
            };
            if (folder != m_instDir) {
                scanned();
                return;
            }
            if (result.groups)
                m_groups.apply(result.groups->first, std::move(result.groups->second));
            applyScan(std::move(result.scan), known, result.groups.has_value(), std::move(scanned));
        });
}

void InstanceList::applyScan(InstanceFolderScan::FolderScan scan,
                             const QSet<QString>& known,
                             bool groupsRead,
                             std::function<void()> rowsIn)
{
    // The list may have changed since the scan began: only rows listed then can have vanished, and an instance
    // listed meanwhile is not made twice.
    QHash<QString, int> existing = listedRows();
    noteInstanceFolders(scan.ids);
    for (const QString& id : std::as_const(scan.ids)) {
        if (existing.remove(id))
            qInfo() << "Should keep and soft-reload" << id;
    }
    QList<int> vanished;
    for (auto it = existing.cbegin(); it != existing.cend(); ++it) {
        if (known.contains(it.key()))
            vanished.append(it.value());
    }
    // One attempt per reload: a broken group file is not read again for every new instance.
    if (!groupsRead && !m_groups.isLoaded() && !scan.preloaded.isEmpty())
        loadGroupList();

    removeVanishedRows(vanished);
    m_rowsToAdd = std::move(scan.preloaded);
    m_afterRowsAdded = std::move(rowsIn);
    addScannedRows(!m_afterRowsAdded);
}

void InstanceList::addScannedRows(bool allAtOnce)
{
    // Those told of vanished rows, and whatever ran between turns, may have listed some of these already.
    QSet<QString> listed;
    listed.reserve(count() * 2 + m_rowsToAdd.size());
    for (const auto& instance : m_instances)
        listed << instance->id() << instance->uuid();
    // The instance objects must be made on this thread; their settings files were read on the pool.
    std::vector<std::unique_ptr<BaseInstance>> made;
    while (!m_rowsToAdd.isEmpty() && (allAtOnce || qsizetype(made.size()) < rowsPerTurn)) {
        InstanceFolderScan::PreloadedInstance next = m_rowsToAdd.takeFirst();
        if (listed.contains(next.id))
            continue;
        const QString id = next.id;
        made.push_back(createInstanceObject(std::move(next)));
        listed << id << made.back()->uuid();
    }
    add(std::move(made));
    if (!m_rowsToAdd.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this] { addScannedRows(false); }, Qt::QueuedConnection);
        return;
    }
    m_dirty = false;
    if (!std::exchange(m_loaded, true))
        emit loaded();
    if (const std::function<void()> rowsIn = std::exchange(m_afterRowsAdded, nullptr))
        rowsIn();
}

void InstanceList::removeVanishedRows(const QList<int>& rows)
{
    QList<QPointer<BaseInstance>> vanished;
    for (int row : rows)
        vanished.append(at(row));
    // Those told may run anything, a rescan among it: the rows are found again once all were told, and one
    // that went meanwhile is not removed twice.
    for (const QPointer<BaseInstance>& instance : std::as_const(vanished)) {
        if (instance && getInstIndex(instance) >= 0)
            instance->invalidate();
    }
    // Nothing runs from here on: the rows are looked up once.
    QHash<const BaseInstance*, int> rowOf;
    for (int row = 0; row < count(); ++row)
        rowOf.insert(m_instances[size_t(row)].get(), row);
    QList<int> found;
    for (const QPointer<BaseInstance>& instance : std::as_const(vanished)) {
        const int row = instance ? rowOf.value(instance.data(), -1) : -1;
        if (row >= 0)
            found.append(row);
    }
    std::sort(found.begin(), found.end(), std::greater<>());
    // Runs of adjacent rows, bottom first, so the rows still to come keep their numbers.
    for (qsizetype i = 0; i < found.size();) {
        const int high = found.at(i);
        int low = high;
        qsizetype next = i + 1;
        while (next < found.size() && found.at(next) == low - 1)
            low = found.at(next++);
        beginRemoveRows(QModelIndex(), low, high);
        for (int row = low; row <= high; ++row) {
            BaseInstance* gone = m_instances[size_t(row)].release();
            disconnect(gone, nullptr, this, nullptr);
            retire(gone);
        }
        m_instances.erase(m_instances.begin() + low, m_instances.begin() + high + 1);
        endRemoveRows();
        i = next;
    }
}

void InstanceList::retire(BaseInstance* gone)
{
    // Whoever was told of its status change may still be on the stack holding it, a question may be open over
    // it, and a launch or a window holds it until the game ended or the window closed.
    Retirement::retire(gone, [gone] { return gone->isInUse(); });
}

void InstanceList::add(std::vector<std::unique_ptr<BaseInstance>> instances)
{
    if (instances.empty())
        return;
    const int first = count();
    beginInsertRows(QModelIndex(), first, first + int(instances.size()) - 1);
    for (auto& instance : instances) {
        connect(instance.get(), &BaseInstance::propertiesChanged, this, &InstanceList::propertiesChanged);
        m_instances.push_back(std::move(instance));
    }
    endInsertRows();
}

void InstanceList::saveNow()
{
    for (const auto& instance : m_instances)
        instance->saveNow();
}

BaseInstance* InstanceList::getInstanceById(const QString& id) const
{
    if (id.isEmpty())
        return nullptr;
    for (const auto& instance : m_instances) {
        if (instance->id() == id || instance->uuid() == id)
            return instance.get();
    }
    return nullptr;
}

BaseInstance* InstanceList::getInstanceByManagedName(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    for (const auto& instance : m_instances) {
        if (instance->getManagedPackName() == name)
            return instance.get();
    }
    return nullptr;
}

int InstanceList::getInstIndex(BaseInstance* instance) const
{
    for (int row = 0; row < count(); ++row) {
        if (at(row) == instance)
            return row;
    }
    return -1;
}

QModelIndex InstanceList::getInstanceIndexById(const QString& id) const
{
    return index(getInstIndex(getInstanceById(id)));
}

QStringList InstanceList::getLinkedInstancesById(const QString& id) const
{
    QStringList linked;
    for (const auto& instance : m_instances) {
        if (instance->isLinkedToInstanceId(id))
            linked.append(instance->id());
    }
    return linked;
}

void InstanceList::forgetTotalPlayTime()
{
    m_untouchedPlayTime.reset();
    m_touchedPlayTime.clear();
}

qint64 InstanceList::getTotalPlayTime()
{
    if (!m_untouchedPlayTime) {
        qint64 sum = 0;
        for (const auto& instance : m_instances) {
            if (!m_touchedPlayTime.contains(instance.get()))
                sum += instance->totalTimePlayed();
        }
        m_untouchedPlayTime = sum;
    }
    qint64 total = *m_untouchedPlayTime;
    for (const BaseInstance* instance : std::as_const(m_touchedPlayTime))
        total += instance->totalTimePlayed();
    return total;
}

void InstanceList::suspendWatch()
{
    m_watchLevel--;
}

void InstanceList::resumeWatch()
{
    if (m_watchLevel > 0) {
        qWarning() << "Bad suspend level resume in instance list";
        return;
    }
    m_watchLevel++;
    if (m_watchLevel > 0 && m_dirty)
        rescan();
}

void InstanceList::propertiesChanged(BaseInstance* instance)
{
    const int row = getInstIndex(instance);
    if (row < 0)
        return;
    emit dataChanged(index(row), index(row));
    if (!m_touchedPlayTime.contains(instance)) {
        m_touchedPlayTime.insert(instance);
        m_untouchedPlayTime.reset();
    }
}

void InstanceList::providerUpdated()
{
    m_dirty = true;
    if (m_watchLevel == 1)
        rescan();
}

void InstanceList::instanceDirContentsChanged(const QString& folder)
{
    // The end of a commit into the folder looks at it again, which takes in whatever changed meanwhile. A watch
    // added a moment ago tells no folder; it is the followed one.
    if (m_ownChangesInFlight.contains(folder.isEmpty() ? m_instDir : folder))
        return;
    emit instancesChanged();
}

QString InstanceList::makeFolder(const QString& requested)
{
    if (!FS::ensureFolderPathExists(QFileInfo(requested)))
        return {};
    return QFileInfo(requested).canonicalFilePath();
}

void InstanceList::on_InstFolderChanged(const Setting&, QVariant value)
{
    // The last ask decides: the answer of one made before it is dropped, and a refused one keeps the folder.
    const quint64 ask = ++m_folderAsk;
    const QString requested = value.toString();
    if (requested.isEmpty()) {
        qWarning() << "Refusing an empty path as the instances folder";
        m_nextWatches.reset();
        return;
    }
    // The new folder's watch is added on the pool with the folder, before any scan of it.
    m_nextWatches = std::make_unique<WatcherHold<Platform::FolderWatches>>();
    runOnPoolFor(
        this,
        [requested, watches = (*m_nextWatches)->set()] {
            const QString folder = makeFolder(requested);
            if (!folder.isEmpty())
                Platform::FolderWatches::add(*watches, {folder});
            return folder;
        },
        [this, ask, requested](const QString& folder) {
            if (ask != m_folderAsk)
                return;
            std::unique_ptr<WatcherHold<Platform::FolderWatches>> watches = std::move(m_nextWatches);
            if (folder.isEmpty()) {
                qWarning() << "Could not create the instances folder" << requested;
                return;
            }
            if (folder != m_instDir)
                switchFolder(folder, std::move(watches));
        });
}

void InstanceList::watchFolder(std::unique_ptr<WatcherHold<Platform::FolderWatches>> watches)
{
    m_watches = std::move(watches);
    connect(m_watches->get(), &Platform::FolderWatches::folderChanged, this, &InstanceList::instanceDirContentsChanged);
}

void InstanceList::switchFolder(const QString& folder, std::unique_ptr<WatcherHold<Platform::FolderWatches>> watches)
{
    if (m_groups.isLoaded())
        saveGroupList();
    watchFolder(std::move(watches));
    m_instDir = folder;
    m_groups.setFolder(m_instDir);
    // Rows of the folder followed before that were still to come stay out.
    m_rowsToAdd.clear();

    if (!m_instances.empty()) {
        beginRemoveRows(QModelIndex(), 0, count() - 1);
        for (auto& instance : m_instances) {
            disconnect(instance.get(), nullptr, this, nullptr);
            // Its window closes; the list of another folder no longer shows it.
            instance->invalidate();
            retire(instance.release());
        }
        m_instances.clear();
        endRemoveRows();
    }
    emit instancesChanged();
}

// Groups

QString InstanceList::getInstanceGroup(const QString& id) const
{
    const BaseInstance* instance = getInstanceById(id);
    if (!instance)
        return {};
    return m_groups.groupOf(instance->id());
}

void InstanceList::setInstanceGroup(const QString& id, QString name)
{
    BaseInstance* instance = getInstanceById(id);
    if (!instance) {
        qDebug() << "Attempt to set a null instance's group" << id;
        return;
    }
    if (!m_groups.setGroup(instance->id(), name))
        return;
    emitGroupChanged(getInstIndex(instance));
    saveGroupList();
}

QStringList InstanceList::getGroups() const
{
    return m_groups.names();
}

QStringList InstanceList::loadedMembers(const QString& group) const
{
    QStringList members;
    for (const auto& instance : m_instances)
        if (m_groups.groupOf(instance->id()) == group)
            members.append(instance->id());
    return members;
}

void InstanceList::deleteGroup(const QString& name)
{
    qDebug() << "Delete group" << name;
    const QStringList members = loadedMembers(name);
    m_groups.deleteGroup(name, members);
    for (const QString& id : members) {
        qDebug() << "Remove" << id << "from group" << name;
        emitGroupChanged(getInstIndex(getInstanceById(id)));
    }
    if (!members.isEmpty())
        saveGroupList();
}

void InstanceList::renameGroup(const QString& oldName, const QString& newName)
{
    qDebug() << "Rename group" << oldName << "to" << newName;
    const QStringList members = loadedMembers(oldName);
    m_groups.renameGroup(oldName, newName, members);
    for (const QString& id : members) {
        qDebug() << "Set" << id << "group to" << newName;
        emitGroupChanged(getInstIndex(getInstanceById(id)));
    }
    if (!members.isEmpty())
        saveGroupList();
}

bool InstanceList::isGroupCollapsed(const QString& name) const
{
    return m_groups.isCollapsed(name);
}

void InstanceList::on_GroupStateChanged(const QString& group, bool collapsed)
{
    qDebug() << "Group" << group << (collapsed ? "collapsed" : "expanded");
    m_groups.setCollapsed(group, collapsed);
    saveGroupList();
}

void InstanceList::emitGroupChanged(int row)
{
    if (row < 0)
        return;
    emit dataChanged(index(row), index(row), {GroupNameRole});
}

void InstanceList::saveGroupList()
{
    qDebug() << "Will save group list now.";
    if (!m_instancesProbed) {
        qDebug() << "Group saving prevented because we don't know the full list of instances yet.";
        return;
    }
    m_groups.save(m_instanceFolderIds, this, [this](bool saved) {
        if (!m_groups.isSaving())
            emit groupsSaved(saved);
    });
}

void InstanceList::loadGroupList()
{
    m_groups.load();
}

// Trash

void InstanceList::removeInstanceFromGroup(const QString& id)
{
    m_groups.remove(id);
    saveGroupList();
}

namespace {
// Runs on the pool: the shortcut files the launcher made for the instance; an entry naming any other file comes
// from an edited settings file, and that file stays.
QList<ShortcutData> removableShortcuts(const QList<ShortcutData>& recorded, const QString& instanceId)
{
    QList<ShortcutData> shortcuts;
    for (const ShortcutData& shortcut : existingShortcuts(recorded, instanceId)) {
        if (!isRemovableShortcutFile(shortcut.filePath)) {
            qWarning() << "Not removing" << shortcut.filePath << "for instance" << instanceId
                       << "- it is no shortcut file the launcher made";
            continue;
        }
        shortcuts.append(shortcut);
    }
    return shortcuts;
}

// Runs on the pool: thousands of files and a trash entry each for the folder and its shortcuts. False when the
// folder stayed; `item` then says nothing.
bool moveToTrash(TrashHistoryItem& item, const QList<ShortcutData>& recordedShortcuts)
{
    const QList<ShortcutData> shortcuts = removableShortcuts(recordedShortcuts, item.id);
    if (!FS::trash(item.rootPath, &item.trashPath)) {
        qWarning() << "Trash of instance" << item.id << "has not been completely successful...";
        return false;
    }
    qDebug() << "Instance" << item.id << "has been trashed by the launcher.";
    // The group file drops the instance next: a crash before the move is on disk would bring the instance back
    // without its group.
    if (!FS::syncFoldersAndFiles({QFileInfo(item.rootPath).absolutePath(), QFileInfo(item.trashPath).absolutePath()},
                                 {}))
        qWarning() << "The move of instance" << item.id << "to the trash may not be on disk yet";
    for (const ShortcutData& shortcut : shortcuts) {
        QString shortcutTrashPath;
        if (FS::trash(shortcut.filePath, &shortcutTrashPath)) {
            qDebug() << "Shortcut" << shortcut.name << "at path" << shortcut.filePath << "for instance" << item.id
                     << "has been trashed by the launcher.";
            item.shortcuts.append({shortcut, shortcutTrashPath});
            continue;
        }
        qWarning() << "Trash of shortcut" << shortcut.name << "at path" << shortcut.filePath << "for instance"
                   << item.id << "has not been successful, trying to delete it instead...";
        if (FS::deletePath(shortcut.filePath)) {
            qDebug() << "Shortcut" << shortcut.name << "at path" << shortcut.filePath << "for instance" << item.id
                     << "has been deleted by the launcher.";
        } else {
            qWarning() << "Deletion of shortcut" << shortcut.name << "at path" << shortcut.filePath << "for instance"
                       << item.id << "has not been successful, given up...";
        }
    }
    return true;
}
}  // namespace

void InstanceList::trashInstance(const QString& id, QObject* receiver, std::function<void(bool inTrash)> done)
{
    BaseInstance* instance = getInstanceById(id);
    if (!instance) {
        qWarning() << "Cannot trash instance" << id << ". No such instance is present (deleted externally?).";
        done(false);
        return;
    }
    // A settings write still on its way into the folder would miss it in the trash, and an undo would bring the
    // instance back without it.
    DurableWrites::whenLanded(
        instance->instanceRoot(), this,
        [this, instanceId = instance->id(), receiver = QPointer<QObject>(receiver), done = std::move(done)] {
            trashLandedInstance(instanceId, [receiver, done](bool inTrash) {
                if (receiver)
                    done(inTrash);
            });
        });
}

void InstanceList::trashLandedInstance(const QString& id, std::function<void(bool inTrash)> done)
{
    // The watcher may have dropped or replaced the instance meanwhile.
    BaseInstance* instance = getInstanceById(id);
    if (!instance) {
        qWarning() << "Cannot trash instance" << id << ". It went while its settings were written.";
        done(false);
        return;
    }
    qDebug() << "Will trash instance" << instance->id();
    auto item = std::make_shared<TrashHistoryItem>(
        TrashHistoryItem{instance->id(), instance->instanceRoot(), {}, m_groups.groupOf(instance->id()), {}});
    m_diskChanges.run(
        this, [item, shortcuts = instance->shortcuts()] { return moveToTrash(*item, shortcuts); },
        [this, item, done = std::move(done)](bool inTrash) {
            if (inTrash) {
                // Only now: an instance that stayed keeps its group.
                removeInstanceFromGroup(item->id);
                m_trashHistory.record(std::move(*item));
            }
            done(inTrash);
        });
}

void InstanceList::undoTrashInstance(QObject* receiver, std::function<void(bool restored)> done)
{
    if (m_trashHistory.isEmpty()) {
        qWarning() << "Nothing to recover from trash.";
        done(true);
        return;
    }
    auto restored = std::make_shared<InstanceTrashHistory::Restored>();
    m_diskChanges.run(
        this,
        [restored, item = m_trashHistory.takeNewest()] {
            *restored = InstanceTrashHistory::restore(item);
            return restored->folderRestored;
        },
        [this, restored, receiver = QPointer<QObject>(receiver), done = std::move(done)](bool folderRestored) {
            if (folderRestored) {
                m_groups.setGroup(restored->item.id, restored->item.groupName);
                // The folder is back before the watcher has said so; the group file must keep its entry.
                m_instanceFolderIds.insert(restored->item.id);
                saveGroupList();
                emit instancesChanged();
            }
            if (receiver)
                done(folderRestored && restored->shortcutsRestored);
        });
}

void InstanceList::renameInstanceFolder(const QString& root,
                                        const QString& newRoot,
                                        QObject* receiver,
                                        std::function<void(bool renamed)> done)
{
    m_diskChanges.run(
        this, [root, newRoot] { return BaseInstance::renameFolder(root, newRoot); },
        [receiver = QPointer<QObject>(receiver), done = std::move(done)](bool renamed) {
            if (receiver)
                done(renamed);
        });
}

void InstanceList::deleteInstance(const QString& id)
{
    BaseInstance* instance = getInstanceById(id);
    if (!instance) {
        qWarning() << "Cannot delete instance" << id << ". No such instance is present (deleted externally?).";
        return;
    }
    const QString instanceId = instance->id();
    removeInstanceFromGroup(instanceId);
    qDebug() << "Will delete instance" << instanceId;
    // An instance is thousands of files: the folder goes on the pool and the watcher takes the row away.
    auto remove = [instanceId, root = instance->instanceRoot(), recorded = instance->shortcuts()] {
        const QList<ShortcutData> shortcuts = removableShortcuts(recorded, instanceId);
        if (!FS::deletePath(root)) {
            qWarning() << "Deletion of instance" << instanceId << "has not been completely successful...";
            return false;
        }
        qDebug() << "Instance" << instanceId << "has been deleted by the launcher.";
        for (const ShortcutData& shortcut : shortcuts) {
            if (FS::deletePath(shortcut.filePath)) {
                qDebug() << "Shortcut" << shortcut.name << "at path" << shortcut.filePath << "for instance"
                         << instanceId << "has been deleted by the launcher.";
            } else {
                qWarning() << "Deletion of shortcut" << shortcut.name << "at path" << shortcut.filePath
                           << "for instance" << instanceId << "has not been successful...";
            }
        }
        return true;
    };
    // A settings write still on its way into the folder would land in it while it goes, and keep it.
    DurableWrites::whenLanded(instance->instanceRoot(), this, [this, instanceId, remove = std::move(remove)] {
        m_diskChanges.run(this, remove,
                          [this, instanceId](bool deleted) { emit instanceDeleted(instanceId, deleted); });
    });
}

// Staging

InstanceStaging* InstanceList::wrapInstanceTask(InstanceTask* task)
{
    return new InstanceStaging(this, task, m_globalSettings);
}

QString InstanceList::freeAsidePath(const QString& instancesFolder)
{
    MainThreadCheck::warnIfMain("aside path choice");
    const QString root = FS::PathCombine(instancesFolder, asideFolderName);
    for (int attempt = 0; attempt < 256; ++attempt) {
        const QString candidate = FS::PathCombine(root, QUuid::createUuid().toString(QUuid::Id128).left(12));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

QString InstanceList::makeStagingFolder(const QString& instancesFolder)
{
    MainThreadCheck::warnIfMain("staging folder creation");
    const QString root = FS::PathCombine(instancesFolder, ".tmp");
    for (int attempt = 0; attempt < 256; ++attempt) {
        const QString key = QUuid::createUuid().toString(QUuid::Id128).left(6);
        const QString candidate = FS::PathCombine(root, key);
        if (QFileInfo::exists(candidate))
            continue;
        if (!QDir().mkpath(candidate))
            return {};
        return candidate;
    }
    return {};
}

void InstanceList::makeStagingFolders(QObject* receiver, std::function<void(const StagingFolders& folders)> done)
{
    auto folders = std::make_shared<StagingFolders>();
    m_diskChanges.run(
        receiver,
        [root = m_instDir, folders] {
            *folders = {makeStagingFolder(root), freeAsidePath(root)};
            return !folders->staging.isEmpty();
        },
        [folders, done = std::move(done)](bool) { done(*folders); });
}

namespace {
// A pack update writes only the settings it owns (name, icon, pack keys, memory); the player's own ones (Java,
// notes, window size, …) stay, so the staged settings are laid over the instance's before the commit renames them
// in. Unsynced: the commit puts them on disk with the new names. True with the path written, or none.
bool keepPlayerSettings(const QString& destination, const QString& stagingPath, QStringList& unsynced)
{
    const QString current = FS::PathCombine(destination, "instance.cfg");
    const QString staged = FS::PathCombine(stagingPath, "instance.cfg");
    if (!QFileInfo::exists(current) || !QFileInfo::exists(staged))
        return true;
    INIFile merged;
    // Unreadable old settings have nothing to keep; the staged ones stand alone.
    if (!merged.loadFile(current))
        return true;
    StagedFile file(staged, StagedFile::Sync::Never);
    const QByteArray content = merged.loadFile(staged) ? merged.fileContent() : QByteArray();
    if (content.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
        !file.commit()) {
        qWarning() << "Failed to carry the settings of" << destination << "into" << stagingPath;
        return false;
    }
    unsynced << staged;
    return true;
}
}  // namespace

void InstanceList::commitStagedInstance(const QString& stagingPath,
                                        const InstanceName& name,
                                        QString group,
                                        const InstanceTask& task,
                                        QObject* receiver,
                                        std::function<void(const CommitResult&)> then)
{
    // The group about to be recorded must not be replaced by a group file read later in this commit.
    if (!m_groups.isLoaded())
        loadGroupList();

    const bool replaces = task.shouldOverride();
    if (replaces && !FS::ConfinedPath::isOneName(task.originalInstanceID())) {
        qWarning() << "Cannot commit" << stagingPath << "as instance" << task.originalInstanceID()
                   << "- that is no folder name inside the instances folder";
        releaseWrites(task.originalInstanceID(), false);
        then({});
        return;
    }
    const QString folder = m_instDir;
    // A new instance's folder name is chosen where it is placed: each candidate is a look at the disk, and
    // the queue makes the choice and the move one step.
    auto chosenId = std::make_shared<QString>(replaces ? task.originalInstanceID() : QString());
    const QString aside = task.asidePath();
    auto result = std::make_shared<CommitResult>();
    // A new instance's settings are read where it is placed, so the list shows it at once, without a scan.
    auto preloaded = std::make_shared<std::optional<InstanceFolderScan::PreloadedInstance>>();
    // An update lays the whole staged folder over the instance: seconds on a busy disk.
    auto replacedSettings = std::make_shared<std::optional<INIFile>>();
    auto replacedLook = std::make_shared<QVariant>();
    auto place = [replaces, stagingPath, aside, result, folder, chosenId, wanted = name.modifiedName(), preloaded,
                  replacedSettings, replacedLook, look = m_folderLook, staged = task.unsyncedStagedFiles(),
                  takeOut = task.oldFilesToTakeOut()] {
        if (!replaces) {
            *chosenId = FS::DirNameFromString(wanted, folder);
            if (!FS::ConfinedPath::isOneName(*chosenId)) {
                qWarning() << "Cannot commit" << stagingPath << "as instance" << *chosenId
                           << "- that is no folder name inside the instances folder";
                return false;
            }
        }
        const QString instanceId = *chosenId;
        const QString destination = FS::PathCombine(folder, instanceId);
        if (replaces) {
            QStringList unsynced;
            if (aside.isEmpty()) {
                result->problem = tr("No folder was given for the old version's files.");
                return false;
            }
            if (!keepPlayerSettings(destination, stagingPath, unsynced)) {
                result->problem = tr("Could not carry the instance's settings into the new version.");
                return false;
            }
            // A staged file the task took away since has nothing left to put on disk.
            for (const QString& path : staged)
                if (QFileInfo::exists(path))
                    unsynced << path;
            const StagedOverlay::Result laid = StagedOverlay::apply(stagingPath, destination, aside, takeOut, unsynced);
            result->clash = laid.clash;
            result->problem = laid.problem;
            result->keptIn = laid.keptIn;
            if (!laid.placed) {
                qWarning() << "Failed to override" << stagingPath << "to" << destination << ":" << laid.problem;
                return false;
            }
            // Final now: what the update took out of the instance goes with its record, before the instance is the
            // player's again. A record that cannot go keeps the folder; the update stands either way.
            const OldFilesAside::Finished finished =
                OldFilesAside::finishCommit(aside, destination, laid.takenOut, runInPartsOnWorkPool);
            for (const QString& path : finished.left)
                result->oldFilesLeft << QDir(destination).relativeFilePath(path);
            // The instance reads its settings again from the file laid over it.
            InstanceFolderScan::PreloadedInstance read = InstanceFolderScan::preload(folder, instanceId, look);
            if (read.settings.loaded)
                *replacedSettings = std::move(read.settings.ini);
            *replacedLook = std::move(read.folderLook);
            return true;
        }
        if (!FS::move(stagingPath, destination)) {
            qWarning() << "Failed to move" << stagingPath << "to" << destination;
            return false;
        }
        *preloaded = InstanceFolderScan::preload(folder, instanceId, look);
        return true;
    };
    // The list takes the new folder in itself once it is there, and looks at the folder again then.
    beginOwnChange(folder);
    m_diskChanges.run(this, std::move(place),
                      [this, folder, chosenId, replaces, group, result, preloaded, replacedSettings, replacedLook,
                       receiver = QPointer<QObject>(receiver), then = std::move(then)](bool placed) {
                          endOwnChange(folder);
                          const QString instanceId = *chosenId;
                          if (folder == m_instDir) {
                              if (replaces) {
                                  if (BaseInstance* instance = getInstanceById(instanceId); instance && placed) {
                                      instance->takeReplacedSettings(std::move(*replacedSettings));
                                      instance->takeFolderLook(*replacedLook);
                                  }
                                  releaseWrites(instanceId, placed);
                              }
                              if (placed)
                                  listCommitted(instanceId, replaces, group, std::move(*preloaded));
                              else
                                  // What changed in the folder meanwhile went unseen.
                                  emit instancesChanged();
                          }
                          result->committed = placed;
                          if (placed)
                              result->instanceId = instanceId;
                          if (receiver)
                              then(*result);
                      });
}

void InstanceList::holdWrites(const QString& instanceId)
{
    if (BaseInstance* instance = getInstanceById(instanceId); instance && instance->id() == instanceId)
        instance->holdWrites();
}

void InstanceList::releaseWrites(const QString& instanceId, bool replaced)
{
    if (BaseInstance* instance = getInstanceById(instanceId); instance && instance->id() == instanceId)
        instance->releaseWrites(replaced);
}

void InstanceList::listCommitted(const QString& instanceId,
                                 bool replaced,
                                 const QString& group,
                                 std::optional<InstanceFolderScan::PreloadedInstance> preloaded)
{
    // An update keeps the instance's group and its place among the instances: the group file stays as it is.
    bool groupsChanged = !m_instanceFolderIds.contains(instanceId);
    // The kept object of a replaced instance has read the new files already, as its writes were let go.
    if (!replaced)
        groupsChanged = m_groups.setGroup(instanceId, group) || groupsChanged;
    // The commit read the group file before it began.
    if (preloaded && !getInstanceById(instanceId))
        add(loadNewInstances({std::move(*preloaded)}, true));
    m_instanceFolderIds.insert(instanceId);
    emit instancesChanged();
    emit instanceSelectRequest(instanceId);
    if (groupsChanged)
        saveGroupList();
}

void InstanceList::beginOwnChange(const QString& folder)
{
    ++m_ownChangesInFlight[folder];
}

void InstanceList::endOwnChange(const QString& folder)
{
    if (--m_ownChangesInFlight[folder] == 0)
        m_ownChangesInFlight.remove(folder);
}

void InstanceList::destroyStagingPath(const QString& path, QObject* receiver, std::function<void(bool)> then)
{
    if (path.isEmpty()) {
        then(false);
        return;
    }
    // On the staging folder's own queue: behind a run still writing into it whose task went meanwhile.
    SerialPoolQueue::ofFolder(path).run(
        receiver, [path] { return FS::deletePath(path); }, std::move(then));
}

// Model

QModelIndex InstanceList::index(int row, int column, const QModelIndex& parent) const
{
    // A flat list: items have no children, and there is one column.
    if (parent.isValid() || column != 0 || row < 0 || row >= count())
        return {};
    return createIndex(row, column, at(row));
}

int InstanceList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant InstanceList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() >= count())
        return {};
    const BaseInstance* instance = at(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return instance->name();
        case Qt::DecorationRole:
            return instance->iconKey();
        case Qt::ToolTipRole:
            return instance->instanceRoot();
        case Qt::AccessibleTextRole:
            return tr("%1 Instance").arg(instance->name());
        case GroupNameRole:
            return m_groups.groupOf(instance->id());
        case InstanceObjectRole:
            return QVariant::fromValue(static_cast<void*>(const_cast<BaseInstance*>(instance)));
        case InstanceIdRole:
            return instance->id();
        default:
            return {};
    }
}

bool InstanceList::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.model() != this || index.row() >= count())
        return false;
    BaseInstance* instance = at(index.row());
    const QString newName = value.toString();
    if (newName != instance->name())
        instance->setName(newName);
    return true;
}

QStringList InstanceList::mimeTypes() const
{
    QStringList types = QAbstractListModel::mimeTypes();
    types.append(instanceIdMimeType);
    return types;
}

QMimeData* InstanceList::mimeData(const QModelIndexList& indexes) const
{
    QMimeData* mime = QAbstractListModel::mimeData(indexes);
    if (mime && indexes.size() == 1)
        mime->setData(instanceIdMimeType, indexes.first().data(InstanceIdRole).toString().toUtf8());
    return mime;
}

bool InstanceList::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const
{
    return data && data->hasFormat(instanceIdMimeType);
}

bool InstanceList::dropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&)
{
    // The instance view applies a drop itself, through setInstanceGroup.
    return data && data->hasFormat(instanceIdMimeType);
}

Qt::DropActions InstanceList::supportedDropActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions InstanceList::supportedDragActions() const
{
    return Qt::MoveAction;
}

Qt::ItemFlags InstanceList::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this || index.row() >= count())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}
