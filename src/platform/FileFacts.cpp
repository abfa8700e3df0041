/*
 * Wraps file status, sync and descriptor calls in Qt types; where a failure is told, it comes as
 * nothing, an empty text, false, 0 or -1, without the reason. Looks by path and looks from a held
 * folder meet in one helper, so both follow links and fill the same fields. The sync by path opens
 * a descriptor for the one call and hands it to the sync by descriptor. The figure for unwritten
 * data is read in one function and parsed in another that touches no file.
 */
#include "FileFacts.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <climits>

namespace Platform {
namespace {
FileTime fileTime(const struct timespec& time)
{
    return {time.tv_sec, time.tv_nsec};
}

FileFacts factsOf(const struct stat& st)
{
    FileFacts facts;
    facts.kind = S_ISREG(st.st_mode)   ? FileFacts::Kind::Regular
                 : S_ISDIR(st.st_mode) ? FileFacts::Kind::Directory
                                       : FileFacts::Kind::Other;
    // The mask drops the file type bits, already told by `kind`: 0100644 becomes 0644.
    facts.mode = st.st_mode & 07777;
    facts.size = st.st_size;
    facts.fileSystem = quint64(st.st_dev);
    facts.accessed = fileTime(st.st_atim);
    facts.modified = fileTime(st.st_mtim);
    facts.changed = fileTime(st.st_ctim);
    return facts;
}

// Facts of the file `path` names from the open `folder`, following links.
std::optional<FileFacts> factsAt(int folder, const char* path)
{
    struct stat st
    {
    };
    // With no flags a link is followed, so a dangling one gives nothing.
    if (::fstatat(folder, path, &st, 0) != 0)
        return std::nullopt;
    return factsOf(st);
}
}  // namespace

std::optional<FileFacts> fileFacts(const QString& path)
{
    return factsAt(AT_FDCWD, QFile::encodeName(path).constData());
}

FolderFacts::FolderFacts(const QString& folder)
    : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{}

FolderFacts::~FolderFacts()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// A failed open in the constructor shows only here, as nothing for each look. An absolute
// `relative` would be looked up from the root, not from the folder.
std::optional<FileFacts> FolderFacts::of(const char* relative) const
{
    return m_fd >= 0 ? factsAt(m_fd, relative) : std::nullopt;
}

QByteArray symbolicLinkText(const QString& path)
{
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target.data(), target.size());
    if (length <= 0)
        return {};
    // readlink writes no closing null, so its length alone marks where the text ends.
    target.truncate(length);
    return target;
}

bool touchFile(const QString& path)
{
    // Null times set both access and modification time to now.
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0) == 0;
}

bool syncFileSystemOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = syncFileSystemOf(fd);
    ::close(fd);
    return synced;
}

int duplicateDescriptor(int descriptor)
{
    // The caller owns the new descriptor and closes it apart from the first; both share one file
    // position.
    return ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
}

void closeDescriptor(int descriptor)
{
    ::close(descriptor);
}

quint64 fileSystemOf(int descriptor)
{
    struct stat info
    {
    };
    return ::fstat(descriptor, &info) == 0 ? quint64(info.st_dev) : 0;
}

bool hasNoName(int descriptor)
{
    struct stat info
    {
    };
    return ::fstat(descriptor, &info) == 0 && info.st_nlink == 0;
}

bool syncFileSystemOf(int descriptor)
{
    return ::syncfs(descriptor) == 0;
}

std::optional<qint64> unwrittenFileData()
{
    QFile report(QStringLiteral("/proc/meminfo"));
    if (!report.open(QIODevice::ReadOnly))
        return std::nullopt;
    return unwrittenFileData(report.readAll());
}

std::optional<qint64> unwrittenFileData(QByteArrayView memoryReport)
{
    qint64 kibibytes = 0;
    int found = 0;
    for (const QByteArray& line : memoryReport.toByteArray().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon);
        // Whole names are compared, so a line such as "WritebackTmp" is not counted.
        if (colon < 0 || (name != "Dirty" && name != "Writeback"))
            continue;
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (!value.endsWith(" kB"))
            return std::nullopt;
        bool ok = false;
        const qint64 amount = value.chopped(3).trimmed().toLongLong(&ok);
        // Two amounts at this limit still fit in 64 bits once added and multiplied by 1024.
        if (!ok || amount < 0 || amount > LLONG_MAX / 2048)
            return std::nullopt;
        kibibytes += amount;
        ++found;
    }
    // One figure alone would pass for the whole, so it gives nothing. With 120 kB dirty and 8 kB
    // in writeback the answer is 128 * 1024 = 131072 bytes.
    if (found != 2)
        return std::nullopt;
    return kibibytes * 1024;
}

bool syncFolder(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Offset 0 with length 0 covers the file to its end.
void startWritingData(int descriptor)
{
    ::sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool syncFileData(int descriptor)
{
    return ::fdatasync(descriptor) == 0;
}
}  // namespace Platform
