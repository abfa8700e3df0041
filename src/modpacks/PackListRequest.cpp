#include "PackListRequest.h"

#include "tasks/GuardedPoolRun.h"

namespace Modpacks {

void PackListRequest::startReading(const QString& name,
                                   std::pair<Net::Download::Ptr, QByteArray*> download,
                                   Reader read,
                                   Failed failed)
{
    abort();
    auto job = makeShared<NetJob>(name, m_net);
    job->addNetAction(download.first);
    m_job = job;
    QObject::connect(
        job.get(), &NetJob::succeeded, &m_replies,
        [this, job = job.get(), body = download.second, read = std::move(read), generation = m_generation] {
            if (m_job.get() != job)
                return;
            m_reading = true;
            // A request that went drops the answer with its context.
            runOnPoolFor(
                &m_replies, [read, reply = std::exchange(*body, QByteArray())] { return read(reply); },
                [this, generation](const std::function<void()>& deliver) {
                    if (generation != m_generation)
                        return;
                    m_reading = false;
                    m_job.reset();
                    deliver();
                });
        });
    // An abort from outside, by whoever watches the job, ends the request as a failure.
    const auto fail = [this, job = job.get(), failed = std::move(failed)] {
        if (m_job.get() != job)
            return;
        m_job.reset();
        if (failed)
            failed(job->failReason());
    };
    QObject::connect(job.get(), &NetJob::failed, &m_replies, fail);
    QObject::connect(job.get(), &NetJob::aborted, &m_replies, fail);
    job->start();
}

bool PackListRequest::abort()
{
    ++m_generation;
    if (!m_job)
        return true;
    const NetJob::Ptr job = std::exchange(m_job, NetJob::Ptr());
    job->disconnect(&m_replies);
    // A reply being read has no transfer left to stop; its answer is dropped.
    if (std::exchange(m_reading, false))
        return true;
    return job->abort();
}

}  // namespace Modpacks
