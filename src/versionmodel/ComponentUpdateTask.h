#pragma once

#include <QList>
#include <QPointer>
#include <memory>

#include "net/Mode.h"
#include "tasks/Task.h"
#include "util/SharedQObjectPtr.h"
#include "versionmodel/UpdateAction.h"

class Component;
class PackProfile;

// Brings a component list into a consistent, loaded state: binds every component to a local patch file or
// a metadata version (loading what is missing), merges the requirements of their version data, adds or
// adjusts dependency-only components in resolution mode, and attaches the problems that remain.
class ComponentUpdateTask : public Task
{
    Q_OBJECT
public:
    // Launch only checks; Resolution may add, remove and change components.
    enum class Mode { Launch = 0, Resolution = 1 };

    ComponentUpdateTask(Mode mode, Net::Mode netmode, PackProfile* list);
    ~ComponentUpdateTask() override;

    Net::Mode netMode() const { return m_netmode; }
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

    void loadComponents();
    LoadOutcome loadComponent(Component* component, Task::Ptr& startedLoad);
    void remoteLoadSucceeded(size_t index);
    void remoteLoadFailed(size_t index, const QString& message);
    // The status of report index, or null when the report must be ignored.
    RemoteLoadStatus* acceptReport(size_t index);
    void checkIfAllFinished();
    // Every component bound: carry out the pending update actions, then resolve.
    void resolveLoaded(bool checkOnly);
    // False when the task ended (or was deleted) while an action waited for metadata.
    bool performUpdateActions();
    bool performUpdateAction(Component& component, const UpdateAction& action, QStringList& toRemove, bool& repeat);
    // After the user changed an important component's version: the actions that make its dependents and
    // dependencies follow.
    // After a nested wait: false when the run ended meanwhile or must stop because it was aborted.
    bool stillRunsAfterWait();
    bool importantVersionChanged(Component& component, const QString& oldVersion, bool& repeat);
    // The components that require uid, then those of its own requirements that are listed.
    QList<shared_qobject_ptr<Component>> collectTreeLinked(const QString& uid);
    void resolveDependencies(bool checkOnly);
    void finalizeComponents();
    QString logPrefix() const;

    PackProfile* m_profile;
    QList<RemoteLoadStatus> m_loadStatuses;
    bool m_allLoadsSucceeded = true;
    size_t m_pendingLoads = 0;
    // Nested waits for metadata cannot be aborted from inside; the run stops after them.
    bool m_abortRequested = false;
    Mode m_mode;
    Net::Mode m_netmode;
};
