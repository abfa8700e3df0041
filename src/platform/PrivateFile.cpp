/*
 * Reads and publishes small files whose content must stay with one user. Reading opens first and
 * then judges the open descriptor, so the file checked is the file read. Publishing writes a
 * temporary file, syncs it, moves it to its name without replacing anything and syncs the folder;
 * that order keeps a crash from leaving the name on incomplete data.
 */
#include "PrivateFile.h"

#include <QFile>
#include <QFileInfo>

#include "platform/FileFacts.h"
#include "platform/MoveWithoutReplacing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

namespace Platform {
PrivateFileRead readPrivateFile(const QString& path, qsizetype size)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return {errno == ENOENT ? PrivateFileRead::State::Missing : PrivateFileRead::State::Unreadable, {}};
    struct stat info
    {
    };
    // One byte more than wanted shows a file that is too long.
    QByteArray data(size + 1, '\0');
    // Only a regular file is read; for a folder or FIFO got stays -1.
    const bool statOk = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const ssize_t got = statOk ? ::read(fd, data.data(), data.size()) : -1;
    ::close(fd);
    // Any group or other bit refuses the file: 0640 & 077 leaves 040. With a size of 32 up to 33
    // bytes are asked for, so a longer file gives 33 and fails the comparison.
    if (!statOk || info.st_uid != ::getuid() || (info.st_mode & 077) != 0 || got != size)
        return {PrivateFileRead::State::Unusable, {}};
    data.truncate(size);
    return {PrivateFileRead::State::Read, data};
}

PublishResult publishPrivateFile(const QString& path, const QByteArray& data, const FolderSync& syncFolder)
{
    const QByteArray target = QFile::encodeName(path);
    // Beside the target, hence on the same file system, which the rename needs. mkostemp()
    // replaces the X's in place.
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return PublishResult::Failed;
    const bool written =
        ::fchmod(fd, 0600) == 0 && ::write(fd, data.constData(), data.size()) == data.size() && ::fsync(fd) == 0;
    ::close(fd);
    const MoveResult moved = written ? moveWithoutReplacing(QFile::decodeName(temporary), path) : MoveResult::Failed;
    // When another process published first, this copy is dropped as well.
    if (moved != MoveResult::Moved)
        ::unlink(temporary.constData());
    switch (moved) {
        case MoveResult::Moved: {
            // Whatever is sealed under the file is saved next, maybe in another folder: the name comes first.
            const QString folder = QFileInfo(path).absolutePath();
            // Until the folder is synced, a crash could lose the new name although the data is on
            // disk.
            const bool named = syncFolder ? syncFolder(folder) : Platform::syncFolder(folder);
            return named ? PublishResult::Created : PublishResult::Failed;
        }
        case MoveResult::TargetExists:
            return PublishResult::AlreadyExists;
        case MoveResult::Failed:
            break;
    }
    return PublishResult::Failed;
}

bool restrictFolderToUser(const QString& folder)
{
    return ::chmod(QFile::encodeName(folder).constData(), 0700) == 0;
}
}  // namespace Platform
