#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QString>
#include <QStringList>

#include <ctime>
#include <functional>
#include <memory>
#include <optional>

class QFile;
struct archive;
struct archive_entry;

namespace Platform {
class ConfinedFolder;
}

namespace OvxZip {

// An entry's header kept apart from the walk that read it.
struct HeaderDeleter
{
    void operator()(archive_entry* header) const;
};
using Header = std::unique_ptr<archive_entry, HeaderDeleter>;

// Reads one archive of any format and filter libarchive knows, as forward walks over its entries.
// Each walk opens the file anew, so a reader can be walked any number of times.
class ArchiveReader
{
public:
    // One open read handle positioned at an entry.
    class File
    {
    public:
        File();
        virtual ~File();
        Q_DISABLE_COPY_MOVE(File)

        QString filename() const;
        QByteArray readAll(int* status = nullptr);
        // The contents, or nothing when they are longer than maxSize (then `tooLarge` is set) or cannot be read.
        std::optional<QByteArray> readAtMost(qint64 maxSize, bool* tooLarge = nullptr);
        QDateTime dateTime() const;
        // The data's size as the entry records it, when it records one.
        std::optional<qint64> size() const;
        int readNextHeader();
        // Where the entry's header starts, counted from where the walk began to read.
        qint64 headerPosition() const;

        // What a header says of an entry, to make one like it later without the walk that read it.
        struct EntryFacts
        {
            unsigned int type = 0;
            unsigned int permissions = 0;
            std::optional<qint64> size;
            std::optional<timespec> accessed;
            std::optional<timespec> modified;
        };
        EntryFacts facts() const;
        static Header headerOf(const QString& name, const EntryFacts& facts);
        // Answers from `header` in place of this walk's own header (a zip's central directory knows more than its
        // local headers); the data still comes from this walk. `header` stays the caller's, and must last until
        // the next entry.
        void useHeader(archive_entry* header) { m_entry = header; }
        bool skip();
        bool isFile() const;
        bool isFolder() const;
        // A hard link is a regular-file entry that names another entry instead of carrying content.
        bool isHardLink() const;
        bool isSymLink() const;
        QString error() const;
        // Why the last writeFile failed (a refusal or the writer's error), for messages.
        QString writeError() const { return m_writeError; }

        bool writeFile(archive* out, const QString& targetName, bool notBlock = false);
        // With a root folder, links whose target leaves the root and special files are refused, and a
        // hard-link target is rewritten to its absolute place inside the root. `entryPrefix` is the part cut
        // from entry names when a sub-folder is extracted; hard-link targets are entry names and lose it too.
        bool writeFile(archive* out,
                       const QString& targetName,
                       std::optional<QDir> root,
                       bool notBlock = false,
                       const QString& entryPrefix = QString());

        enum class FolderWrite { Written, NotCreated, Failed };
        // Writes a regular file entry (no hard link) at `relative` below the folder, with the permissions and
        // times the disk writer would give it. NotCreated: nothing was written because the file could not be
        // made there (a link on the way, a folder of that name), so the disk writer may take the entry and
        // apply its own rules.
        // `beforeBlock`, when set, is asked before each block with its size; false stops the write as failed, with
        // `stopReason` as the write error. A failed write leaves no file. `dataBytes`, when set, is added the bytes of
        // data the entry held.
        FolderWrite writeFileBelow(Platform::ConfinedFolder& folder,
                                   const QString& relative,
                                   const std::function<bool(qint64 size, QString& stopReason)>& beforeBlock = {},
                                   qint64* dataBytes = nullptr);

    private:
        friend class ArchiveReader;
        archive* m_archive = nullptr;
        archive_entry* m_entry = nullptr;
        QString m_writeError;
        // The file a walk from an offset reads.
        std::unique_ptr<QFile> m_source;
    };

    // How walks read a zip. Seeking reads the central directory first and knows every format libarchive does;
    // ZipStreaming reads zip entries front to back from their local headers, so a walk that stops early
    // reads only that far into the file, but it reads nothing but zips and fails on a stored entry whose size
    // comes after its data.
    enum class Reading { Seeking, ZipStreaming };

    explicit ArchiveReader(QString archivePath, size_t blockSize = 10240, Reading reading = Reading::Seeking);
    virtual ~ArchiveReader() = default;

    bool collectFiles(bool onlyFiles = true);
    QStringList getFiles() const { return m_fileNames; }
    QString getZipName() const { return m_archivePath; }
    size_t blockSize() const { return m_blockSize; }
    Reading reading() const { return m_reading; }
    // Walks begin reading `offset` bytes into the file, as if the archive began there: for ZipStreaming, where an
    // entry's local header starts.
    void startAt(qint64 offset) { m_startOffset = offset; }

    // Walks the entries until the callback stops it or the archive ends; false when the callback fails or an
    // entry header cannot be read.
    bool parse(const std::function<bool(File*, bool&)>& callback);
    bool parse(const std::function<bool(File*)>& callback);
    std::unique_ptr<File> goToFile(const QString& name);

    // Answers from the names gathered by collectFiles().
    bool exists(const QString& path) const;

private:
    std::unique_ptr<File> openWalk();

    QString m_archivePath;
    size_t m_blockSize;
    Reading m_reading;
    qint64 m_startOffset = 0;
    QStringList m_fileNames;
};

}  // namespace OvxZip
