#pragma once

#include <functional>

#include "java/JavaListLoadTask.h"
#include "meta/BaseVersionList.h"

// The Java runtimes found on the machine, as every version chooser shows them. Loading probes all
// candidates that discovery finds; a managed-only list probes only the launcher's own runtimes.
class JavaInstallList final : public BaseVersionList
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JavaInstallList)
public:
    enum class LoadState { NotLoaded, Loading, Loaded };

    // `scanSettings` is asked anew at the start of every scan.
    JavaInstallList(QObject* parent, bool onlyManagedVersions, std::function<JavaScanSettings()> scanSettings);

    // Starts a scan unless one runs, and returns the running one: callers during a scan share it.
    Task::Ptr getLoadTask(bool forceReload = false) override;
    Task::Ptr getCurrentTask();
    void load();
    bool isLoaded() override { return m_loadState == LoadState::Loaded; }
    LoadState loadState() const { return m_loadState; }

    BaseVersion::Ptr at(int row) const override { return m_entries.at(row); }
    int count() const override { return m_entries.size(); }
    QVariant data(const QModelIndex& index, int role) const override;
    QList<int> providesRoles() const override;
    void sortVersions() override;

public Q_SLOTS:
    void updateListData(QList<BaseVersion::Ptr> versions) override;

private:
    void sortEntries();

    LoadState m_loadState = LoadState::NotLoaded;
    shared_qobject_ptr<JavaListLoadTask> m_loadTask;
    QList<BaseVersion::Ptr> m_entries;
    const bool m_managedOnly;
    const std::function<JavaScanSettings()> m_scanSettings;
};

// Whether `right` sorts after `left` in the Java order; both must be Java installations.
bool sortJavas(const BaseVersion::Ptr& left, const BaseVersion::Ptr& right);
