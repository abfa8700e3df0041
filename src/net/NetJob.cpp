#include "NetJob.h"

#include <QMetaObject>

#include "net/NetContext.h"
#include "net/RetryPrompt.h"

namespace {
constexpr int g_defaultDownloadLimit = 6;
constexpr int g_automaticRetryPasses = 2;
}  // namespace

NetJob::NetJob(const QString& name, const Net::Context& context, int limit)
    : NetJob(name, context, context.network(), limit)
{}

NetJob::NetJob(const QString& name, const Net::Context& context, QNetworkAccessManager* network, int limit)
    : ConcurrentTask(name, g_defaultDownloadLimit), m_context(context), m_network(network)
{
    if (limit < 0)
        limit = context.numberOfConcurrentDownloads();
    if (limit > 0)
        m_limit = limit;
    connect(&m_commits, &Net::CommitQueue::batchLanded, this, &NetJob::commitsLanded);
}

NetJob::~NetJob() = default;

void NetJob::leaveSyncToCommit()
{
    Net::CommitQueue::Disk disk = m_commits.disk();
    disk.putOnDisk = [](const std::vector<StagedFile*>& files) { return std::vector<bool>(files.size(), true); };
    m_commits.setDisk(std::move(disk));
}

bool NetJob::addNetAction(const Net::NetRequest::Ptr& action)
{
    action->setContext(m_context);
    action->setNetwork(m_network);
    action->setCommitQueue(&m_commits);
    Net::NetRequest* request = action.get();
    connect(request, &Net::NetRequest::transferEnded, &m_requestWatch, [this, request] { transferEnded(request); });
    // Before the job's own handler, which may start the next request.
    connect(request, &Task::finished, &m_requestWatch, [this, request] { m_finishing.remove(request); });
    addTask(action);
    return true;
}

bool NetJob::hasRoomForTransfer() const
{
    // Those still finishing are bounded too, so a slow finish cannot pile up requests.
    return m_doing.size() - m_finishing.size() < m_limit && m_finishing.size() <= m_limit;
}

void NetJob::transferEnded(Net::NetRequest* request)
{
    m_finishing.insert(request);
    // The next transfer starts at once, so the network is never idle while a file is checked and handed on.
    if (!isRunning() || m_queue.isEmpty() || m_commits.isFull() || !hasRoomForTransfer())
        return;
    const Task::Ptr next = m_queue.takeFirst();
    if (auto* nextRequest = qobject_cast<Net::NetRequest*>(next.get()))
        nextRequest->reportAfter(request);
    startSubTask(next);
}

int NetJob::size() const
{
    return totalSize();
}

bool NetJob::canAbort() const
{
    for (const Task::Ptr& task : m_queue)
        if (!task->canAbort())
            return false;
    for (const Task::Ptr& task : m_doing)
        if (!task->canAbort())
            return false;
    return true;
}

QList<Net::NetRequest*> NetJob::getFailedActions() const
{
    QList<Net::NetRequest*> failed;
    for (const Task::Ptr& task : m_failed)
        if (auto* request = qobject_cast<Net::NetRequest*>(task.get()))
            failed.append(request);
    return failed;
}

QList<QString> NetJob::getFailedFiles() const
{
    QList<QString> files;
    for (const Net::NetRequest* request : getFailedActions())
        files.append(request->url().toString(QUrl::RemoveUserInfo));
    return files;
}

bool NetJob::isOnline() const
{
    for (const Net::NetRequest* request : getFailedActions()) {
        const QNetworkReply::NetworkError error = request->error();
        if (error != QNetworkReply::HostNotFoundError && error != QNetworkReply::NetworkSessionFailedError)
            return true;
    }
    return false;
}

void NetJob::executeTask()
{
    m_abortLanding = false;
    m_commits.startOver();
    m_finishing.clear();
    ConcurrentTask::executeTask();
}

void NetJob::executeNextSubTask()
{
    if (m_abortLanding)
        return;
    if (isRunning() && m_queue.isEmpty() && m_doing.isEmpty() && !m_failed.isEmpty() &&
        m_try <= g_automaticRetryPasses) {
        ++m_try;
        const QList<Task*> failed = m_failed.keys();
        int requeued = 0;
        for (Task* key : failed) {
            const auto* request = qobject_cast<Net::NetRequest*>(key);
            if (request && request->replyStatusCode() == 404)
                continue;
            m_queue.append(m_failed.take(key));
            m_done.remove(key);
            ++requeued;
        }
        // The pass runs with the job's limit, like the first one; this call starts one request.
        for (int i = 1; i < qMin(requeued, m_limit); ++i)
            QMetaObject::invokeMethod(this, &NetJob::executeNextSubTask, Qt::QueuedConnection);
    }
    if (isRunning() && m_queue.isEmpty() && m_doing.isEmpty()) {
        // The end waits for the last batch, which calls back when it lands.
        if (m_commits.isBusy()) {
            m_commits.commitRest();
            return;
        }
        if (!m_commits.failures().isEmpty()) {
            QStringList reasons = m_commits.failures();
            for (const Task::Ptr& task : std::as_const(m_failed))
                if (!task->failReason().isEmpty())
                    reasons.append(task->failReason());
            Task::emitFailed(reasons.join("\n"));
            return;
        }
    }
    // Resumed when a batch lands.
    if (isRunning() && !m_queue.isEmpty() && m_commits.isFull())
        return;
    // A slot held by a request that is only finishing is free for the next transfer.
    if (isRunning() && !m_queue.isEmpty() && m_doing.size() >= m_limit) {
        if (hasRoomForTransfer())
            startSubTask(m_queue.takeFirst());
        return;
    }
    ConcurrentTask::executeNextSubTask();
}

void NetJob::commitsLanded()
{
    emit filesCommitted(m_commits.committedCount());
    if (!m_commits.isBusy())
        emit commitsDrained();
    if (!isRunning())
        return;
    if (m_abortLanding) {
        if (!m_commits.isBusy()) {
            m_abortLanding = false;
            Task::emitAborted();
        }
        return;
    }
    for (int i = int(m_doing.size()); i < qMax(m_limit, 1); ++i)
        QMetaObject::invokeMethod(this, &NetJob::executeNextSubTask, Qt::QueuedConnection);
}

void NetJob::emitFailed(QString reason)
{
    if (m_abortLanding)
        return;
    Net::RetryPrompt* prompt = m_context.retryPrompt();
    if (!isRunning() || !prompt || !m_askRetry || m_manualTry >= m_context.numberOfManualRetries() || !isOnline()) {
        Task::emitFailed(reason);
        return;
    }
    ++m_manualTry;
    Net::RetryQuestion question;
    question.jobName = objectName();
    question.attempts = m_try;
    question.requests = int(m_done.size());
    // What happened in the player's words beside each address; Qt's own text is in the log.
    for (const Net::NetRequest* request : getFailedActions())
        question.failed.append({request->url(), request->failReason()});
    // The job stays running while the user thinks; an abort meanwhile wins over the answer.
    prompt->ask(question, this, [this, reason](bool retry) {
        if (!isRunning() || m_abortLanding)
            return;
        if (retry) {
            m_try = 0;
            executeNextSubTask();
        } else {
            setFailureAnswered(true);
            Task::emitFailed(reason);
        }
    });
}

bool NetJob::abort()
{
    // Requests that never ran count as failed, so the job's failed list names them.
    if (!isRunning())
        return true;
    m_commits.discard();
    for (const Task::Ptr& task : std::as_const(m_queue)) {
        m_failed.insert(task.get(), task);
        m_done.insert(task.get(), task);
    }
    return ConcurrentTask::abort();
}

void NetJob::emitAborted()
{
    // A batch or a dropped file still on the pool would write into, or make again, a folder that the owner
    // removes once the job has ended.
    if (m_commits.isBusy()) {
        m_abortLanding = true;
        return;
    }
    Task::emitAborted();
}

void NetJob::updateState()
{
    const int total = totalSize();
    emit progress(m_done.size(), total);
    setStatus(tr("Executing %1 task(s) (%2 out of %3 are done)")
                  .arg(QString::number(m_doing.size()), QString::number(m_done.size()), QString::number(total)));
}
