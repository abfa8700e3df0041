#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>

#include "net/Download.h"
#include "net/NetJob.h"

namespace Net {
class Context;
}  // namespace Net

namespace Modpacks {

// The one document request a pack list runs at a time. Starting another, aborting, or this going silences the
// running one first, so only the current request reports: a replaced or aborted one never reaches its owner,
// not even while the owner is being destroyed.
class PackListRequest final
{
    Q_DISABLE_COPY_MOVE(PackListRequest)
public:
    using Answered = std::function<void(const QByteArray& body)>;
    using Failed = std::function<void(const QString& reason)>;

    // `net` outlives the request.
    explicit PackListRequest(const Net::Context& net) : m_net(net) {}
    ~PackListRequest() { abort(); }

    // Runs `download` in a job named `name` in place of the running request. The request is no longer running
    // when `answered` (with the body) or `failed` is called, so either may start the next one; an abort by
    // someone watching the job counts as a failure.
    void start(const QString& name,
               std::pair<Net::Download::Ptr, QByteArray*> download,
               Answered answered,
               Failed failed = {});
    // Silences and aborts the running request; whether the abort was accepted (true when none ran).
    bool abort();

    bool isRunning() const { return bool(m_job); }
    // The running job, else null.
    const NetJob::Ptr& job() const { return m_job; }

private:
    const Net::Context& m_net;
    NetJob::Ptr m_job;
    // The context of the connections to the jobs, so none outlives this.
    QObject m_replies;
};

}  // namespace Modpacks
