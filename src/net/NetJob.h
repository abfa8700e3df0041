#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include "net/CommitQueue.h"
#include "net/NetRequest.h"
#include "tasks/ConcurrentTask.h"

class QNetworkAccessManager;
namespace Net {
class Context;
}  // namespace Net

// The unit in which HTTP transfers run: requests at most N at once, up to two automatic retry passes over
// the failed ones (a 404 is never retried), then, when allowed, the question whether to try again. Files its
// requests leave to its commit queue are on disk and in place before the job ends, and files they dropped are gone;
// an aborted job ends once what its queue still had in hand has landed or gone.
class NetJob : public ConcurrentTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetJob)
public:
    using Ptr = shared_qobject_ptr<NetJob>;

    // A negative limit takes the context's "NumberOfConcurrentDownloads"; a limit that ends up 0 or less
    // means 6. The context (not owned) must outlive the job; its requests run with it and its network.
    NetJob(const QString& name, const Net::Context& context, int limit = -1);
    // The same on another network than the context's.
    NetJob(const QString& name, const Net::Context& context, QNetworkAccessManager* network, int limit = -1);
    ~NetJob() override;

    bool addNetAction(const Net::NetRequest::Ptr& action);

    int size() const;
    bool canAbort() const override;
    QList<Net::NetRequest*> getFailedActions() const;
    QList<QString> getFailedFiles() const;
    // False when every failure says the network itself is missing.
    bool isOnline() const;
    // Jobs that run in the background never ask the user.
    void setAskRetry(bool askRetry) { m_askRetry = askRetry; }
    // For files that a later commit puts on disk in a sync of its own (an update's staged files): they take their
    // names as soon as they are written, their data only set on its way to the disk. Before the first file comes.
    void leaveSyncToCommit();
    // Whether files handed to the commit queue are still being written or put in place.
    bool isCommitting() const { return m_commits.isBusy(); }

Q_SIGNALS:
    // How many of the job's files are in their final place so far.
    void filesCommitted(int count);
    // The commit queue has nothing left running: each file the job wrote is in place or gone.
    void commitsDrained();

public Q_SLOTS:
    bool abort() override;
    void emitFailed(QString reason) override;
    void emitAborted() override;

protected Q_SLOTS:
    void executeTask() override;
    void executeNextSubTask() override;

protected:
    void updateState() override;

private:
    void commitsLanded();
    // A request's reply has ended: the next one may start while it finishes.
    void transferEnded(Net::NetRequest* request);
    bool hasRoomForTransfer() const;

    const Net::Context& m_context;
    QNetworkAccessManager* m_network;
    int m_try = 1;
    bool m_askRetry = true;
    int m_manualTry = 0;
    // Aborted while the commit queue was busy: the job ends as aborted once it is at rest, and nothing else runs.
    bool m_abortLanding = false;
    // Requests whose reply has ended but which have not reported yet; they count against no transfer.
    QSet<Task*> m_finishing;
    // The context of the connections to the requests, which outlive the job's own ones to them.
    QObject m_requestWatch;
    // Last, so its batches end while the job is still whole.
    Net::CommitQueue m_commits{this};
};
