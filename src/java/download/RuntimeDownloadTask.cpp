#include "RuntimeDownloadTask.h"

#include <QFileInfo>

#include "net/ChecksumValidator.h"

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
    if (const QString error = m_staging.prepare(); !error.isEmpty()) {
        emitFailed(error);
        return;
    }
    startDownload();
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

void RuntimeDownloadTask::install()
{
    if (const QString error = m_staging.commit(); !error.isEmpty()) {
        emitFailed(error);
        return;
    }
    m_staging.whenRemoved(this, [this] { emitSucceeded(); });
}

Net::Validator* RuntimeDownloadTask::makeChecksumValidator() const
{
    const auto algorithm = m_checksumType == "sha256" ? QCryptographicHash::Sha256 : QCryptographicHash::Sha1;
    return new Net::ChecksumValidator(algorithm, m_checksumHash);
}

bool RuntimeDownloadTask::abort()
{
    // The inner task's abort ends this task.
    if (const std::optional<bool> stopped = m_innerTask.abortAndAwaitEnd())
        return *stopped;
    return Task::abort();
}

// Told once the download's folder is gone, so nothing of it is left when the caller looks.
void RuntimeDownloadTask::emitFailed(QString reason)
{
    m_staging.discard();
    m_staging.whenRemoved(this, [this, reason] { Task::emitFailed(reason); });
}

void RuntimeDownloadTask::emitAborted()
{
    m_staging.discard();
    m_staging.whenRemoved(this, [this] { Task::emitAborted(); });
}
}  // namespace Java
