#include "FolderWrites.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

namespace Platform {
FolderWrites::FolderWrites(QObject* parent) : QObject(parent)
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FolderWrites::readEvents);
}

FolderWrites::~FolderWrites()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FolderWrites::watch(const QString& folder)
{
    if (m_fd < 0)
        return false;
    // An empty path (a model without root) names no folder: nothing is watched.
    if (folder.isEmpty()) {
        stop();
        return false;
    }
    const QString absolute = QDir(folder).absolutePath();
    if (m_watch >= 0 && absolute == m_folder)
        return true;
    if (m_watch >= 0)
        ::inotify_rm_watch(m_fd, m_watch);
    m_folder = absolute;
    // A link in place of the folder is not followed.
    m_watch = ::inotify_add_watch(m_fd, QFile::encodeName(absolute).constData(),
                                  IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR | IN_DONT_FOLLOW);
    return m_watch >= 0;
}

void FolderWrites::stop()
{
    if (m_watch >= 0)
        ::inotify_rm_watch(m_fd, m_watch);
    m_watch = -1;
    m_folder.clear();
}

void FolderWrites::readEvents()
{
    // Aligned for the event records the kernel writes into it.
    alignas(inotify_event) char buffer[16 * 1024];
    // A file written in many rounds between two reads is told once.
    QStringList written;
    QSet<QString> seen;
    // A few rounds at most: a folder written without pause gets the rest at the next wake-up.
    for (int round = 0; round < 8; ++round) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= length;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof(inotify_event);
            at += ssize_t(sizeof(inotify_event) + event.len);
            if (event.wd != m_watch || event.len == 0 || at > length || (event.mask & IN_ISDIR))
                continue;
            const QString path = m_folder + '/' + QFile::decodeName(QByteArray(name, qstrnlen(name, event.len)));
            if (!seen.contains(path)) {
                seen.insert(path);
                written.append(path);
            }
        }
    }
    for (const QString& path : std::as_const(written))
        emit fileWritten(path);
}
}  // namespace Platform
