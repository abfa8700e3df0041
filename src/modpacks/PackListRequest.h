#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>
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
    using Failed = std::function<void(const QString& reason)>;
    // Runs on the pool with the reply's body; what it answers runs on this request's thread.
    using Reader = std::function<std::function<void()>(const QByteArray& body)>;

    // `net` outlives the request.
    explicit PackListRequest(const Net::Context& net) : m_net(net) {}
    ~PackListRequest() { abort(); }

    // Runs `download` in a job named `name` in place of the running request. A reply is read by `read` on the
    // pool, off the window's thread, since a pack index runs to megabytes; `answered` then gets what it read. The
    // request is no longer running when `answered` or `failed` is called, so either may start the next one; an
    // abort by someone watching the job counts as a failure. `read` must touch nothing of this thread's.
    template <class Read, class Answered>
    void start(const QString& name,
               std::pair<Net::Download::Ptr, QByteArray*> download,
               Read read,
               Answered answered,
               Failed failed = {})
    {
        startReading(
            name, download,
            [read = std::move(read), answered = std::move(answered)](const QByteArray& body) -> std::function<void()> {
                auto found = std::make_shared<std::invoke_result_t<Read&, const QByteArray&>>(read(body));
                return [answered, found]() mutable { answered(std::move(*found)); };
            },
            std::move(failed));
    }
    // Silences and aborts the running request; whether the abort was accepted (true when none ran).
    bool abort();

    // Running while its job runs and while its reply is read.
    bool isRunning() const { return bool(m_job); }
    // The running job, else null; it stays while its reply is read.
    const NetJob::Ptr& job() const { return m_job; }

private:
    void startReading(const QString& name,
                      std::pair<Net::Download::Ptr, QByteArray*> download,
                      Reader read,
                      Failed failed);

    const Net::Context& m_net;
    NetJob::Ptr m_job;
    // Whether the running job's reply is being read; the count tells a read of a replaced request.
    bool m_reading = false;
    quint64 m_generation = 0;
    // The context of the connections to the jobs, so none outlives this.
    QObject m_replies;
};

}  // namespace Modpacks
