#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class QFile;

// Writes the launcher log's lines to its file and to standard error on a thread of its own, so a thread that
// logs only appends to memory: a disk that throttles writes, or a standard error nobody drains (a paused
// terminal, a parent that never reads its pipe), never holds up the thread that logged, the GUI thread least of
// all. What waits is bounded; past the bound, lines are dropped and counted, and the caller notes the count in
// the log.
class LogWriter final
{
public:
    enum class When {
        // Debug and information lines: written within a few milliseconds, many in one go.
        Soon,
        // Warnings and start-up milestones: the writer wakes at once.
        Now,
        // A line that must not be dropped, however full the queue (the note of dropped lines, a fatal line).
        Always,
    };

    // Bytes waiting to be written, past which lines are dropped.
    static constexpr qsizetype queueLimit = 8 * 1024 * 1024;

    // The file (not owned, may be null or closed) must outlive the writer's use of it: until closeFile() or
    // stop() returned.
    explicit LogWriter(QFile* file);
    ~LogWriter();
    Q_DISABLE_COPY_MOVE(LogWriter)

    // Queues one line for the file and for standard error, or drops and counts it when the queue is full.
    void append(const QByteArray& toFile, const QByteArray& toError, When when);
    // The lines dropped since the last call, once `bytes` more (a note and the next line) fit again; else 0.
    qsizetype takeDropped(qsizetype bytes);
    // Waits up to `bound` for the queue to be written out; then, for a fatal line, writes what is left of
    // standard error's part itself, at most `bound` again, so the last words reach it even when the writer is
    // stuck or gone (a forked child has no writer thread).
    void writeOutForCrash(std::chrono::milliseconds bound);
    // Waits up to `bound` for everything to be written, then writes what is left for the file itself and
    // closes it; later lines still reach standard error.
    void closeFile(std::chrono::milliseconds bound);
    // Writes what is left (within `bound`) and ends the thread. False when the thread is stuck in a write past
    // the bound: it is then left running on this object, which the caller must never delete.
    bool stop(std::chrono::milliseconds bound);

private:
    void run();
    bool drained() const;
    void wake(When when);
    // With the mutex held through `lock`: waits for the writer's file write, takes the file over and writes
    // what is left for it.
    void takeOverFile(std::unique_lock<std::mutex>& lock);

    QFile* const m_file;
    std::mutex m_mutex;
    bool m_fileOpen = false;
    // A thread writes into the file, without the mutex.
    bool m_fileBusy = false;
    QByteArray m_fileOutput;
    QByteArray m_errorOutput;
    qsizetype m_dropped = 0;
    bool m_writeWanted = false;
    bool m_writeNow = false;
    // The writer holds output it took from the queue.
    bool m_writing = false;
    bool m_stopping = false;
    bool m_stopped = false;
    std::condition_variable m_wanted;
    std::condition_variable m_written;
    std::thread m_thread;
};
