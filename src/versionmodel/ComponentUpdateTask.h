#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

#include "net/Mode.h"
#include "tasks/ChildSlot.h"
#include "tasks/PoolWork.h"
#include "tasks/Task.h"
#include "util/SharedQObjectPtr.h"
#include "versionmodel/MetadataCopies.h"
#include "versionmodel/UpdateAction.h"

class Component;
class ComponentListEdit;
class PackProfile;
class VersionFile;
namespace Meta {
class Index;
}  // namespace Meta

// Brings a component list into a consistent, loaded state: binds every component to a local patch file or
// a metadata version (loading what is missing), merges the requirements of their version data, adds or
// adjusts dependency-only components in resolution mode, and attaches the problems that remain.
class ComponentUpdateTask : public Task
{
    Q_OBJECT
public:
    // Launch only checks; Resolution may add, remove and change components.
    enum class Mode { Launch = 0, Resolution = 1 };

    ComponentUpdateTask(Mode mode,
                        Net::Mode netmode,
                        PackProfile* list,
                        MetadataCopies copies = MetadataCopies::AfterIndexAnswer);
    ~ComponentUpdateTask() override;

    Net::Mode netMode() const { return m_netmode; }
    // Before the start: the run begins by reading the list's pack file again (PackProfile::load), and a read
    // that fails ends it with the read's reason.
    void readListFirst() { m_readListFirst = true; }
    // Whether the list this run works on is in place: read, or never to be read by it.
    bool hasReadList() const { return !m_readListFirst || m_listRead; }

Q_SIGNALS:
    // The list was read and the run goes on with it.
    void listRead();

public:
    bool canAbort() const override;

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    enum class LoadOutcome { Loaded = 0, Waiting = 1, Failed = 2 };
    struct RemoteLoadStatus
    {
        // The component itself, not its row: the list may be edited while a load waits.
        QPointer<Component> component;
        bool finished = false;
        bool succeeded = false;
        Task::Ptr task;
    };
    using ComponentPtr = shared_qobject_ptr<Component>;

    void readPatchesThenLoad();
    void loadComponents();
    LoadOutcome loadComponent(Component* component, Task::Ptr& startedLoad);
    void remoteLoadSucceeded(size_t index);
    void remoteLoadFailed(size_t index, const QString& message);
    // The status of report index, or null when the report must be ignored.
    RemoteLoadStatus* acceptReport(size_t index);
    void checkIfAllFinished();
    // Every component bound: carry out the pending update actions, then resolve.
    void resolveLoaded(bool checkOnly);

    // The update actions run in sweeps over the list; an action that needs metadata starts its load and the
    // sweep goes on once the load ended.
    void startSweep();
    void continueSweep();
    void runUpdateAction(const ComponentPtr& component);
    // Ends the running action of the sweep: clears it and removes what the sweep collected so far.
    void endUpdateAction(const ComponentPtr& component);
    void pickLatestCompatible(const ComponentPtr& component, const UpdateActionLatestRecommendedCompatible& latest);
    // After the user changed an important component's version: gives its dependents and dependencies the
    // actions that make them follow, once the old version's metadata is loaded.
    void importantVersionChanged(const ComponentPtr& component, const QString& oldVersion);
    void linkToImportantChange(const ComponentPtr& component, const QString& oldVersion);
    // Binds the component's metadata version, loading it first when needed, then runs next.
    void bindMetaThen(const ComponentPtr& component, std::function<void()> next);
    // Starts a load that the running action needs and runs next once it ended, whatever its outcome,
    // unless the run ended meanwhile.
    void afterLoad(const Task::Ptr& load, std::function<void()> next);
    // After a wait: false when the run ended meanwhile or the list it works on is gone (which ends it).
    bool stillRunsAfterWait();
    // The components that require uid, then those of its own requirements that are listed.
    QList<ComponentPtr> collectTreeLinked(const QString& uid);
    void resolveDependencies(bool checkOnly);
    void finalizeComponents();
    QString logPrefix() const;
    // The only part of the list the resolution uses; valid while m_profile is.
    ComponentListEdit& list() const;

    // The list dies with its instance; it aborts this task then, and loads that report later find it gone.
    QPointer<PackProfile> m_profile;
    // The list's package index, which outlives both.
    Meta::Index* const m_index;
    QList<RemoteLoadStatus> m_loadStatuses;
    bool m_allLoadsSucceeded = true;
    size_t m_pendingLoads = 0;

    // The load the running update action waits for.
    Task::ChildSlot m_actionLoad{this};
    // The sweep: the list as it started, the next component to visit, the uids to remove.
    QList<ComponentPtr> m_sweep;
    qsizetype m_sweepNext = 0;
    QStringList m_toRemove;
    bool m_repeatSweep = false;
    bool m_checkOnly = false;
    // Set while an action runs inside continueSweep, and whether it ended there.
    bool m_actionRunsInline = false;
    bool m_actionEndedInline = false;

    Mode m_mode;
    Net::Mode m_netmode;
    bool m_readListFirst = false;
    bool m_listRead = false;
    MetadataCopies m_copies;
    // The patch files read for this run, by file name.
    QHash<QString, std::shared_ptr<VersionFile>> m_readPatches;
    // Last: its end waits for the read.
    PoolWork m_patchRead{this};
};
