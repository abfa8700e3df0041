#include "ImmutableFolder.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {
bool setImmutable([[maybe_unused]] const QString& path, [[maybe_unused]] bool immutable)
{
#ifdef Q_OS_LINUX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
#else
    return false;
#endif
}
}  // namespace

ImmutableFolder::ImmutableFolder(const QString& path) : m_path(path), m_immutable(setImmutable(path, true)) {}

ImmutableFolder::~ImmutableFolder()
{
    release();
}

void ImmutableFolder::release()
{
    if (m_immutable)
        m_immutable = !setImmutable(m_path, false);
}
