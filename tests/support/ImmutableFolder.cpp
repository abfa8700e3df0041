/*
 * Sets one inode flag on a folder at construction and clears it on release or destruction; the
 * current flags are read first, so the folder's other flags survive both changes.
 */
#include "ImmutableFolder.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {
bool setFlag([[maybe_unused]] const QString& path, [[maybe_unused]] int flag, [[maybe_unused]] bool on)
{
#ifdef Q_OS_LINUX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | flag) : (flags & ~flag);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
#else
    return false;
#endif
}

int flagOf(ImmutableFolder::Lock lock)
{
#ifdef Q_OS_LINUX
    return lock == ImmutableFolder::Lock::Everything ? FS_IMMUTABLE_FL : FS_APPEND_FL;
#else
    Q_UNUSED(lock);
    return 0;
#endif
}
}  // namespace

// The class declares m_flag before m_immutable, so the flag is ready when setFlag() reads it.
ImmutableFolder::ImmutableFolder(const QString& path, Lock lock)
    : m_path(path), m_flag(flagOf(lock)), m_immutable(setFlag(path, m_flag, true))
{}

ImmutableFolder::~ImmutableFolder()
{
    release();
}

void ImmutableFolder::release()
{
    // A failed clear leaves m_immutable true, so the destructor tries again; after a success,
    // further calls do nothing.
    if (m_immutable)
        m_immutable = !setFlag(m_path, m_flag, false);
}
