#pragma once

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

extern char** environ;

// Keeps the disk busy the way another program would: dd writing a large file and syncing it, again and again,
// until stopped. The cycles run on a thread of their own, so a measured loop that holds the event loop (a
// blocking copy, a sync) is as busy a disk's neighbour as one that runs it. Each dd is a child of this process,
// so stopping leaves nothing running.
class BackgroundWriter
{
public:
    explicit BackgroundWriter(QString file) : m_file(std::move(file)) {}
    ~BackgroundWriter() { stop(); }
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    void start()
    {
        stop();
        {
            const std::lock_guard lock(m_mutex);
            m_running = true;
        }
        m_cycles = std::thread([this] { runCycles(); });
        s_running = this;
    }
    // The cycle of the writer that runs now, or 0 when none does. Writers are started and stopped on one thread.
    static qint64 runningCycleMs() { return s_running ? s_running->cycleMs() : 0; }
    void stop()
    {
        if (s_running == this)
            s_running = nullptr;
        {
            const std::lock_guard lock(m_mutex);
            m_running = false;
            // A dd killed here ran no whole cycle.
            if (m_dd > 0)
                ::kill(m_dd, SIGKILL);
        }
        if (m_cycles.joinable())
            m_cycles.join();
        QFile::remove(m_file);
    }

private:
    // How long the last dd took to fill the cache and sync: one cycle of the writer.
    qint64 cycleMs() const { return m_cycleMs; }
    void runCycles()
    {
        QByteArray output = "of=" + QFile::encodeName(m_file);
        char ddName[] = "dd";
        char input[] = "if=/dev/zero";
        char blockSize[] = "bs=1M";
        char count[] = "count=256";
        char sync[] = "conv=fsync";
        char quiet[] = "status=none";
        char* const argv[] = {ddName, input, output.data(), blockSize, count, sync, quiet, nullptr};
        for (;;) {
            QElapsedTimer since;
            pid_t child = 0;
            {
                const std::lock_guard lock(m_mutex);
                if (!m_running)
                    return;
                if (posix_spawnp(&child, "dd", nullptr, nullptr, argv, environ) != 0) {
                    qWarning() << "The busy disk's writer could not start dd";
                    return;
                }
                m_dd = child;
                since.start();
            }
            // Waited for without being collected, so stop() never signals an id the system gave to another.
            siginfo_t info{};
            while (waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
            }
            const std::lock_guard lock(m_mutex);
            m_dd = 0;
            int status = 0;
            waitpid(child, &status, 0);
            if (!m_running)
                return;
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                qWarning() << "The busy disk's writer stopped: dd ended with" << status;
                return;
            }
            m_cycleMs = std::clamp<qint64>(since.elapsed(), 1, 5000);
        }
    }

    static inline BackgroundWriter* s_running = nullptr;
    const QString m_file;
    std::mutex m_mutex;
    bool m_running = false;
    pid_t m_dd = 0;
    std::thread m_cycles;
    // Until the first dd ends: about what one takes on a fast disk.
    std::atomic<qint64> m_cycleMs = 400;
};
