#include "PlatformReadJob.h"

#include <utility>

PlatformReadJob::PlatformReadJob(const QString& name, const Net::Context& net) : NetJob(name, net) {}

PlatformReadJob::~PlatformReadJob() = default;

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
    if (!m_startReading || !m_reply || !isRunning()) {
        NetJob::emitSucceeded();
        return;
    }
    if (m_reading.isRunning())
        return;
    // Taken out rather than shared, so the reading holds the only reference and the reply goes with it.
    m_startReading(std::exchange(*m_reply, QByteArray()));
}
