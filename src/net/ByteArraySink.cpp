/*
 * Gathers a reply body in memory and passes each chunk on to the validators; a refusal at any step
 * becomes a failed state with its reason in m_failReason.
 */
#include "ByteArraySink.h"

#include <QCoreApplication>
#include <QNetworkRequest>

#include "net/FailureText.h"

namespace Net {
Task::State ByteArraySink::init(QNetworkRequest& request)
{
    m_output.clear();
    m_address = request.url();
    if (initAllValidators(request))
        return Task::State::Running;
    m_failReason = QCoreApplication::translate("Net::Sink", "Failed to initialize validators");
    return Task::State::Failed;
}

Task::State ByteArraySink::write(QByteArray& data)
{
    // Checked before the append, so the output never outgrows the bound: with a bound of 10 and 8
    // bytes held, a chunk of 2 fits and one of 3 fails.
    if (m_output.size() + data.size() > m_maxSize) {
        m_failReason = tooLargeAnswer(m_address, m_maxSize);
        m_output = QByteArray();
        return Task::State::Failed;
    }
    m_output.append(data);
    if (writeAllValidators(data))
        return Task::State::Running;
    m_failReason = QCoreApplication::translate("Net::Sink", "Failed to write validators");
    return Task::State::Failed;
}

Task::State ByteArraySink::abort()
{
    abortAllValidators();
    m_failReason = QCoreApplication::translate("Net::Sink", "Aborted");
    return Task::State::Failed;
}

Task::State ByteArraySink::finalize(QNetworkReply& reply)
{
    // The body stays in m_output even when a validator refuses it, so only the returned state
    // tells the two cases apart.
    if (finalizeAllValidators(reply))
        return Task::State::Succeeded;
    m_failReason = QCoreApplication::translate("Net::Sink", "Failed to finalize validators");
    return Task::State::Failed;
}
}  // namespace Net
