#include "FileClone.h"

#include <QDebug>
#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {
namespace {
std::error_code cloneSystemError()
{
    return {errno, std::system_category()};
}

// Closes the descriptor when the clone attempt ends, whichever way it ends.
class CloneFd final
{
public:
    explicit CloneFd(int fd) : m_fd(fd) {}
    ~CloneFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Q_DISABLE_COPY_MOVE(CloneFd)
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};
}  // namespace

bool cloneFile(const QString& src, const QString& dst, std::error_code& err)
{
    err.clear();
    const QByteArray srcName = QFile::encodeName(src);
    const QByteArray dstName = QFile::encodeName(dst);

    const CloneFd in(::open(srcName.constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        err = cloneSystemError();
        qDebug() << "Failed to open source file" << src;
        return false;
    }
    struct stat info
    {
    };
    if (::fstat(in.get(), &info) != 0) {
        err = cloneSystemError();
        qDebug() << "Failed to read source file info" << src;
        return false;
    }
    const mode_t mode = info.st_mode & 07777;
    CloneFd out(::open(dstName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (out.get() < 0) {
        err = cloneSystemError();
        qDebug() << "Failed to open dest file" << dst;
        return false;
    }

    // From here on the destination is ours: any failure removes it again.
    const auto fail = [&](const char* message, const QString& path) {
        err = cloneSystemError();
        qDebug() << message << path;
        ::close(out.release());
        ::unlink(dstName.constData());
        return false;
    };

    if (::ioctl(out.get(), FICLONE, in.get()) != 0) {
        err = cloneSystemError();
        qDebug() << "Failed copy-on-write cloning of" << src << "to" << dst << "with error" << err.value();
        ::close(out.release());
        ::unlink(dstName.constData());
        return false;
    }
    // The umask narrowed the mode given to open.
    if (::fchmod(out.get(), mode) != 0)
        return fail("Failed to set dest file permissions", dst);
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(out.get(), times) != 0)
        return fail("Failed to set dest file times", dst);
    if (::fsync(out.get()) != 0)
        return fail("Failed to flush dest file buffer", dst);
    if (::close(out.release()) != 0) {
        err = cloneSystemError();
        qDebug() << "Failed to close dest file" << dst;
        ::unlink(dstName.constData());
        return false;
    }
    return true;
}
}  // namespace Platform
