#include "LogWriter.h"

#include <poll.h>
#include <unistd.h>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <utility>

namespace {
// Debug and information lines wait this long at most before they are written: start-up logs thousands of
// them, and two writes each (file and standard error) cost more than all the rest of logging.
constexpr std::chrono::milliseconds writeDelay(15);
// More than this waiting wakes the writer at once.
constexpr qsizetype wakeLimit = 64 * 1024;

// Writes straight to the descriptor, past the C stream whose lock a stuck writer may hold, in pieces that a
// pipe that said it has room takes whole; gives up at the deadline.
void writeWithin(int fd, const QByteArray& bytes, std::chrono::steady_clock::time_point deadline)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        pollfd target{fd, POLLOUT, 0};
        const int ready = ::poll(&target, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || !(target.revents & POLLOUT))
            return;
        const size_t piece = size_t(std::min<qsizetype>(bytes.size() - done, PIPE_BUF));
        const ssize_t written = ::write(fd, bytes.constData() + done, piece);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        done += written;
    }
}
}  // namespace

LogWriter::LogWriter(QFile* file) : m_file(file), m_fileOpen(file && file->isOpen())
{
    m_thread = std::thread([this] { run(); });
}

LogWriter::~LogWriter()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        wake(When::Now);
    }
    m_thread.join();
}

void LogWriter::append(const QByteArray& toFile, const QByteArray& toError, When when)
{
    std::lock_guard lock(m_mutex);
    const qsizetype size = (m_fileOpen ? toFile.size() : 0) + toError.size();
    if (when != When::Always && m_fileOutput.size() + m_errorOutput.size() + size > queueLimit) {
        ++m_dropped;
        return;
    }
    if (m_fileOpen)
        m_fileOutput += toFile;
    m_errorOutput += toError;
    wake(m_fileOutput.size() + m_errorOutput.size() > wakeLimit ? When::Now : when);
}

qsizetype LogWriter::takeDropped(qsizetype bytes)
{
    std::lock_guard lock(m_mutex);
    if (m_dropped == 0 || m_fileOutput.size() + m_errorOutput.size() + bytes > queueLimit)
        return 0;
    return std::exchange(m_dropped, 0);
}

void LogWriter::writeOutForCrash(std::chrono::milliseconds bound)
{
    std::unique_lock lock(m_mutex);
    wake(When::Now);
    // The writer never waits for itself.
    if (std::this_thread::get_id() != m_thread.get_id() &&
        m_written.wait_for(lock, bound, [this] { return drained(); }))
        return;
    const QByteArray toFile = m_fileOpen && !m_fileBusy ? std::exchange(m_fileOutput, {}) : QByteArray();
    m_fileBusy = !toFile.isEmpty();
    const QByteArray toError = std::exchange(m_errorOutput, {});
    lock.unlock();
    if (!toFile.isEmpty())
        m_file->write(toFile);
    writeWithin(STDERR_FILENO, toError, std::chrono::steady_clock::now() + bound);
    lock.lock();
    m_fileBusy = false;
    m_written.notify_all();
}

void LogWriter::closeFile(std::chrono::milliseconds bound)
{
    std::unique_lock lock(m_mutex);
    wake(When::Now);
    m_written.wait_for(lock, bound, [this] { return drained(); });
    takeOverFile(lock);
}

bool LogWriter::stop(std::chrono::milliseconds bound)
{
    std::unique_lock lock(m_mutex);
    m_stopping = true;
    wake(When::Now);
    const bool ended = m_written.wait_for(lock, bound, [this] { return m_stopped; });
    if (!ended) {
        // Stuck in standard error: the file gets its lines all the same, from here.
        takeOverFile(lock);
        lock.unlock();
        m_thread.detach();
        return false;
    }
    lock.unlock();
    m_thread.join();
    return true;
}

void LogWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wanted.wait(lock, [this] { return m_writeWanted || m_stopping; });
        if (!m_writeNow && !m_stopping)
            m_wanted.wait_for(lock, writeDelay, [this] { return m_writeNow || m_stopping; });
        m_writeWanted = false;
        m_writeNow = false;
        m_writing = true;
        // The file first: whoever sees a line on standard error finds it in the file.
        while (!m_fileOutput.isEmpty() || !m_errorOutput.isEmpty()) {
            QByteArray toFile = std::exchange(m_fileOutput, {});
            QByteArray toError = std::exchange(m_errorOutput, {});
            m_fileBusy = !toFile.isEmpty();
            lock.unlock();
            if (!toFile.isEmpty())
                m_file->write(toFile);
            // Freed outside the lock that every logged line takes.
            toFile = QByteArray();
            lock.lock();
            m_fileBusy = false;
            m_written.notify_all();
            lock.unlock();
            if (!toError.isEmpty()) {
                std::fwrite(toError.constData(), 1, size_t(toError.size()), stderr);
                std::fflush(stderr);
            }
            toError = QByteArray();
            lock.lock();
        }
        m_writing = false;
        if (m_stopping) {
            m_stopped = true;
            m_written.notify_all();
            return;
        }
        m_written.notify_all();
    }
}

bool LogWriter::drained() const
{
    return !m_writing && m_fileOutput.isEmpty() && m_errorOutput.isEmpty();
}

void LogWriter::wake(When when)
{
    m_writeWanted = true;
    if (when != When::Soon)
        m_writeNow = true;
    m_wanted.notify_one();
}

void LogWriter::takeOverFile(std::unique_lock<std::mutex>& lock)
{
    if (!m_fileOpen)
        return;
    m_written.wait(lock, [this] { return !m_fileBusy; });
    m_fileOpen = false;
    const QByteArray left = std::exchange(m_fileOutput, {});
    lock.unlock();
    if (!left.isEmpty())
        m_file->write(left);
    m_file->flush();
    m_file->close();
    lock.lock();
}
