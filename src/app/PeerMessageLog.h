#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "app/ApplicationMessage.h"

// What the log says about messages from other launcher processes. Anyone of this user can write to the
// single-instance socket, so a message is never logged whole, and however many bad ones arrive only a few
// lines a minute reach the log.
class PeerMessageLog
{
public:
    // Milliseconds of a steady clock.
    using Clock = std::function<qint64()>;
    static constexpr int linesPerWindow = 10;
    static constexpr qint64 windowMs = 60 * 1000;
    static constexpr qsizetype shownBytes = 48;

    explicit PeerMessageLog(Clock clock = {});

    // A short printable prefix of the message and its size.
    static QString summary(const QByteArray& message);

    // The message as a request; an invalid one is logged as a limited warning.
    std::optional<ApplicationMessage> read(const QByteArray& message);

    // Log lines within the shared quota; the first line after a quiet spell says how many were left out.
    void warn(const QString& text);
    void debug(const QString& text);

private:
    bool admit(QString& text);

    Clock m_clock;
    qint64 m_windowStart = 0;
    int m_linesInWindow = 0;
    int m_leftOut = 0;
};
