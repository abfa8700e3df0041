#include "UnnamedFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace Platform {
namespace {
// Naming goes through the descriptor's entry under /proc, which is missing in some sandboxes.
bool canNameUnnamedFiles()
{
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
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
    if (errno == EEXIST)
        return NameResult::TargetExists;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return NameResult::Failed;
}
}  // namespace Platform
