#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "instances/InstanceName.h"
#include "tasks/Task.h"

class SettingsObject;

// Base of every task that produces an instance. It builds the instance inside the staging folder it is
// given and never writes into the instances folder; the staging wrapper commits the result. The task is
// itself the name of the instance it produces.
class InstanceTask : public Task, public InstanceName
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstanceTask)
public:
    InstanceTask();
    ~InstanceTask() override;

    void setName(const InstanceName& name) { InstanceName::setName(name); }

    SettingsObject* globalSettings() const { return m_globalSettings; }
    void setGlobalSettings(SettingsObject* settings) { m_globalSettings = settings; }
    QString iconKey() const { return m_iconKey; }
    void setIconKey(const QString& key) { m_iconKey = key; }
    QString group() const { return m_group; }
    void setGroup(const QString& group) { m_group = group; }
    QString stagingPath() const { return m_stagingPath; }
    void setStagingPath(const QString& path) { m_stagingPath = path; }
    // Where an update keeps its record and the files it sets aside until it is final, outside the staging area.
    QString asidePath() const { return m_asidePath; }
    void setAsidePath(const QString& path) { m_asidePath = path; }
    bool shouldConfirmUpdate() const { return m_confirmUpdate; }
    void setConfirmUpdate(bool confirm) { m_confirmUpdate = confirm; }
    bool shouldOverride() const { return m_overrideExisting; }
    QString originalInstanceID() const { return m_overrideInstanceId; }
    // Called by the staging wrapper once the staged folder is committed or given up, before the wrapper ends;
    // `then` runs once whatever the task left outside the staging folder is settled, with the words that say
    // where files that could not go back are kept (empty when none).
    virtual void afterCommit(bool, std::function<void(const QString& kept)> then) { then({}); }
    // Staged files written without a sync of their own: the commit puts their data on disk before they take
    // their places. Some may be gone by then. A task that runs another in its staging folder names that one's too.
    virtual QStringList unsyncedStagedFiles() const { return m_unsyncedStaged; }
    // The old version's files, by absolute path, that an update takes out of the instance: the commit records them
    // with its own moves and removes them once it is final.
    virtual QStringList oldFilesToTakeOut() const { return {}; }
    // An update's commit puts the staged files on disk in one wait, beside its record: from here on the launcher's
    // own writes into the staging folder land without a wait of their own, for the commit to take.
    void setOverride(bool override, const QString& instanceId = {});
    // For the commit: the task's writes that landed unsynced in its staging folder join its unsynced staged files.
    void takeUnsyncedWrites();

protected:
    void noteUnsyncedStagedFiles(const QStringList& paths) { m_unsyncedStaged << paths; }

    SettingsObject* m_globalSettings = nullptr;
    QString m_iconKey;
    QString m_group;
    QString m_stagingPath;
    QString m_asidePath;
    bool m_overrideExisting = false;
    bool m_confirmUpdate = true;
    QString m_overrideInstanceId;
    QStringList m_unsyncedStaged;
};
