/*
 * Lets the kernel check the target and rename in one call, so no other process can create the
 * target between a check and the move.
 */
#include "MoveWithoutReplacing.h"

#include <fcntl.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstdio>

namespace Platform {
namespace {
// Must run directly after the failing call, before anything else can overwrite errno.
MoveResult failed(int* systemError)
{
    if (systemError)
        *systemError = errno;
    return MoveResult::Failed;
}
}  // namespace

MoveResult moveWithoutReplacing(const QString& from, const QString& to, int* systemError)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return MoveResult::Moved;
    if (errno == EEXIST)
        return MoveResult::TargetExists;
    // EINVAL and ENOSYS say that the flag or the call is not supported here; other errors, such as
    // EXDEV, are final.
    if (errno != EINVAL && errno != ENOSYS)
        return failed(systemError);
    // File systems without the no-replace rename: a hard link also refuses an existing target.
    if (::link(source.constData(), target.constData()) != 0)
        return errno == EEXIST ? MoveResult::TargetExists : failed(systemError);
    ::unlink(source.constData());
    return MoveResult::Moved;
}
}  // namespace Platform
