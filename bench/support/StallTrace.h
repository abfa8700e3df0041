#pragma once

#include <execinfo.h>
#include <pthread.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaEnum>
#include <QObject>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

// Where a stall happens: with QUILL_STALL_TRACE set to a number of milliseconds, every gap of the GUI thread's
// events at least that long is printed with the events delivered just before it, the last one first. Nested
// events make the last one the innermost, so read the list as the road that led into the gap. While a gap lasts,
// the GUI thread's stack is taken a few times and printed as addresses ("addr2line -Cfie <program>" names
// the program's own).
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
    ~StallTrace() override
    {
        m_watching = false;
        m_watchdog.join();
    }
    // Heads the stalls that follow.
    static void tellFlow(const QString& name, bool busy)
    {
        if (s_trace)
            std::fprintf(stderr, "stall.flow: %s (%s)\n", qPrintable(name), busy ? "busy" : "quiet");
    }
    // Only stalls inside a meter's window are told.
    static void setArmed(bool armed)
    {
        if (s_trace) {
            s_trace->m_count = 0;
            s_lastEvent = sinceEpochNs();
            s_trace->m_armed = armed;
        }
    }
    // A gap between a meter's ticks, which many short events in one batch make as well as one long one: tells the
    // events delivered in it, oldest first.
    static void tellTickGap(qint64 gapMs)
    {
        if (!s_trace || !s_trace->m_armed || gapMs * 1000000 < s_trace->m_thresholdNs)
            return;
        StallTrace& trace = *s_trace;
        const qint64 now = trace.m_clock.nsecsElapsed();
        qsizetype first = trace.m_count;
        while (first > 0 && trace.m_count - first < kept &&
               trace.m_seen[(first - 1) % kept].at >= now - gapMs * 1000000)
            --first;
        std::fprintf(stderr, "stall.tick: %lld ms between ticks, %lld events in it (at most %lld told)\n",
                     qlonglong(gapMs), qlonglong(trace.m_count - first), qlonglong(kept));
        for (qsizetype i = first; i < trace.m_count; ++i) {
            const Seen& seen = trace.m_seen[i % kept];
            std::fprintf(stderr, "    +%.1f ms %s\n", double(seen.at - (now - gapMs * 1000000)) / 1e6,
                         seen.text.constData());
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
            for (qsizetype i = 0; i < std::min<qsizetype>(m_count, 4); ++i) {
                const Seen& seen = m_seen[(m_count - 1 - i) % kept];
                std::fprintf(stderr, "    %s\n", seen.text.constData());
            }
        }
        Seen& seen = m_seen[m_count++ % kept];
        seen.text = describe(receiver, event);
        seen.at = now;
        m_last = m_clock.nsecsElapsed();
        s_lastEvent = sinceEpochNs();
        return false;
    }

private:
    static constexpr qsizetype kept = 32;
    struct Seen
    {
        QByteArray text;
        qint64 at = 0;
    };

    StallTrace(int thresholdMs, QObject* parent) : QObject(parent), m_thresholdNs(qint64(thresholdMs) * 1000000)
    {
        m_clock.start();
        // The unwinder loads its library at its first use, which a signal handler must not be the one to do.
        void* warm[2];
        backtrace(warm, 2);
        struct sigaction action = {};
        action.sa_handler = [](int) { s_depth = backtrace(s_frames.data(), int(s_frames.size())); };
        action.sa_flags = SA_RESTART;
        sigaction(SIGUSR2, &action, nullptr);
        m_watchdog = std::thread([this, gui = pthread_self()] { watch(gui); });
    }

    static qint64 sinceEpochNs()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // Takes the GUI thread's stack at 3/4 of the threshold into a gap and then at each threshold more, up to 3 times.
    void watch(pthread_t gui)
    {
        qint64 sampledEvent = 0;
        int samples = 0;
        while (m_watching) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const qint64 event = s_lastEvent.load();
            if (event != sampledEvent) {
                sampledEvent = event;
                samples = 0;
            }
            const qint64 into = sinceEpochNs() - event;
            if (!m_armed || samples >= 3 || into < m_thresholdNs * 3 / 4 + samples * m_thresholdNs)
                continue;
            ++samples;
            s_depth = -1;
            pthread_kill(gui, SIGUSR2);
            for (int i = 0; i < 100 && s_depth.load() < 0; ++i)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            if (s_depth.load() > 0) {
                std::fprintf(stderr, "stall.stack: %.1f ms into the gap\n", double(into) / 1e6);
                backtrace_symbols_fd(s_frames.data(), s_depth.load(), 2);
            }
        }
    }

    static QByteArray describe(QObject* receiver, QEvent* event)
    {
        const char* type = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
        return QByteArray(receiver->metaObject()->className()) + " \"" + receiver->objectName().toUtf8() + "\" " +
               (type ? type : QByteArray::number(event->type()).constData());
    }

    static inline StallTrace* s_trace = nullptr;
    static inline std::atomic<qint64> s_lastEvent = 0;
    static inline std::array<void*, 64> s_frames;
    static inline std::atomic<int> s_depth = 0;
    std::atomic<bool> m_watching = true;
    std::thread m_watchdog;
    const qint64 m_thresholdNs;
    std::atomic<bool> m_armed = false;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qsizetype m_count = 0;
    std::array<Seen, kept> m_seen;
};
