#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include "archive/ArchiveReader.h"

struct archive;

namespace OvxZip {

// Releases a libarchive disk writer: closes, then frees it.
struct DiskWriterDeleter
{
    void operator()(archive* handle) const;
};
using DiskWriter = std::unique_ptr<archive, DiskWriterDeleter>;

// Creates one zip archive with UTF-8 entry names and adds entries from disk, memory or another archive.
class ArchiveWriter
{
public:
    explicit ArchiveWriter(QString archivePath);
    virtual ~ArchiveWriter();
    Q_DISABLE_COPY_MOVE(ArchiveWriter)

    bool open();
    // Writes into an open file instead of creating the archive path, which then only names it in messages. The
    // descriptor stays the caller's: close() leaves it open.
    bool openOn(int descriptor);
    bool close();

    bool addFile(const QString& filePath, const QString& entryName);
    bool addFile(const QString& entryName, const QByteArray& data);
    bool addFile(ArchiveReader::File* file);

    // The handle through which entries are extracted onto disk with the program's fixed, safe options.
    // None when libarchive is not available; no walk opens then either.
    static DiskWriter createDiskWriter();

private:
    // Opens the writer; `openOutput` then hands it the file to write to.
    template <typename OpenOutput>
    bool openWith(OpenOutput openOutput);

    archive* m_archive = nullptr;
    QString m_filename;
    QString m_format = QStringLiteral("zip");
};

}  // namespace OvxZip
