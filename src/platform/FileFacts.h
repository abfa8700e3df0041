#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace Platform {
struct FileTime
{
    qint64 seconds = 0;
    long nanoseconds = 0;
};

// What the system records about one file, with the permission bits in full (set-id and sticky included).
struct FileFacts
{
    enum class Kind { Regular, Directory, Other };
    Kind kind = Kind::Other;
    quint32 mode = 0;
    qint64 size = 0;
    // Which file system holds it, as fileSystemOf() tells it.
    quint64 fileSystem = 0;
    FileTime accessed;
    FileTime modified;
    FileTime changed;
};

// Facts of the file a path names, following links; nothing when it cannot be read.
std::optional<FileFacts> fileFacts(const QString& path);
// The text stored in a symbolic link as written, so relative links stay relative; empty for no link.
QByteArray symbolicLinkText(const QString& path);
// Sets access and modification time to now; false when the file is missing or cannot be changed.
bool touchFile(const QString& path);
// Flushes everything written to the file system that holds the path to disk.
bool syncFileSystemOf(const QString& path);
// Flushes the data written through an open file descriptor to disk (metadata only where reading needs it).
bool syncFileData(int descriptor);
// Starts writing the file's data to disk without waiting for it, so a later sync has less left to wait for.
void startWritingData(int descriptor);
// A second descriptor of the same open file (closed on exec), or -1.
int duplicateDescriptor(int descriptor);
void closeDescriptor(int descriptor);
// Which file system holds an open file; 0 when it cannot be told.
quint64 fileSystemOf(int descriptor);
// Whether an open file has lost its last name: its last close then frees it, which waits on the disk.
bool hasNoName(int descriptor);
// Flushes everything written to the file system that holds an open file to disk.
bool syncFileSystemOf(int descriptor);
// How much file data the whole machine holds that is not on disk yet (waiting or being written), from the
// kernel's memory report; nothing when that cannot be read. A sync of a whole file system waits for its share.
std::optional<qint64> unwrittenFileData();
// The same figure from the text of such a report ("Dirty:" and "Writeback:" in kB).
std::optional<qint64> unwrittenFileData(QByteArrayView memoryReport);
// Flushes a folder's own entries (names given, renamed or removed in it) to disk; false when it is no folder.
bool syncFolder(const QString& path);

// A folder held open, so that files below it are looked at from there by name: each look is spared the walk
// from the working folder, which counts for thousands of files. Looks may run on several threads at once.
class FolderFacts final
{
public:
    // A link to the folder is followed, as for any path.
    explicit FolderFacts(const QString& folder);
    ~FolderFacts();
    FolderFacts(const FolderFacts&) = delete;
    FolderFacts& operator=(const FolderFacts&) = delete;

    // Facts of the file that `relative` (in the file system's encoding) names below the folder, following
    // links; nothing when it cannot be read, or the folder could not be opened.
    std::optional<FileFacts> of(const char* relative) const;

private:
    int m_fd = -1;
};
}  // namespace Platform
