#include "EntryIdentity.h"

#include <QFile>
#include <sys/stat.h>

namespace Platform {
std::optional<EntryIdentity> entryIdentity(const QString& path)
{
    struct stat info{};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return EntryIdentity{quint64(info.st_dev), quint64(info.st_ino)};
}
}  // namespace Platform
