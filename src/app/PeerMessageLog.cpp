/*
 * Turns bytes from other processes into requests and limits what is logged about them. warn() and
 * debug() both pass through admit(), so they draw on one quota.
 */
#include "PeerMessageLog.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QJsonDocument>

PeerMessageLog::PeerMessageLog(Clock clock) : m_clock(std::move(clock))
{
    if (!m_clock) {
        // The timer sits behind a shared pointer because copying a std::function copies its
        // target: each copy then reads the same timer.
        m_clock = [timer = std::make_shared<QElapsedTimer>()] {
            if (!timer->isValid())
                timer->start();
            return timer->elapsed();
        };
    }
    m_windowStart = m_clock();
}

QString PeerMessageLog::summary(const QByteArray& message)
{
    QString shown;
    for (const char c : message.left(shownBytes)) {
        // The backslash is escaped too, so a newline, shown as \x0a, cannot be confused with those
        // four characters sent literally, which show as \x5cx0a.
        const auto byte = static_cast<unsigned char>(c);
        // Control and non-ASCII bytes are escaped: one message stays one log line.
        if (byte >= 0x20 && byte < 0x7f && byte != '\\')
            shown += QChar(byte);
        else
            shown += QString("\\x%1").arg(byte, 2, 16, QChar('0'));
    }
    if (message.size() > shownBytes)
        shown += "...";
    return QString("\"%1\" (%2 bytes)").arg(shown).arg(message.size());
}

std::optional<ApplicationMessage> PeerMessageLog::read(const QByteArray& message)
{
    // Checked before parsing: a parse error would log the whole text through its exception.
    QJsonParseError error{};
    if (!QJsonDocument::fromJson(message, &error).isObject()) {
        warn("Received invalid message " + summary(message));
        return std::nullopt;
    }
    ApplicationMessage received;
    received.parse(message);
    return received;
}

void PeerMessageLog::warn(const QString& text)
{
    QString line = text;
    if (admit(line))
        qWarning().noquote() << line;
}

void PeerMessageLog::debug(const QString& text)
{
    QString line = text;
    if (admit(line))
        qDebug().noquote() << line;
}

bool PeerMessageLog::admit(QString& text)
{
    const qint64 now = m_clock();
    // A window opens with the first line after the last one ran out, not on a fixed beat. If 15
    // lines come within one window, 10 are logged and 5 counted; the next line admitted ends with
    // that 5.
    if (now - m_windowStart >= windowMs) {
        m_windowStart = now;
        m_linesInWindow = 0;
    }
    if (m_linesInWindow >= linesPerWindow) {
        ++m_leftOut;
        return false;
    }
    ++m_linesInWindow;
    if (m_leftOut > 0) {
        text += QString(" (%1 similar lines about other processes' messages were left out)").arg(m_leftOut);
        m_leftOut = 0;
    }
    return true;
}
