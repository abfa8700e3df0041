#include "FileClone.h"

#include "WritebackStarter.h"

#include <QDebug>
#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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

// A clone that failed for this reason may still be copied: the file system, or the pair of volumes, has none.
bool cloneUnsupported(int error)
{
    return error == EOPNOTSUPP || error == ENOTTY || error == EINVAL || error == EXDEV || error == ENOSYS;
}

// Copies every byte of `in` into `out` from their starts; errno tells why it failed.
bool copyBytes(int in, int out)
{
    bool kernelCopy = true;
    char buffer[64 * 1024];
    while (true) {
        if (kernelCopy) {
            const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, std::size_t(1) << 30, 0);
            if (copied > 0)
                continue;
            if (copied == 0)
                return true;
            if (errno == EINTR)
                continue;
            if (!cloneUnsupported(errno))
                return false;
            // Nothing was copied by the call that refused.
            kernelCopy = false;
        }
        const ssize_t read = ::read(in, buffer, sizeof buffer);
        if (read == 0)
            return true;
        if (read < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t written = 0; written < read;) {
            const ssize_t step = ::write(out, buffer + written, std::size_t(read - written));
            if (step < 0 && errno != EINTR)
                return false;
            written += std::max<ssize_t>(step, 0);
        }
    }
}

enum class Fallback { None, Copy };
// Which sources are taken: whatever the path leads to, a regular file that the path names itself, or a regular
// file that the path leads to.
enum class Source { Followed, RegularOnly, RegularFollowed };
// A file of its own, whose clone keeps the source's times and is synced; or one file of a tree's copy, which gets
// its mode before its bytes, as the library's copy gives it (so that writing drops set-id bits where the system
// drops them for any write), and whose clone keeps no times and waits for no sync, as a copy would not: the tree
// syncs at its end.
enum class Purpose { OwnFile, TreeFile };

bool cloneOrCopy(const QString& src,
                 const QString& dst,
                 std::error_code& err,
                 Fallback fallback,
                 Source source,
                 Purpose purpose = Purpose::OwnFile,
                 CopyWriteback writeback = CopyWriteback::LeftToSystem)
{
    err.clear();
    const QByteArray srcName = QFile::encodeName(src);
    const QByteArray dstName = QFile::encodeName(dst);

    // What the path leads to is looked at before it is opened: opening a device can act on it.
    if (source == Source::RegularFollowed) {
        struct stat ahead
        {
        };
        if (::stat(srcName.constData(), &ahead) != 0) {
            err = cloneSystemError();
            qDebug() << "Failed to read source file info" << src;
            return false;
        }
        if (!S_ISREG(ahead.st_mode)) {
            err = std::make_error_code(std::errc::invalid_argument);
            qDebug() << "Source file is not a regular file" << src;
            return false;
        }
    }
    // A source taken only as a regular file is not waited on: a pipe put in its place would hold the open until
    // a writer came.
    const int sourceFlags = source == Source::RegularOnly       ? O_NOFOLLOW | O_NONBLOCK
                            : source == Source::RegularFollowed ? O_NONBLOCK | O_NOCTTY
                                                                : 0;
    const CloneFd in(::open(srcName.constData(), O_RDONLY | O_CLOEXEC | sourceFlags));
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
    if (source != Source::Followed && !S_ISREG(info.st_mode)) {
        err = std::make_error_code(std::errc::invalid_argument);
        qDebug() << "Source file is not a regular file" << src;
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

    // The umask narrowed the mode given to open.
    const auto setMode = [&] { return ::fchmod(out.get(), mode) == 0; };
    if (purpose == Purpose::TreeFile && !setMode())
        return fail("Failed to set dest file permissions", dst);
    const bool shared = ::ioctl(out.get(), FICLONE, in.get()) == 0;
    if (!shared) {
        const int cloneError = errno;
        if (fallback == Fallback::None || !cloneUnsupported(cloneError)) {
            qDebug() << "Failed copy-on-write cloning of" << src << "to" << dst << "with error" << cloneError;
            errno = cloneError;
            return fail("Failed to clone into", dst);
        }
        // The file made for the clone takes the copy, so a file system without clones costs no second file.
        if (!copyBytes(in.get(), out.get()))
            return fail("Failed to copy into", dst);
    }
    if (purpose == Purpose::OwnFile && !setMode())
        return fail("Failed to set dest file permissions", dst);
    // A clone of a file of its own also keeps the source's times, as a copy does not.
    if (shared && purpose == Purpose::OwnFile) {
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        if (::futimens(out.get(), times) != 0)
            return fail("Failed to set dest file times", dst);
        if (::fsync(out.get()) != 0)
            return fail("Failed to flush dest file buffer", dst);
    }
    // Only a hint: whatever it did not start, the sync after writes.
    if (!shared && writeback == CopyWriteback::StartSoon)
        startWritingDataSoon(out.get());
    if (::close(out.release()) != 0) {
        err = cloneSystemError();
        qDebug() << "Failed to close dest file" << dst;
        ::unlink(dstName.constData());
        return false;
    }
    return true;
}
}  // namespace

bool cloneFile(const QString& src, const QString& dst, std::error_code& err)
{
    return cloneOrCopy(src, dst, err, Fallback::None, Source::Followed);
}

bool cloneOrCopyFile(const QString& src, const QString& dst, std::error_code& err)
{
    return cloneOrCopy(src, dst, err, Fallback::Copy, Source::Followed);
}

bool cloneOrCopyRegularFile(const QString& src, const QString& dst, std::error_code& err)
{
    return cloneOrCopy(src, dst, err, Fallback::Copy, Source::RegularOnly);
}

bool copyIntoNewFile(const QString& src, const QString& dst, std::error_code& err, CopyWriteback writeback)
{
    return cloneOrCopy(src, dst, err, Fallback::Copy, Source::RegularFollowed, Purpose::TreeFile, writeback);
}
}  // namespace Platform
