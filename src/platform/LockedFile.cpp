/*
 * Wraps flock() and mirrors the lock held in m_lockMode, which changes only after the system call
 * succeeded. The file must be open before lock() or unlock() is called.
 */
#include "LockedFile.h"

#include <sys/file.h>
#include <QDebug>
#include <cerrno>
#include <cstring>

LockedFile::~LockedFile()
{
    if (isOpen())
        unlock();
    close();
}

bool LockedFile::open(OpenMode mode)
{
    if (mode & QIODevice::Truncate) {
        qWarning("QtLockedFile::open(): Truncate mode not allowed.");
        return false;
    }
    return QFile::open(mode);
}

bool LockedFile::lock(LockMode mode, bool block)
{
    if (!isOpen()) {
        qWarning("QtLockedFile::lock(): file is not opened");
        return false;
    }
    if (mode == NoLock)
        return unlock();
    if (mode == m_lockMode)
        return true;
    // Changing between read and write lock lets go of the old one first: another process may get
    // in between, and when the new lock is refused the file is left with none.
    if (m_lockMode != NoLock)
        unlock();

    const int operation = (mode == ReadLock ? LOCK_SH : LOCK_EX) | (block ? 0 : LOCK_NB);
    int result;
    // A signal can interrupt a blocking wait, which is then taken up again.
    do {
        result = ::flock(handle(), operation);
    } while (result != 0 && errno == EINTR && block);
    if (result != 0) {
        // EWOULDBLOCK is the ordinary answer to a non-blocking try on a file locked elsewhere, so
        // it is not logged.
        if (errno != EWOULDBLOCK)
            qWarning() << "QtLockedFile::lock(): flock failed:" << std::strerror(errno);
        return false;
    }
    m_lockMode = mode;
    return true;
}

bool LockedFile::unlock()
{
    if (!isOpen()) {
        qWarning("QtLockedFile::unlock(): file is not opened");
        return false;
    }
    if (!isLocked())
        return true;
    if (::flock(handle(), LOCK_UN) != 0) {
        qWarning() << "QtLockedFile::unlock(): flock failed:" << std::strerror(errno);
        return false;
    }
    m_lockMode = NoLock;
    return true;
}
