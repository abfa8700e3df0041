/*
 * Looks a path up with lstat, so a link gives its own identity; a failed look gives nothing and
 * leaves `names` untouched.
 */
#include "EntryIdentity.h"

#include <sys/stat.h>
#include <QFile>

namespace Platform {
std::optional<EntryIdentity> entryIdentity(const QString& path, quint64* names)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    if (names)
        *names = quint64(info.st_nlink);
    return EntryIdentity{quint64(info.st_dev), quint64(info.st_ino)};
}
}  // namespace Platform
