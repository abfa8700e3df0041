/*
 * Loads the version data of a list's components, then checks their requirements against the list.
 * Loads that do not end at once report to remoteLoadSucceeded or remoteLoadFailed, and
 * checkIfAllFinished goes on to the resolution when the last one is in. resolveDependencies
 * removes, adds and changes components, and returns to loadComponents after adding or changing,
 * since new versions bring requirements of their own. A check for launch or offline use reports
 * missing or wrong versions instead. finalizeComponents attaches the problems found to the
 * components before the resolution ends the run.
 */
#include "ComponentUpdateTask.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <map>

#include "base/LoggingCategories.h"
#include "meta/Index.h"
#include "meta/Version.h"
#include "tasks/DurableWrites.h"
#include "util/Version.h"
#include "versionfiles/OneSixVersionFormat.h"
#include "versionfiles/ProfileUtils.h"
#include "versionmodel/Component.h"
#include "versionmodel/PackProfile.h"

namespace {
// Offline a local copy cannot be checked against the server's index, so holding its data is enough.
bool isUsable(const Meta::Version::Ptr& version, Net::Mode netmode)
{
    if (netmode == Net::Mode::Online)
        return isLoadedVersion(version);
    return version && version->data() && version->status() != Meta::BaseEntity::LoadStatus::NotLoaded;
}

// Names each component whose metadata could not be had, with the version asked for. Online the lines say
// that the download failed; offline they stand alone.
QString failedLoadsText(const QList<const Component*>& components, Net::Mode netmode)
{
    QStringList lines;
    for (const Component* component : components) {
        lines.append(QCoreApplication::translate(
                         "ComponentUpdateTask",
                         "Could not download metadata for %1 %2. Please change the version or try again later.")
                         .arg(component->getName(), component->m_version));
    }
    if (netmode == Net::Mode::Offline)
        return lines.join('\n');
    return QCoreApplication::translate(
               "ComponentUpdateTask", "Component metadata update task failed while downloading from remote server:\n%1")
        .arg(lines.join('\n'));
}

// One requirement merged over every component that declares it.
struct RequireEx : Meta::Require
{
    // The lowest row that requires this uid. A missing component is inserted there, which puts it
    // ahead of all that need it.
    size_t firstRequirerIndex = 0;
};
using RequireExSet = std::map<QString, RequireEx>;

// The version given to a missing requirement that names no version.
QString defaultVersionFor(const QString& uid, const QList<shared_qobject_ptr<Component>>& components)
{
    if (uid == "org.lwjgl")
        return "2.9.1";
    if (uid == "org.lwjgl3")
        return "3.1.2";
    // These follow the game: with net.minecraft at 1.20.1 the answer is 1.20.1. Without a game
    // component, as for an unlisted uid, the version stays empty.
    if (uid == "net.fabricmc.intermediary" || uid == "org.quiltmc.hashed") {
        for (const auto& component : components) {
            if (component->getID() == "net.minecraft")
                return component->getVersion();
        }
    }
    return {};
}
}  // namespace

// The list is dereferenced here and must exist. It may go away during the run, so m_profile is
// tested again after waits.
ComponentUpdateTask::ComponentUpdateTask(Mode mode, Net::Mode netmode, PackProfile* list, MetadataCopies copies)
    : Task(true), m_profile(list), m_index(list->metadataIndex()), m_mode(mode), m_netmode(netmode), m_copies(copies)
{}

ComponentUpdateTask::~ComponentUpdateTask() = default;

ComponentListEdit& ComponentUpdateTask::list() const
{
    // Requires that the list still exists; callers test m_profile or stillRunsAfterWait first.
    return *m_profile;
}

QString ComponentUpdateTask::logPrefix() const
{
    return m_profile ? list().logPrefix() : QString();
}

bool ComponentUpdateTask::canAbort() const
{
    // One load that cannot be stopped makes the whole run unstoppable; with no loads the answer is
    // true.
    for (const auto& status : m_loadStatuses) {
        if (!status.task->canAbort())
            return false;
    }
    return true;
}

bool ComponentUpdateTask::abort()
{
    if (!isRunning())
        return true;
    if (m_actionLoad.get()) {
        // The action's load is this run's own: it is stopped and let go, and the run ends now.
        m_actionLoad.abort();
        emitFailed(tr("Aborted"));
        return true;
    }
    // No load will report, for example while patch files are being read, so the run has to be
    // ended here. The callbacks of those reads test whether it still runs.
    if (m_pendingLoads == 0) {
        emitFailed(tr("Aborted"));
        return true;
    }
    // The pass ends as a failure once the aborted loads have reported.
    bool allAborted = true;
    // Copies: an aborted load reports at once and may clear the statuses.
    const auto statuses = m_loadStatuses;
    // A load that refuses to stop still counts in m_pendingLoads, so the run goes on until it
    // reports, and false is answered.
    for (const auto& status : statuses) {
        if (!status.task->abort())
            allAborted = false;
    }
    return allAborted;
}

void ComponentUpdateTask::executeTask()
{
    if (!m_profile) {
        emitFailed(tr("Aborted"));
        return;
    }
    qCDebug(instanceProfileResolveC) << "Loading components";
    setStatus(tr("Loading components"));
    if (!m_readListFirst) {
        readPatchesThenLoad();
        return;
    }
    m_profile->load(this, [this](const PackProfile::Result& read) {
        if (!stillRunsAfterWait())
            return;
        if (!read.success) {
            emitFailed(read.error);
            return;
        }
        m_listRead = true;
        emit listRead();
        // A receiver of listRead may have ended the run, so this is asked again after the signal.
        if (isRunning())
            readPatchesThenLoad();
    });
}

void ComponentUpdateTask::readPatchesThenLoad()
{
    // The player's own patch files bind their components; they are read, and a file under another uid
    // rewritten, on the pool, once the list's own writes (which put such files in place) have landed.
    QList<std::pair<QString, QString>> patches;
    for (const auto& component : list().components()) {
        const QString filename = component->getFilename();
        // Whether the file is there is asked on the pool.
        if (!component->m_loaded && !filename.isEmpty())
            patches.append({filename, component->m_uid});
    }
    // Without candidates there is nothing to wait for, and loading starts in the same call.
    if (patches.isEmpty()) {
        loadComponents();
        return;
    }
    DurableWrites::whenLanded(QFileInfo(m_profile->componentsFilePath()).absolutePath(), this, [this, patches] {
        if (!stillRunsAfterWait())
            return;
        // The job works on copied file names and uids and touches no component; the results are
        // bound later in loadComponent.
        m_patchRead.start(
            [patches](std::stop_token, PoolReporter&) {
                QHash<QString, VersionFile::Ptr> read;
                for (const auto& [filename, uid] : patches) {
                    // A missing file leaves no entry in the result, and loadComponent then turns
                    // to the metadata index.
                    if (!QFile::exists(filename))
                        continue;
                    const VersionFile::Ptr file = ProfileUtils::parseJsonFile(QFileInfo(filename), false);
                    // The listed uid wins over the one in the file, and the file is saved so that
                    // the two agree at the next read.
                    if (file->uid != uid) {
                        file->uid = uid;
                        ProfileUtils::saveJsonFile(OneSixVersionFormat::versionFileToJson(file), filename);
                    }
                    read.insert(filename, file);
                }
                return read;
            },
            [this](PoolOutcome<QHash<QString, VersionFile::Ptr>> outcome) {
                // The run or the list may have ended while the job worked, so the outcome is used
                // only after these tests.
                if (!isRunning() || m_patchRead.endStoppedOrThrown(outcome) || !stillRunsAfterWait())
                    return;
                // Must be stored before loadComponents, which looks the patches up by file name.
                m_readPatches = std::move(outcome.value);
                loadComponents();
            });
    });
}

// Tries the cheapest source first: an existing binding, a patch file read before, a usable index
// entry, and last a load. startedLoad stays null unless that last step is reached.
ComponentUpdateTask::LoadOutcome ComponentUpdateTask::loadComponent(Component* component, Task::Ptr& startedLoad)
{
    // Problems from an earlier pass are dropped even for a bound component, because
    // finalizeComponents adds them afresh and would otherwise repeat them.
    component->resetComponentProblems();
    if (component->m_loaded) {
        qCDebug(instanceProfileResolveC) << component->getName() << "is already loaded";
        return LoadOutcome::Loaded;
    }
    // Asked before the index, so a local patch takes precedence over the metadata of the same uid.
    // A file that was not read gives null here.
    if (const VersionFile::Ptr file = m_readPatches.value(component->getFilename())) {
        component->m_file = file;
        component->m_loaded = true;
        component->updateCachedData();
        return LoadOutcome::Loaded;
    }
    // Kept although it may not be loaded yet: the tests after the load look at this same pointer
    // and do not ask the index again.
    component->m_metaVersion = m_index->get(component->m_uid, component->m_version);
    if (isUsable(component->m_metaVersion, m_netmode)) {
        component->m_loaded = true;
        component->updateCachedData();
        return LoadOutcome::Loaded;
    }
    // Copies are tried first only online; offline, loadVersion receives the mode and runs whatever
    // m_copies says.
    startedLoad = m_netmode == Net::Mode::Online && m_copies == MetadataCopies::VerifiedFirst
                      ? m_index->loadVersionFromCopies(component->m_uid, component->m_version)
                      : m_index->loadVersion(component->m_uid, component->m_version, m_netmode, false);
    startedLoad->start();
    // Local copies are read off the GUI thread, so an offline load usually reports later too.
    if (!startedLoad->isFinished())
        return LoadOutcome::Waiting;
    // The data decides, not how the task ended: a load may finish well and still leave nothing
    // usable.
    if (!isUsable(component->m_metaVersion, m_netmode))
        return LoadOutcome::Failed;
    component->m_loaded = true;
    component->updateCachedData();
    return LoadOutcome::Loaded;
}

void ComponentUpdateTask::loadComponents()
{
    // Reset for each pass, as resolveDependencies comes back here after changing the list.
    // m_loadStatuses must be empty by now, because the indexes below count from 0.
    m_allLoadsSucceeded = true;
    LoadOutcome outcome = LoadOutcome::Loaded;
    size_t started = 0;
    QList<const Component*> failed;
    // A copy: edits of the list made while components bind must not move the walk.
    const auto components = list().components();
    for (const auto& component : components) {
        Task::Ptr load;
        const LoadOutcome componentOutcome = loadComponent(component.get(), load);
        if (componentOutcome == LoadOutcome::Failed)
            failed.append(component.get());
        // Keeps the worst result, which relies on the enumerators rising from Loaded to Failed.
        // One failed component then ends the run even while others wait.
        outcome = std::max(outcome, componentOutcome);
        // A load that ended inside start() was taken into account already and never reports.
        if (!load || load->isFinished())
            continue;
        qCDebug(instanceProfileResolveC).noquote()
            << logPrefix() << "Remote loading is being run for" << component->getName();
        // The position the status gets in m_loadStatuses, by which its report finds it. Components
        // that needed no load use up no index: if only rows 1 and 4 wait, they get 0 and 1.
        const size_t index = started++;
        // Connecting after start() loses no report, since a load that had already ended was
        // skipped above. Each of the three endings has to be connected, or m_pendingLoads would
        // never reach zero.
        connect(load.get(), &Task::succeeded, this, [this, index] { remoteLoadSucceeded(index); });
        connect(load.get(), &Task::failed, this,
                [this, index](const QString& reason) { remoteLoadFailed(index, reason); });
        connect(load.get(), &Task::aborted, this, [this, index] { remoteLoadFailed(index, tr("Aborted")); });
        m_loadStatuses.append({component.get(), false, false, load});
    }
    m_pendingLoads = started;
    m_progressTotal = static_cast<qint64>(started);
    switch (outcome) {
        case LoadOutcome::Failed:
            emitFailed(failedLoadsText(failed, m_netmode));
            break;
        // The run now rests until the reports arrive; checkIfAllFinished continues it.
        case LoadOutcome::Waiting:
            setDetails(tr("Downloading metadata for %1 components").arg(started));
            break;
        case LoadOutcome::Loaded:
            // Nothing had to be waited for, so the resolution follows directly. At launch and
            // offline it must not add components or change versions.
            resolveLoaded(m_mode == Mode::Launch || m_netmode == Net::Mode::Offline);
            break;
    }
}

// Gives the slot of a load's first report and counts it, or null when the report is to be ignored.
// The pointer leads into m_loadStatuses, so callers finish with it before checkIfAllFinished
// clears the list.
ComponentUpdateTask::RemoteLoadStatus* ComponentUpdateTask::acceptReport(size_t index)
{
    // The task ended (failed, or an earlier load failed the pass): late reports change nothing. A list that
    // died while a load that could not be stopped ran ends the run here.
    if (!stillRunsAfterWait())
        return nullptr;
    if (index >= static_cast<size_t>(m_loadStatuses.size())) {
        qCWarning(instanceProfileResolveC) << "Got task index outside of results" << index;
        return nullptr;
    }
    RemoteLoadStatus& status = m_loadStatuses[index];
    // Done before counting, so that a task which signals twice cannot lower the count twice; the
    // finished flag guards against the same.
    disconnect(status.task.get(), nullptr, this, nullptr);
    if (status.finished) {
        qCWarning(instanceProfileResolveC) << "Got multiple results from remote load task" << index;
        return nullptr;
    }
    status.finished = true;
    --m_pendingLoads;
    return &status;
}

void ComponentUpdateTask::remoteLoadSucceeded(size_t index)
{
    RemoteLoadStatus* status = acceptReport(index);
    if (!status)
        return;
    Component* component = status->component;
    // An offline load without a local copy ends well but binds nothing.
    if (component && !isUsable(component->m_metaVersion, m_netmode)) {
        // succeeded stays false, which puts the component into the failure text although its task
        // ended well.
        qCDebug(instanceProfileResolveC) << "Remote task" << index << "failed:"
                                         << "no version data";
        m_allLoadsSucceeded = false;
        checkIfAllFinished();
        return;
    }
    qCDebug(instanceProfileResolveC) << "Remote task" << index << "succeeded";
    status->succeeded = true;
    if (component) {
        // Binding and cache come before checkIfAllFinished, because the resolution it may start
        // reads the cached requirements.
        component->m_loaded = true;
        component->updateCachedData();
    }
    checkIfAllFinished();
}

void ComponentUpdateTask::remoteLoadFailed(size_t index, const QString& message)
{
    RemoteLoadStatus* status = acceptReport(index);
    if (!status)
        return;
    // The reason goes to the log only; the text shown to the user names the component and its
    // version.
    qCDebug(instanceProfileResolveC) << "Remote task" << index << "failed:" << message;
    m_allLoadsSucceeded = false;
    checkIfAllFinished();
}

void ComponentUpdateTask::checkIfAllFinished()
{
    // Each accepted report moves the progress by one. With three loads, the first two return below
    // and the third ends the pass.
    setProgress(m_progress + 1, m_progressTotal);
    if (m_pendingLoads != 0)
        return;
    const bool offline = m_netmode == Net::Mode::Offline;
    if (m_allLoadsSucceeded) {
        // Cleared before going on, because the resolution may start another pass that fills the
        // list from index 0 again.
        m_loadStatuses.clear();
        resolveLoaded(m_mode == Mode::Launch || offline);
        return;
    }
    // Collected before the statuses are cleared, and only once all loads have reported, so one
    // message names each component that failed.
    QList<const Component*> failed;
    for (const auto& status : std::as_const(m_loadStatuses)) {
        if (!status.succeeded && status.component)
            failed.append(status.component);
    }
    m_loadStatuses.clear();
    emitFailed(failedLoadsText(failed, m_netmode));
}

void ComponentUpdateTask::resolveLoaded(bool checkOnly)
{
    m_checkOnly = checkOnly;
    startSweep();
}

namespace {
// False when two components require different exact versions of one uid.
bool gatherRequirements(const QList<shared_qobject_ptr<Component>>& components, RequireExSet& merged)
{
    merged.clear();
    // The walk goes on after a conflict, so the log shows the others too.
    bool succeeded = true;
    for (size_t row = 0; row < static_cast<size_t>(components.size()); ++row) {
        for (const Meta::Require& required : components.at(row)->m_cachedRequires) {
            auto found = merged.find(required.uid);
            if (found == merged.end()) {
                RequireEx entry;
                // Copies only the Require part; the row is set separately.
                static_cast<Meta::Require&>(entry) = required;
                entry.firstRequirerIndex = row;
                merged.emplace(required.uid, entry);
                continue;
            }
            RequireEx& entry = found->second;
            // An exact version conflicts only with a different exact one. If row 1 merely suggests
            // 3.1.2 and row 3 demands 3.2.1, the merged entry demands 3.2.1, still suggests 3.1.2
            // and keeps row 1.
            if (!required.equals.isEmpty() && !entry.equals.isEmpty() && required.equals != entry.equals) {
                qCCritical(instanceProfileResolveC) << "Conflicting requirements:" << required.uid
                                                    << "versions:" << required.equals << ";" << entry.equals;
                succeeded = false;
                continue;
            }
            if (!required.equals.isEmpty())
                entry.equals = required.equals;
            // The highest suggestion wins, compared as versions and not as text: 0.9 followed by
            // 0.10 gives 0.10.
            if (!required.suggests.isEmpty() &&
                (entry.suggests.isEmpty() || !(Version(required.suggests) < Version(entry.suggests))))
                entry.suggests = required.suggests;
            entry.firstRequirerIndex = std::min(entry.firstRequirerIndex, row);
        }
    }
    return succeeded;
}
}  // namespace

// Works in three steps: drop dependencies no longer needed, judge each merged requirement against
// the list, then apply the additions and changes. The judging finishes before anything is added or
// changed, so a conflict leaves those steps undone.
void ComponentUpdateTask::resolveDependencies(bool checkOnly)
{
    qCDebug(instanceProfileResolveC) << "Resolving dependencies";
    const auto& components = list().components();

    RequireExSet requirements;
    // Repeated because a removed component takes its requirements with it. If A is obsolete and
    // alone requires B, the first round removes A and the second finds B.
    while (true) {
        if (!gatherRequirements(components, requirements)) {
            finalizeComponents();
            emitFailed(tr("Conflicting requirements detected during dependency checking!"));
            return;
        }
        // The uids are gathered first, since removing during the walk would change the list being
        // walked.
        QStringList obsolete;
        for (const auto& component : std::as_const(components)) {
            // All three must hold: a component the user chose, or one not marked volatile, stays
            // even when nothing requires it.
            if (component->m_dependencyOnly && component->m_cachedVolatile && !requirements.contains(component->m_uid))
                obsolete.append(component->m_uid);
        }
        if (obsolete.isEmpty())
            break;
        qCDebug(instanceProfileResolveC) << "Removing obsolete components...";
        bool removedAny = false;
        for (const QString& uid : std::as_const(obsolete)) {
            qCDebug(instanceProfileResolveC) << "Removing" << uid;
            // remove() stands on the left so that it runs for each uid, even after an earlier one
            // was removed.
            removedAny = list().remove(uid) || removedAny;
        }
        // A component the list refuses to remove would be found again in every round.
        if (!removedAny)
            break;
    }

    // The pointers lead into requirements, which is not altered after the loop above, so they hold
    // until the function returns.
    QList<const RequireEx*> toAdd;
    QList<const RequireEx*> toChange;
    bool failed = false;
    for (const auto& [uid, required] : requirements) {
        const auto present = list().getComponent(uid);
        const QString requirement = required.equals.isEmpty() ? QString("Req: %1").arg(uid)
                                                              : QString("Req: %1 == %2").arg(uid, required.equals);
        QString verdict;
        if (!present) {
            verdict = QString("Is missing and should be added at %1").arg(required.firstRequirerIndex);
            toAdd.append(&required);
        } else if (required.equals.isEmpty() || present->getVersion() == required.equals) {
            verdict = "Is met.";
        } else if (present->isCustom() || !present->m_dependencyOnly) {
            verdict = "already has different version that cannot be changed.";
            failed = true;
        } else {
            verdict = "already has different version that can be changed.";
            toChange.append(&required);
        }
        qCDebug(instanceProfileResolveC).noquote() << requirement << verdict;
    }
    if (failed) {
        // Problems are attached before the failure is emitted, so receivers of that signal find
        // them on the components.
        finalizeComponents();
        emitFailed(tr("Instance has conflicting dependencies."));
        return;
    }
    // Nothing is added or changed from here on; an open requirement turns into a failure.
    if (checkOnly) {
        finalizeComponents();
        if (!toAdd.isEmpty() || !toChange.isEmpty())
            emitFailed(tr("Instance has unresolved dependencies while loading/checking for launch."));
        else
            emitSucceeded();
        return;
    }

    for (const RequireEx* required : std::as_const(toAdd)) {
        QString version = required->equals;
        if (!version.isEmpty()) {
            qCDebug(instanceProfileResolveC)
                << "Adding" << required->uid << "version" << version << "at position" << required->firstRequirerIndex;
        } else {
            qCDebug(instanceProfileResolveC)
                << "Adding" << required->uid << "at position" << required->firstRequirerIndex;
            // The suggestion comes before the built-in default. For org.lwjgl3 without either
            // version in the requirement, 3.1.2 is used; for an unknown uid the version stays
            // empty.
            version = required->suggests.isEmpty() ? defaultVersionFor(required->uid, components) : required->suggests;
        }
        auto component = makeShared<Component>(m_profile.data(), required->uid);
        component->m_version = version;
        // Lets later passes change the version, or remove the component once nothing requires it
        // and it is volatile.
        component->m_dependencyOnly = true;
        // Earlier insertions can only push the requirer down, so the stored row still lies ahead
        // of it. A requirer in row 2 moves to 3 after an insertion at 0, and its dependency goes
        // in at 2.
        list().insertComponent(required->firstRequirerIndex, component);
    }
    for (const RequireEx* required : std::as_const(toChange)) {
        qCDebug(instanceProfileResolveC) << "Setting version of" << required->uid << "to" << required->equals;
        // If the index has no loaded entry for the new version, setVersion leaves the component
        // unbound and the next pass loads it.
        list().getComponent(required->uid)->setVersion(required->equals);
    }
    // The new versions may have requirements of their own, so everything is loaded and judged
    // again. The result of the run then comes from a later pass, the first one that finds nothing
    // to do or fails.
    if (!toAdd.isEmpty() || !toChange.isEmpty()) {
        loadComponents();
        return;
    }
    finalizeComponents();
    emitSucceeded();
}

void ComponentUpdateTask::finalizeComponents()
{
    // Only adds problems and changes no row. Since loadComponent cleared the old ones, this runs
    // once at the end of a resolution.
    for (const auto& component : list().components()) {
        for (const Meta::Require& required : component->m_cachedRequires) {
            const auto dependency = list().getComponent(required.uid);
            if (!dependency) {
                component->addComponentProblem(
                    ProblemSeverity::Error, tr("%1 is missing requirement %2 %3")
                                                .arg(component->getName(), required.uid,
                                                     required.equals.isEmpty() ? required.suggests : required.equals));
                continue;
            }
            // A dependency listed earlier has its own findings attached by now, so trouble passes
            // on to the components that require it. The severity taken over is the dependency's
            // highest.
            if (!dependency->getProblems().isEmpty()) {
                component->addComponentProblem(
                    dependency->getProblemSeverity(),
                    tr("%1, a dependency of this component, has reported issues").arg(dependency->getName()));
            }
            // A wrong exact version is an error and hides the suggestion. With no exact version,
            // or a matching one, a different suggestion gives only a warning: 3.2.1 present where
            // 3.1.2 is suggested.
            if (!required.equals.isEmpty() && dependency->getVersion() != required.equals) {
                component->addComponentProblem(ProblemSeverity::Error,
                                               tr("%1, a dependency of this component, is not the required version %2")
                                                   .arg(dependency->getName(), required.equals));
            } else if (!required.suggests.isEmpty() && dependency->getVersion() != required.suggests) {
                component->addComponentProblem(ProblemSeverity::Warning,
                                               tr("%1, a dependency of this component, is not the suggested version %2")
                                                   .arg(dependency->getName(), required.suggests));
            }
        }
        // With two conflicting loaders listed, each gets a warning that names the other. A loader
        // patched locally is not held against the other one.
        for (const QString& uid : component->knownConflictingComponents()) {
            const auto other = list().getComponent(uid);
            if (other && !other->isCustom()) {
                component->addComponentProblem(
                    ProblemSeverity::Warning,
                    tr("%1 and %2 are known to not work together. It is recommended to remove one of them.")
                        .arg(component->getName(), other->getName()));
            }
        }
    }
}
