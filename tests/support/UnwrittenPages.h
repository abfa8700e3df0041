#pragma once

#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <QFile>
#include <QString>
#include <optional>

// How many of a file's pages in the page cache wait to be written; none where the system cannot say (a kernel
// without the call), where the file's pages never go to a disk (tmpfs), or where the cache holds none of them (a
// clone, a file system that caches elsewhere).
inline std::optional<quint64> unwrittenPagesOf(const QString& path)
{
    constexpr long cachestatCall = 451;
    constexpr long tmpfsMagic = 0x01021994;
    struct Range
    {
        quint64 offset = 0;
        quint64 length = 0;
    } range;
    struct Stat
    {
        quint64 cached, dirty, writeback, evicted, recentlyEvicted;
    } stat{};
    QFile file(path);
    struct statfs fileSystem
    {
    };
    if (!file.open(QIODevice::ReadOnly) || ::fstatfs(file.handle(), &fileSystem) != 0 ||
        long(fileSystem.f_type) == tmpfsMagic || ::syscall(cachestatCall, file.handle(), &range, &stat, 0) != 0 ||
        stat.cached == 0)
        return std::nullopt;
    return stat.dirty;
}
