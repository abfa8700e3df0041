/*
 * Creates and removes files below a root by walking the path one name at a time with the *at
 * system calls, so no step resolves a longer path that could pass through a link. createFile() and
 * removeFile() check the last name, get the parent's handle from folder(), then act on that name
 * alone. folder() caches the handles it opens and keeps ownership of them. Failures below the root
 * land in the folder's own error text, and those of writing in the File's.
 */
#include "ConfinedFolder.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace Platform {
namespace {
// Deep trees keep at most this many folders open; the next file then starts again from the root.
constexpr qsizetype g_maxKeptFolders = 256;

// With a slash or ".." in it, a single name could lead out of its parent folder.
bool isPlainName(const QByteArray& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/');
}

int enterFolder(int parent, const char* name)
{
    // O_NOFOLLOW guards only the last part of a path, which is enough here because the name is a
    // single part.
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
}  // namespace

ConfinedFolder::File::~File()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The source is left with -1, so its destructor does not close the handle that moved.
ConfinedFolder::File::File(File&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_end(other.m_end), m_error(std::move(other.m_error))
{}

bool ConfinedFolder::File::fail()
{
    // Must run right after the failed call, before anything else can change errno.
    m_error = errorText(errno);
    return false;
}

bool ConfinedFolder::File::writeAt(const void* data, qint64 size, qint64 offset)
{
    const char* bytes = static_cast<const char*>(data);
    // pwrite may take fewer bytes than asked. Of 10 bytes at offset 100, a first call taking 4
    // leaves 6 for offset 104, and m_end becomes 110.
    while (size > 0) {
        const ssize_t written = ::pwrite(m_fd, bytes, size_t(size), offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail();
        }
        bytes += written;
        size -= written;
        offset += written;
    }
    m_end = std::max(m_end, offset);
    return true;
}

bool ConfinedFolder::File::ensureSize(qint64 size)
{
    // Never shrinks the file: with m_end at 110, a size of 50 changes nothing and 200 adds a hole
    // of 90 bytes.
    if (size <= m_end)
        return true;
    if (::ftruncate(m_fd, size) != 0)
        return fail();
    m_end = size;
    return true;
}

bool ConfinedFolder::File::setTimes(std::optional<timespec> accessed, std::optional<timespec> modified)
{
    // With UTIME_NOW in the nanoseconds field, the system ignores the seconds.
    const timespec now{0, UTIME_NOW};
    const timespec times[2] = {accessed.value_or(now), modified.value_or(now)};
    return ::futimens(m_fd, times) == 0 || fail();
}

bool ConfinedFolder::File::close()
{
    // The handle is given up even when closing fails, so the destructor cannot close a number that
    // may already belong to another file.
    const int fd = std::exchange(m_fd, -1);
    return ::close(fd) == 0 || fail();
}

ConfinedFolder::ConfinedFolder(const QString& root)
{
    // No O_NOFOLLOW here: the root itself may be reached through a link, and only what lies below
    // it is held to the rule.
    m_root = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_root < 0)
        fail(root, errno);
}

ConfinedFolder::~ConfinedFolder()
{
    forgetFolders();
    if (m_root >= 0)
        ::close(m_root);
}

void ConfinedFolder::forgetFolders()
{
    for (const int fd : std::as_const(m_folders))
        ::close(fd);
    m_folders.clear();
}

void ConfinedFolder::fail(const QString& path, int error)
{
    m_error = QString("%1: %2").arg(path, errorText(error));
}

// Works upwards by recursion: "a/b" asks for "a", which asks for "", the root. The result is
// borrowed; the caller must not close it, and a later call may.
int ConfinedFolder::folder(const QString& relative)
{
    if (relative.isEmpty())
        return m_root;
    if (const auto kept = m_folders.constFind(relative); kept != m_folders.constEnd())
        return *kept;
    const qsizetype slash = relative.lastIndexOf('/');
    const int parent = folder(slash < 0 ? QString() : relative.left(slash));
    if (parent < 0)
        return -1;
    const QByteArray name = QFile::encodeName(relative.mid(slash + 1));
    if (!isPlainName(name)) {
        fail(relative, EINVAL);
        return -1;
    }
    int fd = enterFolder(parent, name.constData());
    if (fd < 0 && errno == ENOENT) {
        // EEXIST means that another program made the name in the meantime; entering it again
        // decides whether it is a real folder.
        if (::mkdirat(parent, name.constData(), 0777) != 0 && errno != EEXIST) {
            fail(relative, errno);
            return -1;
        }
        fd = enterFolder(parent, name.constData());
    }
    if (fd < 0) {
        fail(relative, errno);
        return -1;
    }
    // The parent's handle is not needed again for this path, so dropping all of them here is safe.
    if (m_folders.size() >= g_maxKeptFolders)
        forgetFolders();
    // Added after the clearing, so the handle returned is not among those just closed.
    m_folders.insert(relative, fd);
    return fd;
}

ConfinedFolder::File ConfinedFolder::createFile(const QString& relative, mode_t permissions)
{
    m_error.clear();
    if (m_root < 0) {
        fail(relative, EBADF);
        return File();
    }
    const qsizetype slash = relative.lastIndexOf('/');
    const QByteArray name = QFile::encodeName(relative.mid(slash + 1));
    if (!isPlainName(name)) {
        fail(relative, EINVAL);
        return File();
    }
    // Comes after the name check, so a refused name leaves no new folders behind.
    const int parent = folder(slash < 0 ? QString() : relative.left(slash));
    if (parent < 0)
        return File();
    // O_EXCL makes the open fail on any existing name, links included, so a handle from it belongs
    // to a new file.
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(parent, name.constData(), flags, permissions);
    // The old name is removed, never written into: it may be a link or share its data with a hard link.
    if (fd < 0 && errno == EEXIST && ::unlinkat(parent, name.constData(), 0) == 0)
        fd = ::openat(parent, name.constData(), flags, permissions);
    if (fd < 0)
        fail(relative, errno);
    // On failure this wraps -1, and the reason is in the folder's errorString(), not the File's.
    return File(fd);
}

bool ConfinedFolder::removeFile(const QString& relative)
{
    m_error.clear();
    const qsizetype slash = relative.lastIndexOf('/');
    const QByteArray name = QFile::encodeName(relative.mid(slash + 1));
    if (m_root < 0 || !isPlainName(name)) {
        fail(relative, m_root < 0 ? EBADF : EINVAL);
        return false;
    }
    const int parent = folder(slash < 0 ? QString() : relative.left(slash));
    if (parent < 0)
        return false;
    // Without flags, unlinkat removes a link itself rather than its target, and refuses a folder.
    if (::unlinkat(parent, name.constData(), 0) != 0) {
        fail(relative, errno);
        return false;
    }
    return true;
}
}  // namespace Platform
