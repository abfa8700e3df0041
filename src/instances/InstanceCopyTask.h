#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QString>
#include <atomic>

#include "filesystem/FileCopy.h"
#include "instances/InstanceCopyPrefs.h"
#include "instances/InstanceTask.h"

class BaseInstance;

// Fills a staging folder from an existing instance, by copying, cloning or linking its files on the global
// thread pool, then gives the new instance its own name, icon, uuid and settings.
class InstanceCopyTask final : public InstanceTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstanceCopyTask)
public:
    // `source` is only read and must outlive the task.
    InstanceCopyTask(BaseInstance* source, const InstanceCopyPrefs& prefs);
    // Stops a worker that is still running and waits for it: it writes into the staging folder.
    ~InstanceCopyTask() override;

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private Q_SLOTS:
    void copyFinished();
    void copyAborted();

private:
    bool copyInstanceFolder();
    bool cloneFolder(const FS::PathMatcher& filter);
    bool linkFolder(const FS::PathMatcher& filter);
    bool copyFolder(const FS::PathMatcher& filter);
    bool copySettingsFile();
    QString newGameRoot() const;
    void writeAllowedSymlinks();
    void advanceProgress();

    BaseInstance* m_origInstance;
    QFuture<bool> m_copyFuture;
    QFutureWatcher<bool> m_copyFutureWatcher;
    FS::PathMatcher m_pathFilter;
    bool m_keepPlaytime;
    bool m_useSymLinks;
    bool m_useHardLinks;
    bool m_copySavesSeparately;
    bool m_linkRecursively;
    bool m_useClone;

    // Taken from the source when the copy starts, so the worker never touches the instance object.
    QString m_sourceId;
    QString m_sourceRoot;
    QString m_sourceGameRoot;

    // Set by abort: the worker skips everything still to come and the task ends once it has stopped.
    std::atomic_bool m_cancelRequested = false;
    bool m_abortRequested = false;
};
