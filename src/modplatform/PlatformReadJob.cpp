#include "PlatformReadJob.h"

PlatformReadJob::PlatformReadJob(const QString& name, const Net::Context& net) : NetJob(name, net) {}

PlatformReadJob::~PlatformReadJob() = default;

void PlatformReadJob::setReader(std::function<void()> read, std::function<void()> deliver)
{
    m_read = std::move(read);
    m_deliver = std::move(deliver);
}

bool PlatformReadJob::abort()
{
    if (m_reading.isRunning()) {
        // The reading's end reports the abort.
        m_reading.requestStop();
        return true;
    }
    return NetJob::abort();
}

void PlatformReadJob::emitSucceeded()
{
    if (!m_read || !isRunning()) {
        NetJob::emitSucceeded();
        return;
    }
    if (m_reading.isRunning())
        return;
    m_reading.start(
        [read = m_read](std::stop_token, PoolReporter&) {
            read();
            return true;
        },
        [this](const PoolOutcome<bool>& outcome) {
            if (m_reading.endStoppedOrThrown(outcome))
                return;
            if (m_deliver)
                m_deliver();
            NetJob::emitSucceeded();
        });
}
