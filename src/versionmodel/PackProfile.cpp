/*
 * Keeps a pack's ordered component list, shows it as a table model, and drives its loading, saving
 * and resolution. Changes go through scheduleSave, which marks the list as changed and starts a
 * timer; saveOnPool then makes the bytes here and lets the pool write them, after any file steps
 * that belong to the change. Reads also run on the pool, and adopt uses counters to drop one that
 * has become older than the list. The merged launch profile is cached until a change invalidates
 * it.
 */
#include "PackProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>

#include "base/LoggingCategories.h"
#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "filesystem/PathUtils.h"
#include "platform/WorkPool.h"
#include "tasks/DurableWrites.h"
#include "tasks/PoolWork.h"
#include "util/Exception.h"
#include "versionfiles/OneSixVersionFormat.h"
#include "versionfiles/ProfileUtils.h"
#include "versionmodel/ComponentUpdateTask.h"
#include "versionmodel/PackFile.h"

// The timer is a child so that it follows the list when the list is moved to its instance's thread.
PackProfile::PackProfile(PackProfileOwner* owner)
    : m_owner(owner), m_saveTimer(this), m_interactionDisabled(owner->isGameRunning())
{
    setCopiesSync({});
    m_saveTimer.setSingleShot(true);
    // Five seconds, counted from the last change, because scheduleSave restarts the timer each
    // time.
    m_saveTimer.setInterval(5000);
    connect(&m_saveTimer, &QTimer::timeout, this, &PackProfile::saveOnPool);
}

PackProfile::~PackProfile()
{
    // The resolution works on this list: it ends with it, and its end reaches nobody.
    if (m_currentTask) {
        m_currentTask->disconnect(this);
        m_currentTask->abort();
        m_currentTask.reset();
    }
    // A change that is still waiting for the timer would otherwise be lost with the list.
    saveNow();
}

QString PackProfile::logPrefix() const
{
    return m_owner->componentsLogName() + " |";
}

QString PackProfile::componentsFilePath() const
{
    return FS::PathCombine(m_owner->componentsRoot(), "ovx-pack.json");
}

QString PackProfile::patchesFolder() const
{
    return FS::PathCombine(m_owner->componentsRoot(), "patches");
}

QString PackProfile::patchesPattern() const
{
    return FS::PathCombine(patchesFolder(), "%1.json");
}

QString PackProfile::patchFilePathForUid(const QString& uid) const
{
    return patchFilePathIn(patchesFolder(), uid);
}

QString PackProfile::patchFilePathIn(const QString& patchesFolder, const QString& uid)
{
    // An empty path means the uid can't name a patch file, and callers have to check for it. A
    // valid one such as "net.minecraft" gives net.minecraft.json directly in the patches folder.
    if (!OneSixVersionFormat::isValidUid(uid))
        return {};
    const FS::ConfinedPath path(patchesFolder, uid + ".json", FS::ConfinedPath::OneName);
    return path.isValid() ? path.path() : QString();
}

Meta::Index* PackProfile::metadataIndex() const
{
    return m_owner->metadataIndex();
}

RuntimeContext PackProfile::runtimeContext() const
{
    return m_owner->componentsRuntimeContext();
}

// Starts a read and returns at once; the list changes later, in adopt. The callback is dropped if
// the list is gone or if a given context has been destroyed by then.
void PackProfile::load(QObject* context, std::function<void(const Result&)> done)
{
    // The stamp records the state at the time of asking: a number of its own for this read, and
    // the counts of edits and saves so far. adopt compares it with the counts at landing time.
    const ReadStamp stamp{++m_stamp.read, m_stamp.edits, m_stamp.saves};
    // While this list's own bytes are on their way the file holds nothing newer than the list.
    if (m_writesInFlight > 0) {
        // In this case the callback runs before load returns, so a caller can't count on it coming
        // later.
        if (done)
            done({true, {}});
        return;
    }
    // Handed back through the application, which outlives the list: nobody waits for a read of a slow disk.
    runOnPool(
        Platform::workPool(), QCoreApplication::instance(),
        [path = componentsFilePath()] { return PackFile::read(path); },
        [self = QPointer<PackProfile>(this), context = QPointer<QObject>(context), hasContext = context != nullptr,
         stamp, done = std::move(done)](const FileContents& contents) {
            if (!self)
                return;
            const Result result = self->adopt(contents, stamp);
            // A QPointer to a destroyed object is null, just like one made from no object at all;
            // hasContext tells the two apart, so a caller without a context still gets its answer.
            if (done && (context || !hasContext))
                done(result);
        });
}

// Takes over what a read found, unless it is out of date. If reads 4 and 5 are asked for and 5
// lands first, m_readApplied is 5 and read 4 is dropped when it arrives. A dropped read still
// counts as success, because the list already holds something newer.
PackProfile::Result PackProfile::adopt(const FileContents& contents, const ReadStamp& stamp)
{
    // A read asked for later landed first, or the list changed after the read was asked for: what the file held
    // is older.
    if (stamp.read < m_readApplied || stamp.edits != m_stamp.edits || stamp.saves != m_stamp.saves)
        return {true, {}};
    // A failed read leaves the present components and m_loaded as they were.
    if (!contents.result.success) {
        qCritical().noquote() << logPrefix() << "Failed to load the component config";
        emit readFailed(contents.result.error);
        return contents.result;
    }
    const QList<shared_qobject_ptr<Component>> read = PackFile::components(this, contents);
    // The old components are unwatched inside the reset, since others may still hold them and
    // their signals would reach a list they no longer belong to.
    beginResetModel();
    for (const auto& component : std::as_const(m_components))
        unwatchComponent(component.get());
    m_components.clear();
    m_componentsByUid.clear();
    m_inertEntries = contents.inert;
    for (const auto& component : read) {
        // The uid is the key of m_componentsByUid, so of two entries with the same uid the first
        // one stays.
        if (isListed(component->getID())) {
            qWarning().noquote() << logPrefix() << "Ignoring duplicate component entry" << component->getID();
            continue;
        }
        watchComponent(component.get());
        m_components.append(component);
        m_componentsByUid.insert(component->getID(), component);
    }
    invalidateLaunchProfile();
    endResetModel();
    m_readApplied = stamp.read;
    // From here on scheduleSave accepts changes; before the first good read a save could replace a
    // file that was never understood.
    m_loaded = true;
    return {true, {}};
}

// Resolves again after reading the list anew. A running resolution with the same network mode is
// left to finish and counts as success; one with another mode is replaced.
PackProfile::Result PackProfile::reload(Net::Mode netmode, MetadataCopies copies)
{
    if (m_currentTask) {
        if (m_currentTask->netMode() == netmode)
            return {true, {}};
        // Cut off first: this abort is a replacement, not a failure to report.
        m_currentTask->disconnect(this);
        m_currentTask->abort();
        m_currentTask.reset();
    }
    // Pending changes are handed over first: with a write in flight, load keeps the list as it is
    // instead of reading the older file back over it.
    saveNow();
    invalidateLaunchProfile();
    const auto task = startTask(netmode, copies, true);
    // A resolution that ended inside start() is gone from getCurrentTask, so its outcome is this reload's.
    if (task->isFinished() && !task->wasSuccessful())
        return {false, task->failReason()};
    return {true, {}};
}

// Works from the list in memory and doesn't ask the task to read the file first, unlike reload.
shared_qobject_ptr<ComponentUpdateTask> PackProfile::resolve(Net::Mode netmode, MetadataCopies copies)
{
    return startTask(netmode, copies, false);
}

shared_qobject_ptr<ComponentUpdateTask> PackProfile::startTask(Net::Mode netmode,
                                                               MetadataCopies copies,
                                                               bool readListFirst)
{
    if (m_currentTask) {
        // The replaced task must not end this one's run through its signals.
        m_currentTask->disconnect(this);
        m_currentTask->abort();
    }
    // Held here too: a task that ends inside start() is released from m_currentTask before start() returns.
    const auto task = makeShared<ComponentUpdateTask>(ComponentUpdateTask::Mode::Resolution, netmode, this, copies);
    if (readListFirst)
        task->readListFirst();
    // The task is stored and connected before it starts, because it may end inside start(): its
    // signals must find their handlers, and the handlers must find it in m_currentTask to release
    // it.
    m_currentTask = task;
    connect(task.get(), &Task::succeeded, this, &PackProfile::updateSucceeded);
    connect(task.get(), &Task::failed, this, &PackProfile::updateFailed);
    connect(task.get(), &Task::aborted, this, [this] { updateFailed(tr("Aborted")); });
    task->start();
    return task;
}

void PackProfile::updateSucceeded()
{
    qCDebug(instanceProfileC).noquote() << logPrefix() << "Component list update/resolve task succeeded";
    m_currentTask.reset();
    invalidateLaunchProfile();
}

void PackProfile::updateFailed(const QString& error)
{
    qCDebug(instanceProfileC).noquote() << logPrefix() << "Component list update/resolve task failed. Reason:" << error;
    // Released just as after a success, so the next reload starts a new task instead of meeting
    // this one. The reason is only logged here; reload reads it from the task itself.
    m_currentTask.reset();
    invalidateLaunchProfile();
}

// Builds the merged profile on the first call and returns the same object until
// invalidateLaunchProfile drops it. Callers must expect null, which stands for a component that
// could not be applied.
std::shared_ptr<LaunchProfile> PackProfile::getProfile() const
{
    if (m_launchProfile)
        return m_launchProfile;
    try {
        auto profile = std::make_shared<LaunchProfile>();
        for (const auto& component : m_components) {
            qCDebug(instanceProfileC).noquote()
                << logPrefix() << "Applying" << component->getID()
                << (component->getProblemSeverity() == ProblemSeverity::Error ? "ERROR" : "GOOD");
            // The list order is the merge order: a component further down overrides the single
            // values of those above it.
            component->applyTo(profile.get());
        }
        // Stored only after every component was applied, so an exception leaves no half-merged
        // profile behind and the next call tries again.
        m_launchProfile = profile;
        return profile;
    } catch (const Exception& error) {
        qCWarning(instanceProfileC).noquote()
            << logPrefix() << "Couldn't apply profile patches because:" << error.cause();
        return {};
    }
}

QByteArray PackProfile::packBytes() const
{
    // The inert entries go along, since without them the first save would delete from the file
    // what the user is meant to mend.
    return QJsonDocument(PackFile::toJson(m_components, m_inertEntries)).toJson(QJsonDocument::Indented);
}

void PackProfile::saveOnPool()
{
    // m_saveScheduled stays set while saves are held, which is how releaseSaves knows that one is
    // still owed.
    if (m_savesHeld)
        return;
    qDebug().noquote() << logPrefix() << "Component list save handed to the pool";
    const QString filename = componentsFilePath();
    // Cleared before the write begins, so a change made while it runs schedules a save of its own.
    m_saveScheduled = false;
    m_saveTimer.stop();
    ++m_writesInFlight;
    // Makes reads asked for before this save count as outdated in adopt.
    ++m_stamp.saves;
    // The steps move out of the member, so each belongs to exactly one save and later changes
    // gather in an empty list.
    const QList<StepBeforeSave> steps = std::exchange(m_stepsBeforeSave, {});
    // Which steps wrote their files, set on the pool and read once the write has ended.
    auto written = std::make_shared<std::vector<char>>(size_t(steps.size()), 0);
    DurableWrites::Step first;
    // A save without steps of its own still needs a first step while earlier ones are in flight,
    // because it has to learn whether those succeeded.
    if (!steps.isEmpty() || !m_stepsInFlight.isEmpty()) {
        QList<DurableWrites::Step> runs;
        for (const StepBeforeSave& step : steps)
            runs.append(step.step);
        // Writes of one file run in order: the earlier saves' steps have run when this one's begin.
        first = [runs, written, earlier = m_stepsInFlight] {
            // A zero left in an earlier save's marks means one of its steps did not succeed. These
            // bytes were made as if it had, so this write must not land either.
            for (const auto& before : earlier) {
                if (std::find(before->cbegin(), before->cend(), 0) != before->cend())
                    return false;
            }
            // Stops at the first failure. With three steps of which the second fails, the marks
            // are 1, 0, 0, and the third is never run.
            for (qsizetype i = 0; i < runs.size(); ++i) {
                if (!runs[i]())
                    return false;
                (*written)[size_t(i)] = 1;
            }
            return true;
        };
    }
    if (!steps.isEmpty())
        m_stepsInFlight.append(written);
    // The bytes are made here; the pool writes, syncs and renames them, the newest of them winning.
    DurableWrites::write(
        filename, packBytes(), this,
        [this, filename, steps, written](bool landed) {
            // Counted down before anything else, since what follows may change the list again and
            // load looks at this count.
            --m_writesInFlight;
            m_stepsInFlight.removeOne(written);
            if (!landed) {
                qCCritical(instanceProfileC) << "Couldn't save" << filename;
                // Kept for the next change or saveNow to try again.
                m_saveScheduled = true;
                // Runs after m_saveScheduled is set, so the list goes back to what the disk can
                // bear out and the corrected state is still due for saving.
                takeBackUnwritten(steps, *written);
            }
            // The last write to land carries the newest bytes.
            if (m_writesInFlight == 0)
                emit saved(landed);
        },
        std::move(first));
}

// Undoes in memory the changes whose file steps did not run to the end, so that the list again
// matches the files. Steps behind a failed one were not run and are taken back as well.
void PackProfile::takeBackUnwritten(const QList<StepBeforeSave>& steps, const std::vector<char>& written)
{
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (written[size_t(i)])
            continue;
        for (const auto& [component, custom] : steps[i].reverted) {
            // The component may have been removed or customized again while the write ran; the
            // newer state wins then.
            if (!m_components.contains(component) || component->isCustom())
                continue;
            qCCritical(instanceProfileC).noquote()
                << logPrefix() << "Component" << component->getID()
                << "is not reverted: its patch file could not be removed, so it stays customized";
            // The custom file remembered by revertComponent is put back, and the binding to the
            // metadata version is dropped with it.
            component->m_file = custom;
            component->m_metaVersion.reset();
            component->m_loaded = true;
            component->updateCachedData();
            invalidateLaunchProfile();
        }
        for (const shared_qobject_ptr<Component>& component : steps[i].listed) {
            // Looked up anew for each component, because every removal shifts the rows behind it;
            // -1 means it has already gone.
            const qsizetype row = m_components.indexOf(component);
            if (row < 0)
                continue;
            qCCritical(instanceProfileC).noquote() << logPrefix() << "Component" << component->getID()
                                                   << "is taken off the list: its files could not be written";
            // Its files go too, whatever part of them was written.
            remove(int(row));
        }
    }
}

void PackProfile::scheduleSave()
{
    // Counted even when the list can't be saved yet, so a read already under way is seen to be
    // older than this change.
    ++m_stamp.edits;
    if (!m_loaded) {
        qDebug().noquote() << logPrefix() << "Component list should never save if it didn't successfully load";
        return;
    }
    if (!m_saveScheduled) {
        m_saveScheduled = true;
        qDebug().noquote() << logPrefix() << "Component list save is scheduled";
    }
    // Starting a running timer begins its interval again: changes at 0 and 3 seconds give one save
    // at 8 seconds.
    m_saveTimer.start();
}

// Skips the wait for the timer but not the pool: when this returns, the bytes are on their way,
// not yet on disk. Without a scheduled change it does nothing.
void PackProfile::saveNow()
{
    if (m_saveScheduled)
        saveOnPool();
}

void PackProfile::holdSaves()
{
    // Stopping the timer alone would not be enough, since saveNow reaches saveOnPool without it;
    // the flag stops both ways.
    m_savesHeld = true;
    m_saveTimer.stop();
}

// Ends what holdSaves began. If the files were not replaced, an owed save gets a fresh interval;
// if they were, the list's own changes are given up and the files are read again.
void PackProfile::releaseSaves(bool replaced)
{
    m_savesHeld = false;
    if (!replaced) {
        if (m_saveScheduled)
            m_saveTimer.start();
        return;
    }
    m_saveScheduled = false;
    // The waiting steps would write or delete patch files that belong to the list given up here.
    m_stepsBeforeSave.clear();
    invalidateLaunchProfile();
    if (m_loaded)
        load();
}

void PackProfile::buildingFromScratch()
{
    // Marks a list that was never read as loaded, and makes a read still under way outdated so
    // that it can't replace what is being built. No timer starts here: the save comes with saveNow
    // or the next change.
    ++m_stamp.edits;
    m_loaded = true;
    m_saveScheduled = true;
}

void PackProfile::appendComponent(shared_qobject_ptr<Component> component)
{
    insertComponent(m_components.size(), std::move(component));
}

void PackProfile::insertComponent(size_t index, shared_qobject_ptr<Component> component)
{
    const QString uid = component->getID();
    if (uid.isEmpty()) {
        qCWarning(instanceProfileC).noquote() << logPrefix() << "Attempt to add a component with empty ID!";
        return;
    }
    if (isListed(uid)) {
        qCWarning(instanceProfileC).noquote() << logPrefix() << "Attempt to add a component that is already present!";
        return;
    }
    // An index past the end means append: 10 in a list of three gives row 3.
    const int row = static_cast<int>(std::min<size_t>(index, m_components.size()));
    beginInsertRows(QModelIndex(), row, row);
    m_components.insert(row, component);
    // The list and the uid index change together between the begin and end calls, so views and
    // lookups agree once the rows are announced.
    m_componentsByUid.insert(uid, component);
    endInsertRows();
    watchComponent(component.get());
    scheduleSave();
}

bool PackProfile::remove(int row)
{
    if (row < 0 || row >= m_components.size())
        return false;
    const auto component = m_components.at(row);
    if (!component->isRemovable()) {
        qCWarning(instanceProfileC).noquote() << logPrefix() << "Patch" << component->getID() << "is non-removable";
        return false;
    }
    // Comes before the component leaves the list and only collects its files; the deletion waits
    // for the save that scheduleSave brings about.
    removeComponent_internal(component);
    beginRemoveRows(QModelIndex(), row, row);
    m_components.removeAt(row);
    m_componentsByUid.remove(component->getID());
    endRemoveRows();
    unwatchComponent(component.get());
    invalidateLaunchProfile();
    scheduleSave();
    return true;
}

bool PackProfile::remove(const QString& uid)
{
    // The uid index holds no rows, so the row has to be searched for; a uid that isn't listed
    // gives false.
    for (int row = 0; row < m_components.size(); ++row) {
        if (m_components.at(row)->getID() == uid)
            return remove(row);
    }
    return false;
}

void PackProfile::removeComponent_internal(const shared_qobject_ptr<Component>& component)
{
    // The paths are worked out now, while the component still has its version file; the step on
    // the pool gets plain texts and needs neither the component nor the list.
    QStringList files;
    if (const QString patch = component->getFilename(); !patch.isEmpty())
        files.append(patch);
    if (const VersionFile::Ptr file = component->getVersionFile()) {
        const QString jarModsDir = QDir(m_owner->jarModsDir()).absolutePath();
        for (const auto& jarMod : file->jarMods) {
            // Only a local jar mod has its file in the instance's folder, so files of others are
            // left alone.
            if (!jarMod->isLocal())
                continue;
            QStringList jar, native, native32, native64;
            jarMod->getApplicableFiles(runtimeContext(), jar, native, native32, native64, jarModsDir);
            // The name comes from a file that may have been edited by hand: never delete outside the folder.
            if (!jar.isEmpty() && FS::ConfinedPath::isBelow(jarModsDir, jar.first()))
                files.append(jar.first());
        }
    }
    // On the pool right before the pack file that no longer lists them, after any write of them asked before;
    // a file left behind is listed nowhere and keeps the pack file from nothing.
    DurableWrites::Step removeFiles = [files, prefix = logPrefix()] {
        for (const QString& path : files) {
            QFile file(path);
            if (file.exists() && !file.remove())
                qCCritical(instanceProfileC).noquote()
                    << prefix << "File" << path << "could not be removed because:" << file.errorString();
        }
        return true;
    };
    m_stepsBeforeSave.append({std::move(removeFiles), {}, {}});
}

// Turns a listed component into one with its own patch file. True means the change was made in
// memory and its save handed over; a failed write shows up only later, when the save ends.
bool PackProfile::customize(int row)
{
    if (row < 0 || row >= m_components.size())
        return false;
    const auto component = m_components.at(row);
    if (!component->isCustomizable()) {
        qCDebug(instanceProfileC).noquote() << logPrefix() << "Patch" << component->getID() << "is not customizable";
        return false;
    }
    const VersionFile::Ptr file = component->customize();
    if (!file) {
        qCCritical(instanceProfileC).noquote()
            << logPrefix() << "Patch" << component->getID() << "could not be customized";
        return false;
    }
    // Written on the pool right before the pack file, which fails with it.
    m_stepsBeforeSave.append(
        {[json = OneSixVersionFormat::versionFileToJson(file), patch = component->getFilename(), prefix = logPrefix()] {
             // The JSON was made when the step was created, so later edits of the version file
             // don't change what is written here.
             if (FS::ensureFilePathExists(patch) && ProfileUtils::saveJsonFile(json, patch))
                 return true;
             qCCritical(instanceProfileC).noquote() << prefix << "Patch file" << patch << "could not be written";
             return false;
         },
         {},
         {}});
    invalidateLaunchProfile();
    // Both calls are needed: scheduleSave sets the flag and the edit count, and saveNow does
    // nothing unless the flag is set.
    scheduleSave();
    saveNow();
    return true;
}

bool PackProfile::revertToBase(int row)
{
    if (row < 0 || row >= m_components.size())
        return false;
    const auto component = m_components.at(row);
    if (!component->isRevertible()) {
        qCDebug(instanceProfileC).noquote() << logPrefix() << "Patch" << component->getID() << "is not revertible";
        return false;
    }
    // The revert leaves the removal of the patch file among the waiting steps, and the save
    // requested below carries it out.
    if (!revertComponent(component)) {
        qCCritical(instanceProfileC).noquote()
            << logPrefix() << "Patch" << component->getID() << "could not be reverted";
        return false;
    }
    invalidateLaunchProfile();
    scheduleSave();
    saveNow();
    return true;
}

// Reverts in memory and queues the removal of the patch file. The step runs only with a save, so
// the caller has to request one.
bool PackProfile::revertComponent(const shared_qobject_ptr<Component>& component)
{
    // Both are read before revert() changes the component: the file is what takeBackUnwritten
    // restores, and the path is what the step deletes.
    const VersionFile::Ptr custom = component->m_file;
    const QString patch = component->getFilename();
    if (!component->revert())
        return false;
    if (!custom || patch.isEmpty())
        return true;
    // Removed on the pool right before the pack file, after any write of it asked before. A file left behind
    // would bind the component again at the next load: its save fails, and the component is custom again.
    m_stepsBeforeSave.append({[patch, prefix = logPrefix()] {
                                  QFile file(patch);
                                  // A patch file that is already gone counts as removed.
                                  if (!file.exists() || file.remove())
                                      return true;
                                  qCCritical(instanceProfileC).noquote()
                                      << prefix << "Patch file" << patch
                                      << "could not be removed because:" << file.errorString();
                                  return false;
                              },
                              {},
                              {{component, custom}}});
    return true;
}

void PackProfile::move(int row, MoveDirection direction)
{
    const int size = m_components.size();
    if (row < 0 || row >= size)
        return;
    // At either end the clamp gives the row itself, for example row 0 moved up, and the move is
    // then a no-op.
    const int other = std::clamp(direction == Up ? row - 1 : row + 1, 0, size - 1);
    if (other == row)
        return;
    // Both rows change places, so the neighbour must be moveable too.
    if (!m_components.at(row)->isMoveable() || !m_components.at(other)->isMoveable())
        return;
    // Qt wants the row in front of which the moved one lands, counted before the move: moving row
    // 2 down to 3 needs 4, while moving it up to 1 needs 1.
    const int destination = other > row ? other + 1 : other;
    beginMoveRows(QModelIndex(), row, row, QModelIndex(), destination);
    m_components.swapItemsAt(row, other);
    endMoveRows();
    invalidateLaunchProfile();
    scheduleSave();
}

shared_qobject_ptr<Component> PackProfile::getComponent(size_t row) const
{
    return row < size_t(m_components.size()) ? m_components.at(row) : nullptr;
}

shared_qobject_ptr<Component> PackProfile::getComponent(const QString& uid) const
{
    return m_componentsByUid.value(uid);
}

QString PackProfile::getComponentVersion(const QString& uid) const
{
    const auto component = getComponent(uid);
    // A component that isn't listed gives an empty version, so comparisons with a fixed version
    // simply fail.
    return component ? component->getVersion() : QString();
}

// Adds the component if it is new, otherwise drops its customization and binds the given version.
// Only an important change to a listed component starts a resolution.
bool PackProfile::setComponentVersion(const QString& uid, const QString& version, bool important)
{
    const auto listed = getComponent(uid);
    if (!listed) {
        // A new list is saved or resolved by its builder once every version is set.
        auto component = makeShared<Component>(this, uid);
        component->m_version = version;
        component->m_important = important;
        appendComponent(component);
        return true;
    }
    // Asked before the revert, which would change the answer.
    const bool wasCustom = listed->isCustom();
    if (!revertComponent(listed))
        return false;
    const QString oldVersion = listed->getVersion();
    listed->setVersion(version);
    listed->setImportant(important);
    // The patch file goes before any resolution reads the folder again.
    if (wasCustom) {
        scheduleSave();
        saveNow();
    }
    if (important) {
        // Set before resolve, which starts its task at once, so that the task finds the old
        // version along with the new one.
        listed->setUpdateAction(UpdateActionImportantChanged{oldVersion});
        resolve(Net::Mode::Online);
    }
    return true;
}

void PackProfile::watchComponent(const Component* component)
{
    // Changed data is saved as well as shown, while changed problems only refresh the row, since
    // they are not part of the pack file.
    connect(component, &Component::dataChanged, this, [this, component] { componentChanged(component, true); });
    connect(component, &Component::problemsChanged, this, [this, component] { componentChanged(component, false); });
}

void PackProfile::unwatchComponent(const Component* component)
{
    // Null for the signal and the slot cuts every connection from this component to the list,
    // whichever signals watchComponent connected.
    disconnect(component, nullptr, this, nullptr);
}

void PackProfile::componentChanged(const Component* component, bool listChanged)
{
    if (component->getID() == "net.minecraft")
        emit minecraftChanged();
    // Searched by object and not by uid, so a component that was replaced by another with the same
    // uid is not mistaken for it.
    for (int row = 0; row < m_components.size(); ++row) {
        if (m_components.at(row).get() == component) {
            emit dataChanged(index(row, 0), index(row, columnCount(QModelIndex()) - 1));
            if (listChanged)
                scheduleSave();
            return;
        }
    }
    qCWarning(instanceProfileC).noquote()
        << logPrefix() << "PackProfile got dataChanged signal from a Component which does not belong to it!";
}

void PackProfile::disableInteraction(bool disable)
{
    if (m_interactionDisabled == disable)
        return;
    m_interactionDisabled = disable;
    // An empty list has no last row to name. Only column 0 is announced because the check box is
    // there.
    if (!m_components.isEmpty())
        emit dataChanged(index(0, 0), index(m_components.size() - 1, 0));
}

int PackProfile::rowCount(const QModelIndex& parent) const
{
    // The model is a flat table: a valid parent is one of its rows, and rows have no children.
    return parent.isValid() ? 0 : m_components.size();
}

int PackProfile::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant PackProfile::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_components.size())
        return {};
    const auto& component = m_components.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
            if (index.column() == 0)
                return component->getName();
            // A customized component of version 1.2 is shown as "1.2 (Custom)".
            if (index.column() == 1)
                return component->isCustom() ? QString("%1 (Custom)").arg(component->getVersion())
                                             : component->getVersion();
            return {};
        case Qt::DecorationRole:
            if (index.column() != 0)
                return {};
            // The decoration is a plain name, not an image, so the view has to turn "warning" and
            // "error" into icons.
            switch (component->getProblemSeverity()) {
                case ProblemSeverity::Warning:
                    return QString("warning");
                case ProblemSeverity::Error:
                    return QString("error");
                default:
                    return {};
            }
        case Qt::CheckStateRole:
            if (index.column() != 0)
                return {};
            return int(component->isEnabled() ? Qt::Checked : Qt::Unchecked);
        default:
            return {};
    }
}

// The value passed in is ignored: the call flips the present state, so asking twice for "checked"
// switches the component on and off again.
bool PackProfile::setData(const QModelIndex& index, const QVariant&, int role)
{
    if (!index.isValid() || index.row() >= rowCount(index.parent()) || role != Qt::CheckStateRole)
        return false;
    // The check box is not offered while the game runs; a programmatic toggle is refused the same way.
    if (m_interactionDisabled)
        return false;
    const auto& component = m_components.at(index.row());
    return component->setEnabled(!component->isEnabled());
}

QVariant PackProfile::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    if (section == 0)
        return tr("Name");
    if (section == 1)
        return tr("Version");
    return {};
}

Qt::ItemFlags PackProfile::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_components.size())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // While the game runs, or for a component that must stay enabled, the row can be selected but
    // its check box can't be used. disableInteraction announces the rows so that views ask for
    // this again.
    if (m_components.at(index.row())->canBeDisabled() && !m_interactionDisabled)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}
