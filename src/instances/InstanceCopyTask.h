#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <stop_token>

#include "filesystem/FileCopy.h"
#include "filesystem/Links.h"
#include "instances/InstanceCopyPrefs.h"
#include "instances/InstanceTask.h"
#include "settings/INISettingsObject.h"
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

    // How a privileged link run starts the link helper; by default the helper program beside the launcher.
    void setLinkHelperRunner(FS::LinkHelperRunner runner);
    // Replaces the plain sync of copied files, so a test can see what reaches the disk before the task ends;
    // before start.
    void setCopiedFilesSync(FS::copy::CopiedFilesSync sync) { m_copiedFilesSync = std::move(sync); }

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    // The links the pool could not make go to the link helper; this thread serves its socket meanwhile.
    void runPrivilegedLinks(const QList<FS::LinkPair>& links);
    void privilegedLinksEnded(bool gotResults);
    void copyFinished(PoolEnd end, bool copied, const QString& error);
    void settingsRead(INISettingsObject::Read read);

    // The copy may start a while after it was asked for; a source that went by then is not read.
    QPointer<BaseInstance> m_origInstance;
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

    FS::LinkHelperRunner m_linkHelperRunner;
    FS::copy::CopiedFilesSync m_copiedFilesSync;
    // Set while the link helper runs.
    std::unique_ptr<FS::create_link> m_privilegedLink;
    bool m_privilegedStopRequested = false;
    // The pool work after a privileged run, given whether every link was made.
    std::function<bool(bool linked, const std::stop_token& stop, PoolReporter& report)> m_finishPrivilegedCopy;

    // Stops a worker that is still running and waits for it: it writes into the staging folder. Abort stops
    // it too: it skips everything still to come.
    PoolWork m_work{this};
};
