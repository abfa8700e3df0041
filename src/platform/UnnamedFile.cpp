#include "UnnamedFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <QFile>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace Platform {
namespace {
// Cleared once naming has been refused: later files then get a temporary name from the start.
std::atomic<bool> g_namingWorks{true};

// Naming goes through the descriptor's entry under /proc, which is missing in some sandboxes.
bool canNameUnnamedFiles()
{
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available && g_namingWorks.load(std::memory_order_relaxed);
}

// Errors that say the system will not link through /proc at all (a security policy, or entries there that are
// not links to the open file), rather than something about this one target.
bool refusesNaming(int error)
{
    return error == EPERM || error == EACCES || error == EXDEV || error == EOPNOTSUPP;
}
}  // namespace

int createUnnamedFile(const QString& folder)
{
    if (!canNameUnnamedFiles())
        return -1;
    return ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

void discardUnnamedFile(int descriptor)
{
    ::close(descriptor);
}

NameResult nameUnnamedFile(int descriptor, const QString& target, QString* error)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(descriptor);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(target).constData(), AT_SYMLINK_FOLLOW) == 0)
        return NameResult::Named;
    const int cause = errno;
    if (cause == EEXIST)
        return NameResult::TargetExists;
    if (refusesNaming(cause))
        g_namingWorks.store(false, std::memory_order_relaxed);
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(cause));
    return NameResult::Failed;
}
}  // namespace Platform
