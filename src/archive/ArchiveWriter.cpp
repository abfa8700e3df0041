/*
 * Builds an archive through one libarchive write handle, and separately makes the handles used to
 * extract entries onto disk. Both ways of opening run through openWith, which allocates m_archive,
 * configures it and then attaches the output. The addFile overloads append to that handle and
 * refuse while it is null, so the order is open, add entries, close. Closing completes the archive
 * and resets the handle to null; the destructor does the same if the caller has not.
 */
#include "ArchiveWriter.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include "archive/LibArchive.h"
#include "platform/FileFacts.h"

namespace OvxZip {
namespace {

// libarchive returns null when the handle holds no error, which becomes an empty string here. Must
// be called before the handle is freed.
QString writerErrorText(archive* handle)
{
    const char* text = lib().archive_error_string(handle);
    return QString::fromUtf8(text ? text : "");
}

using WriterEntryPtr = std::unique_ptr<archive_entry, decltype(LibArchive::Functions::archive_entry_free)>;

// Bytes read from disk per step; also the size of the stack buffer in addFile.
constexpr qint64 g_diskCopyChunk = 8192;

}  // namespace

// Both results are dropped, so a caller that must know whether the last writes reached the disk
// has to close the handle itself first.
void DiskWriterDeleter::operator()(archive* handle) const
{
    if (!handle)
        return;
    lib().archive_write_close(handle);
    lib().archive_write_free(handle);
}

ArchiveWriter::ArchiveWriter(QString archivePath) : m_filename(std::move(archivePath)) {}

ArchiveWriter::~ArchiveWriter()
{
    // The result is lost here; call close() beforehand to learn whether the archive was completed.
    // A second close does nothing, because the handle is null by then.
    close();
}

bool ArchiveWriter::open()
{
    // Held in a local so that the pointer given to libarchive stays valid while openWith runs the
    // lambda.
    const QByteArray path = QFile::encodeName(m_filename);
    return openWith([&path](archive* handle) { return lib().archive_write_open_filename(handle, path.constData()); });
}

bool ArchiveWriter::openOn(int descriptor)
{
    return openWith([descriptor](archive* handle) { return lib().archive_write_open_fd(handle, descriptor); });
}

// When a step fails after the allocation, the handle stays in m_archive and is released by close()
// or the destructor.
template <typename OpenOutput>
bool ArchiveWriter::openWith(OpenOutput openOutput)
{
    if (m_filename.isEmpty()) {
        qCritical() << "Archive m_filename not set.";
        return false;
    }
    if (!LibArchive::functions()) {
        qCritical() << "Failed to open archive file:" << m_filename << "- libarchive is not available";
        return false;
    }
    m_archive = lib().archive_write_new();
    if (!m_archive) {
        qCritical() << "Archive not initialized.";
        return false;
    }
    const auto failed = [this]() {
        qCritical() << "Failed to open archive file:" << m_filename << "-" << writerErrorText(m_archive);
        return false;
    };
    if (lib().archive_write_set_format_by_name(m_archive, m_format.toUtf8().constData()) != ARCHIVE_OK)
        return failed();
    // Options go to the chosen format, so this must follow the format call, and libarchive takes
    // them only before the output is opened.
    if (lib().archive_write_set_options(m_archive, "hdrcharset=UTF-8") != ARCHIVE_OK)
        return failed();
    if (openOutput(m_archive) != ARCHIVE_OK)
        return failed();
    return true;
}

bool ArchiveWriter::close()
{
    if (!m_archive)
        return true;
    bool result = true;
    // Closing writes the zip's central directory, so the archive can still fail here after every
    // addFile succeeded. The handle is freed either way.
    if (lib().archive_write_close(m_archive) != ARCHIVE_OK) {
        qCritical() << "Failed to close archive" << m_filename << "-" << writerErrorText(m_archive);
        result = false;
    }
    // A freed handle has no error text left to tell.
    if (lib().archive_write_free(m_archive) != ARCHIVE_OK) {
        qCritical() << "Failed to free archive" << m_filename;
        result = false;
    }
    m_archive = nullptr;
    return result;
}

// QFileInfo::exists() follows links, so a link whose target is missing is refused at the start.
bool ArchiveWriter::addFile(const QString& filePath, const QString& entryName)
{
    if (!m_archive) {
        qCritical() << "Archive not initialized.";
        return false;
    }
    const QFileInfo info(filePath);
    if (!info.exists()) {
        qCritical() << "File does not exist:" << filePath;
        return false;
    }
    WriterEntryPtr entry(lib().archive_entry_new(), lib().archive_entry_free);
    if (!entry) {
        qCritical() << "Failed to create archive entry";
        return false;
    }
    lib().archive_entry_set_pathname_utf8(entry.get(), entryName.toUtf8().constData());

    // Like opening the file, the facts follow a link: times, size and permission bits come from its target.
    const std::optional<Platform::FileFacts> facts = Platform::fileFacts(info.absoluteFilePath());
    // This comes before the link branch, so a link to a folder is refused just like a folder.
    if (!facts || facts->kind == Platform::FileFacts::Kind::Directory) {
        qCritical() << "Failed to stat file:" << filePath;
        return false;
    }
    // A mode without any read bit is replaced further down: 0200 becomes 0644, while 0300, having
    // an execute bit, becomes 0755.
    lib().archive_entry_set_perm(entry.get(), facts->mode);
    lib().archive_entry_set_size(entry.get(), facts->size);
    lib().archive_entry_set_atime(entry.get(), facts->accessed.seconds, facts->accessed.nanoseconds);
    lib().archive_entry_set_mtime(entry.get(), facts->modified.seconds, facts->modified.nanoseconds);
    lib().archive_entry_set_ctime(entry.get(), facts->changed.seconds, facts->changed.nanoseconds);
    // Owner ids mean nothing on another machine.
    lib().archive_entry_set_uid(entry.get(), 0);
    lib().archive_entry_set_gid(entry.get(), 0);

    // The link test uses `info` because `facts` describe the target and would report a regular
    // file.
    if (info.isSymLink()) {
        // The link text as stored, so relative links stay relative inside the archive.
        const QByteArray target = Platform::symbolicLinkText(info.absoluteFilePath());
        if (target.isEmpty()) {
            qCritical() << "Failed to stat file:" << filePath;
            return false;
        }
        lib().archive_entry_set_filetype(entry.get(), AE_IFLNK);
        lib().archive_entry_copy_symlink(entry.get(), target.constData());
        // Replaces the target's size set above, since no data follows a link's header.
        lib().archive_entry_set_size(entry.get(), 0);
    } else if (facts->kind == Platform::FileFacts::Kind::Regular) {
        lib().archive_entry_set_filetype(entry.get(), AE_IFREG);
    } else {
        qCritical() << "Unsupported file type:" << filePath;
        return false;
    }
    // Readable by standard tools even when the source carries no useful bits.
    if ((lib().archive_entry_perm(entry.get()) & 0444) == 0)
        lib().archive_entry_set_perm(entry.get(), (facts->mode & 0111) ? 0755 : 0644);

    if (lib().archive_write_header(m_archive, entry.get()) != ARCHIVE_OK) {
        qCritical() << "Failed to write header for:" << entryName << "-" << writerErrorText(m_archive);
        return false;
    }
    // The header already carries the link text; reading on would store the target's contents.
    if (info.isSymLink())
        return true;

    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical() << "Failed to open file:" << filePath << "error:" << file.errorString();
        return false;
    }
    char buffer[g_diskCopyChunk];
    // A file of 20000 bytes goes out as 8192, 8192 and 3616 bytes. An empty file skips the loop
    // and consists of its header alone.
    while (!file.atEnd()) {
        const qint64 read = file.read(buffer, g_diskCopyChunk);
        if (read < 0) {
            qCritical() << "Read error in file:" << filePath;
            return false;
        }
        if (lib().archive_write_data(m_archive, buffer, static_cast<size_t>(read)) < 0) {
            qCritical() << "Write error in archive for:" << entryName;
            return false;
        }
    }
    return true;
}

// The entry is always a regular file with mode 0644, and no times are set on it. Empty data still
// gives an entry, of size 0.
bool ArchiveWriter::addFile(const QString& entryName, const QByteArray& data)
{
    if (!m_archive) {
        qCritical() << "Archive not initialized.";
        return false;
    }
    WriterEntryPtr entry(lib().archive_entry_new(), lib().archive_entry_free);
    if (!entry) {
        qCritical() << "Failed to create archive entry";
        return false;
    }
    lib().archive_entry_set_pathname_utf8(entry.get(), entryName.toUtf8().constData());
    lib().archive_entry_set_perm(entry.get(), 0644);
    lib().archive_entry_set_filetype(entry.get(), AE_IFREG);
    lib().archive_entry_set_size(entry.get(), data.size());

    if (lib().archive_write_header(m_archive, entry.get()) != ARCHIVE_OK) {
        qCritical() << "Failed to write header for:" << entryName << "-" << writerErrorText(m_archive);
        return false;
    }
    if (lib().archive_write_data(m_archive, data.constData(), static_cast<size_t>(data.size())) < 0) {
        qCritical() << "Write error in archive for:" << entryName << "-" << writerErrorText(m_archive);
        return false;
    }
    return true;
}

// The walk that owns `file` does the copying into this writer's handle. `file` must not be null
// and should still stand at the entry to copy.
bool ArchiveWriter::addFile(ArchiveReader::File* file)
{
    if (!m_archive) {
        qCritical() << "Archive not initialized.";
        return false;
    }
    return file->writeFile(m_archive, QString(), true);
}

DiskWriter ArchiveWriter::createDiskWriter()
{
    if (!LibArchive::functions())
        return DiskWriter();
    // On POSIX systems libarchive learns the umask by setting it to another value and putting it
    // back. The umask belongs to the whole process, so two threads doing this at once could pick
    // up each other's temporary value. Only the creation needs the lock.
    QMutexLocker lock(&LibArchive::umaskMutex());
    DiskWriter writer(lib().archive_write_disk_new());
    lock.unlock();
    // Modes follow the umask (execute bits kept); no ACLs, flags or owners from the archive; links and
    // ".." may never lead the writer outside.
    lib().archive_write_disk_set_options(
        writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    lib().archive_write_disk_set_standard_lookup(writer.get());
    return writer;
}

}  // namespace OvxZip
