#include "PackListRequest.h"

namespace Modpacks {

void PackListRequest::start(const QString& name,
                            std::pair<Net::Download::Ptr, QByteArray*> download,
                            Answered answered,
                            Failed failed)
{
    abort();
    auto job = makeShared<NetJob>(name, m_net);
    job->addNetAction(download.first);
    m_job = job;
    QObject::connect(job.get(), &NetJob::succeeded, &m_replies,
                     [this, job = job.get(), body = download.second, answered = std::move(answered)] {
                         if (m_job.get() != job)
                             return;
                         const QByteArray reply = std::exchange(*body, QByteArray());
                         m_job.reset();
                         answered(reply);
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
    if (!m_job)
        return true;
    const NetJob::Ptr job = std::exchange(m_job, NetJob::Ptr());
    job->disconnect(&m_replies);
    return job->abort();
}

}  // namespace Modpacks
