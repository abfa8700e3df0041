#pragma once

#include <QUrl>
#include <functional>
#include <memory>

#include "java/download/RuntimeStaging.h"
#include "tasks/ChildSlot.h"
#include "tasks/Task.h"

namespace Net {
class Context;
class Validator;
}  // namespace Net

namespace Java {
// What both forms of a managed runtime download share: the checks before anything is fetched, a staging
// folder beside the target, the one inner task that currently runs, and the final move into place. Its disk
// work runs on the runtimes' queue (runtimeChanges()); an abort while a step runs ends the task as aborted
// once the step has, with nothing of the download left. A task runs once.
class RuntimeDownloadTask : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RuntimeDownloadTask)
public:
    // `checksumType` "sha256" selects SHA-256, any other text SHA-1; a runtime without a checksum is refused.
    // The network context (not owned) must outlive the task.
    RuntimeDownloadTask(const Net::Context& net,
                        QUrl url,
                        QString finalPath,
                        QString checksumType,
                        QString checksumHash);
    ~RuntimeDownloadTask() override;

    bool canAbort() const override { return true; }

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() final;
    // Starts fetching into stagingPath().
    virtual void startDownload() = 0;

    // Makes `task` the inner task and starts it; its failure and abort end this task, its success runs `next`.
    void runInner(const Task::Ptr& task, std::function<void()> next);
    // Runs `step` on the runtimes' queue; its failure ends this task, as does an abort asked meanwhile, else
    // `next` runs here.
    void runStep(RuntimeStaging::Step step, std::function<void()> next);
    // Moves the finished runtime into place and ends this task.
    void install();
    Net::Validator* makeChecksumValidator() const;
    QString stagingPath() const { return m_staging.path(); }

    void emitFailed(QString reason = "") override;
    void emitAborted() override;

    const Net::Context& m_net;
    const QUrl m_url;
    const QString m_finalPath;
    const QString m_checksumType;
    const QString m_checksumHash;

private:
    void stepEnded(const RuntimeStepEnd& end, const std::function<void()>& next);
    // Runs `then` once the inner job's files are in place or gone.
    void afterInnerWrites(std::function<void()> then);

    RuntimeStaging m_staging;
    // A step is on the runtimes' queue: its end ends an abort.
    bool m_inStep = false;
    bool m_abortAsked = false;
    // The end is told once the staging folder is gone.
    bool m_ending = false;
    // Stopped before the staging folder is let go: it writes there.
    Task::ChildSlot m_innerTask{this};
};
}  // namespace Java
