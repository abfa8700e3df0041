#include "RuntimeDownloadTask.h"

#include <QFileInfo>
#include <utility>

#include "net/ChecksumValidator.h"
#include "net/NetJob.h"

namespace Java {

RuntimeDownloadTask::RuntimeDownloadTask(const Net::Context& net,
                                         QUrl url,
                                         QString finalPath,
                                         QString checksumType,
                                         QString checksumHash)
    : m_net(net)
    , m_url(std::move(url))
    , m_finalPath(std::move(finalPath))
    , m_checksumType(std::move(checksumType))
    , m_checksumHash(std::move(checksumHash))
    , m_staging(m_finalPath)
{}

RuntimeDownloadTask::~RuntimeDownloadTask() = default;

void RuntimeDownloadTask::executeTask()
{
    setStatus(tr("Downloading Java"));
    const QString name = QFileInfo(m_finalPath).fileName();
    if (!isSafeRuntimeName(name)) {
        emitFailed(tr("Invalid Java runtime name: %1").arg(name));
        return;
    }
    // Nothing downloaded is ever run unverified.
    if (m_checksumType.isEmpty() || m_checksumHash.isEmpty()) {
        emitFailed(tr("The Java runtime %1 has no checksum to verify it").arg(name));
        return;
    }
    m_inStep = true;
    m_staging.prepare(this, [this](const RuntimeStepEnd& end) { stepEnded(end, [this] { startDownload(); }); });
}

void RuntimeDownloadTask::runInner(const Task::Ptr& task, std::function<void()> next)
{
    // The one before has ended: what it still sends is cut off.
    if (Task* before = m_innerTask.get())
        before->disconnect(this);
    m_innerTask.set(task, Task::ChildSlot::Forward::Nothing);
    Task* inner = task.get();
    connect(inner, &Task::failed, this, [this, inner](const QString& reason) { emitFailedAfter(inner, reason); });
    connect(inner, &Task::aborted, this, [this] { emitAborted(); });
    connect(inner, &Task::succeeded, this, [next = std::move(next)] { next(); });
    connect(inner, &Task::progress, this, &RuntimeDownloadTask::setProgress);
    connect(inner, &Task::stepProgress, this, &RuntimeDownloadTask::propagateStepProgress);
    connect(inner, &Task::status, this, &RuntimeDownloadTask::setStatus);
    connect(inner, &Task::details, this, &RuntimeDownloadTask::setDetails);
    inner->start();
}

void RuntimeDownloadTask::runStep(RuntimeStaging::Step step, std::function<void()> next)
{
    m_inStep = true;
    m_staging.run(this, std::move(step),
                  [this, next = std::move(next)](const RuntimeStepEnd& end) { stepEnded(end, next); });
}

void RuntimeDownloadTask::stepEnded(const RuntimeStepEnd& end, const std::function<void()>& next)
{
    m_inStep = false;
    if (!isRunning() || m_ending)
        return;
    // Asked to stop while the step ran: a commit that had begun keeps the new runtime, whole.
    if (end.stopped || m_abortAsked) {
        emitAborted();
        return;
    }
    if (!end.error.isEmpty()) {
        emitFailed(end.error);
        return;
    }
    next();
}

void RuntimeDownloadTask::install()
{
    setStatus(tr("Installing Java"));
    m_inStep = true;
    m_staging.commit(this, [this](const RuntimeStepEnd& end) { stepEnded(end, [this] { emitSucceeded(); }); });
}

Net::Validator* RuntimeDownloadTask::makeChecksumValidator() const
{
    const auto algorithm = m_checksumType == "sha256" ? QCryptographicHash::Sha256 : QCryptographicHash::Sha1;
    return new Net::ChecksumValidator(algorithm, m_checksumHash);
}

bool RuntimeDownloadTask::abort()
{
    if (!isRunning())
        return Task::abort();
    if (m_ending)
        return true;
    // The inner task's abort ends this task.
    if (m_innerTask.running()) {
        const bool stopped = *m_innerTask.abortAndAwaitEnd();
        if (stopped)
            m_staging.stop();
        return stopped;
    }
    m_staging.stop();
    // The step's end ends this task, once what it did on disk is known.
    if (m_inStep) {
        m_abortAsked = true;
        return true;
    }
    emitAborted();
    return true;
}

// Told once the download's folder is gone, so nothing of it is left when the caller looks.
void RuntimeDownloadTask::emitFailed(QString reason)
{
    if (!isRunning()) {
        Task::emitFailed(reason);
        return;
    }
    if (std::exchange(m_ending, true))
        return;
    m_staging.stop();
    afterInnerWrites([this, reason] {
        m_staging.discard();
        m_staging.whenDone(this, [this, reason] { Task::emitFailed(reason); });
    });
}

void RuntimeDownloadTask::emitAborted()
{
    if (!isRunning()) {
        Task::emitAborted();
        return;
    }
    if (std::exchange(m_ending, true))
        return;
    m_staging.stop();
    afterInnerWrites([this] {
        m_staging.discard();
        m_staging.whenDone(this, [this] { Task::emitAborted(); });
    });
}

void RuntimeDownloadTask::afterInnerWrites(std::function<void()> then)
{
    // An aborted file job's batches may still write into the staging folder, and would make it again.
    auto* job = qobject_cast<NetJob*>(m_innerTask.get());
    if (!job || !job->isCommitting()) {
        then();
        return;
    }
    connect(job, &NetJob::commitsDrained, this, std::move(then), Qt::SingleShotConnection);
}
}  // namespace Java
