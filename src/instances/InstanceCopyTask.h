#pragma once

#include <QString>

#include "filesystem/FileCopy.h"
#include "instances/InstanceCopyPrefs.h"
#include "instances/InstanceTask.h"
#include "tasks/PoolWork.h"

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

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    void copyFinished(const PoolOutcome<bool>& outcome);
    void writeAllowedSymlinks();

    BaseInstance* m_origInstance;
    FS::PathMatcher m_pathFilter;
    bool m_keepPlaytime;
    bool m_useSymLinks;
    bool m_useHardLinks;
    bool m_copySavesSeparately;
    bool m_linkRecursively;
    bool m_useClone;

    // Taken from the source when the copy starts; the worker gets copies of these and of the choices above.
    QString m_sourceId;
    QString m_sourceRoot;
    QString m_sourceGameRoot;

    // Stops a worker that is still running and waits for it: it writes into the staging folder. Abort stops
    // it too: it skips everything still to come.
    PoolWork m_work{this};
};
