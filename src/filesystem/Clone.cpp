#include "Clone.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "filesystem/FileIO.h"
#include "filesystem/FilesystemType.h"
#include "filesystem/PathUtils.h"
#include "filesystem/StdPath.h"

namespace FS {
namespace {
std::error_code cloneSystemError()
{
    return {errno, std::system_category()};
}

bool reflinkUnsupported(const std::error_code& err)
{
    return err == std::errc::operation_not_supported || err == std::errc::invalid_argument ||
           err == std::errc::cross_device_link || err == std::errc::inappropriate_io_control_operation;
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

clone::clone(const QString& src, const QString& dst, QObject* parent) : QObject(parent), m_src(src), m_dst(dst) {}

bool clone::operator()(const QString& offset, bool dryRun)
{
    const QString srcRoot = m_src.absolutePath();
    const QString dstRoot = m_dst.absolutePath();
    if (!canClone(srcRoot, dstRoot)) {
        qWarning() << "Can not clone: not same device or not clone/reflink filesystem";
        qDebug() << "Source path:" << srcRoot;
        qDebug() << "Destination path:" << dstRoot;
        emit cloneFailed(srcRoot, dstRoot);
        return false;
    }

    m_cloned = 0;
    m_failedClones.clear();

    const QString src = PathCombine(srcRoot, offset);
    const QString dst = PathCombine(dstRoot, offset);

    m_walker.walk(src, dst, [&](const TreeEntry& entry) { cloneOne(entry, dryRun); });
    return m_failedClones.isEmpty();
}

void clone::cloneOne(const TreeEntry& entry, bool dryRun)
{
    std::error_code err;
    if (!dryRun) {
        ensureFilePathExists(entry.target);
        clone_file(entry.source, entry.target, err);
    }
    if (err) {
        qDebug() << "Failed to clone files: error" << err.value() << "message" << systemErrorText(err);
        qDebug() << "Source file:" << entry.source;
        qDebug() << "Destination file:" << entry.target;
        m_failedClones.append({entry.source, entry.target});
        emit cloneFailed(entry.source, entry.target);
        return;
    }
    m_cloned++;
    emit fileCloned(entry.source, entry.target);
}

bool clone_file(const QString& src, const QString& dst, std::error_code& err)
{
    err.clear();
    const QString srcPath = QFileInfo(src).absoluteFilePath();
    const QString dstPath = QFileInfo(dst).absoluteFilePath();

    const FilesystemInfo srcInfo = statFS(srcPath);
    const FilesystemInfo dstInfo = statFS(dstPath);
    if (srcInfo.rootPath != dstInfo.rootPath || srcInfo.fsType != dstInfo.fsType) {
        err = std::make_error_code(std::errc::not_supported);
        qWarning() << "reflink/clone must be to the same device and filesystem! src and dst root filesystems do not "
                      "match.";
        return false;
    }

    if (ioctl_clone(srcPath, dstPath, err))
        return true;
    qDebug() << "failed ioctl_clone";
    if (reflinkUnsupported(err)) {
        qWarning() << "clone/reflink not supported on this file system!";
        qWarning() << "Reflinks need btrfs, XFS formatted with reflink support, bcachefs or ZFS 2.2 or later.";
    }
    return false;
}

bool ioctl_clone(const QString& src, const QString& dst, std::error_code& err)
{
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
}  // namespace FS
