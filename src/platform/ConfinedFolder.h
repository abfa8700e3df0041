#pragma once

#include <QHash>
#include <QString>

#include <ctime>
#include <optional>

#include <sys/types.h>

// Creates files below one folder without ever following a link on the way: each folder of a path is
// entered from an open handle of the one above it, refusing links, so nothing that an earlier file or
// another program left in the tree can send a write outside. Folder handles are kept for the next file,
// since the files of an archive share their folders.
namespace Platform {
class ConfinedFolder final
{
public:
    // A regular file just created for writing; closed when it goes.
    class File final
    {
    public:
        File() = default;
        explicit File(int fd) : m_fd(fd) {}
        ~File();
        File(File&& other) noexcept;
        File& operator=(File&&) = delete;
        File(const File&) = delete;

        bool isOpen() const { return m_fd >= 0; }
        bool writeAt(const void* data, qint64 size, qint64 offset);
        // Extends the file with a hole up to `size` when the data ended before it.
        bool ensureSize(qint64 size);
        // Unset times become the current time.
        bool setTimes(std::optional<timespec> accessed, std::optional<timespec> modified);
        bool close();
        QString errorString() const { return m_error; }

    private:
        bool fail();

        int m_fd = -1;
        qint64 m_end = 0;
        QString m_error;
    };

    explicit ConfinedFolder(const QString& root);
    ~ConfinedFolder();
    ConfinedFolder(const ConfinedFolder&) = delete;
    ConfinedFolder& operator=(const ConfinedFolder&) = delete;

    bool isOpen() const { return m_root >= 0; }

    // Creates the regular file at `relative` (cleaned, '/'-separated, no "." or ".." parts), making missing
    // folders on the way. A file or link already at that name is replaced; a folder is not. Permissions go
    // through the umask. A file that is not open comes with errorString().
    File createFile(const QString& relative, mode_t permissions);
    // Removes the file (or link) at `relative`, reached the same way.
    bool removeFile(const QString& relative);
    // Drops the kept folder handles, after something else may have replaced a folder in the tree.
    void forgetFolders();

    QString errorString() const { return m_error; }

private:
    // The handle of the folder `relative` ("" is the root), entered and made as needed; -1 on failure.
    int folder(const QString& relative);
    void fail(const QString& path, int error);

    int m_root = -1;
    QHash<QString, int> m_folders;
    QString m_error;
};
}  // namespace Platform
