#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaEnum>
#include <QObject>
#include <array>
#include <cstdio>

// Where a stall happens: with QUILL_STALL_TRACE set to a number of milliseconds, every gap of the GUI thread's
// events at least that long is printed with the events delivered just before it, the last one first. Nested
// events make the last one the innermost, so read the list as the road that led into the gap.
class StallTrace final : public QObject
{
public:
    static void installFromEnvironment()
    {
        bool ok = false;
        const int thresholdMs = qEnvironmentVariableIntValue("QUILL_STALL_TRACE", &ok);
        if (ok && thresholdMs > 0)
            qApp->installEventFilter(s_trace = new StallTrace(thresholdMs, qApp));
    }
    // Only stalls inside a meter's window are told.
    static void setArmed(bool armed)
    {
        if (s_trace) {
            s_trace->m_armed = armed;
            s_trace->m_count = 0;
        }
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (!m_armed)
            return false;
        const qint64 now = m_clock.nsecsElapsed();
        if (m_count > 0 && now - m_last >= m_thresholdNs) {
            std::fprintf(stderr, "stall.trace: %.1f ms after\n", double(now - m_last) / 1e6);
            for (qsizetype i = 0; i < std::min<qsizetype>(m_count, kept); ++i) {
                const Seen& seen = m_seen[(m_count - 1 - i) % kept];
                std::fprintf(stderr, "    %s\n", seen.text.constData());
            }
        }
        Seen& seen = m_seen[m_count++ % kept];
        seen.text = describe(receiver, event);
        m_last = m_clock.nsecsElapsed();
        return false;
    }

private:
    static constexpr qsizetype kept = 4;
    struct Seen
    {
        QByteArray text;
    };

    StallTrace(int thresholdMs, QObject* parent) : QObject(parent), m_thresholdNs(qint64(thresholdMs) * 1000000)
    {
        m_clock.start();
    }

    static QByteArray describe(QObject* receiver, QEvent* event)
    {
        const char* type = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
        return QByteArray(receiver->metaObject()->className()) + " \"" + receiver->objectName().toUtf8() + "\" " +
               (type ? type : QByteArray::number(event->type()).constData());
    }

    static inline StallTrace* s_trace = nullptr;
    const qint64 m_thresholdNs;
    bool m_armed = false;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qsizetype m_count = 0;
    std::array<Seen, kept> m_seen;
};
