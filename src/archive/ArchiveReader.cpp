/*
 * Reads archives front to back through libarchive, whose functions are reached through lib().
 * openWalk() opens the archive afresh for each walk, and the File it returns is a cursor:
 * readNextHeader() moves it to the next entry, whose facts can then be asked and whose data can be
 * read once. parse(), collectFiles() and goToFile() drive that cursor, while exists() only
 * consults the names collectFiles() gathered. The current entry can be written in two ways:
 * writeFile() hands it to a libarchive writer, writeFileBelow() puts it into a
 * Platform::ConfinedFolder.
 */
#include "ArchiveReader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>

#include <cmath>

#include "archive/LibArchive.h"
#include "filesystem/ConfinedPath.h"
#include "platform/ConfinedFolder.h"
#include "util/MainThreadCheck.h"

namespace OvxZip {
namespace {

// The UTF-8 form is preferred; when it is null or empty, the native bytes are decoded with the
// local 8-bit encoding. An empty result means the entry has neither, which the callers asking for
// link targets take as "no link".
QString decodeLibArchivePath(archive_entry* entry,
                             const char* (*utf8Getter)(archive_entry*),
                             const char* (*nativeGetter)(archive_entry*))
{
    const char* utf8 = utf8Getter(entry);
    QString decoded = QString::fromUtf8(utf8 ? utf8 : "");
    if (!decoded.isEmpty())
        return decoded;
    const char* native = nativeGetter(entry);
    return QString::fromLocal8Bit(native ? native : "");
}

// libarchive gives null when no error is recorded; the text is then empty, which writeFile() uses
// to choose between the reader's and the writer's message.
QString archiveErrorText(archive* handle)
{
    const char* text = lib().archive_error_string(handle);
    return QString::fromUtf8(text ? text : "");
}

// Devices, pipes and sockets, which writeFile() refuses when it extracts below a root.
bool isSpecialFileType(unsigned int type)
{
    return type == AE_IFCHR || type == AE_IFBLK || type == AE_IFIFO || type == AE_IFSOCK;
}

// The owner can always read and write what was extracted and enter its folders; other bits stay as stored
// (set-id and sticky bits are never kept).
unsigned int usablePermissions(archive_entry* entry, bool isFolder)
{
    // A file stored as 04555 becomes 0555 | 0600 = 0755, and a folder stored as 0 becomes 0700.
    return (lib().archive_entry_perm(entry) & 0777) | (isFolder ? 0700 : 0600);
}

// Keeps "no time stored" apart from a stored time of 0, which is a real moment, the epoch.
std::optional<timespec> entryTime(bool isSet, time_t seconds, long nanoseconds)
{
    if (!isSet)
        return std::nullopt;
    return timespec{seconds, nanoseconds};
}

}  // namespace

// An archive_entry must be freed by libarchive itself, so Header carries this deleter.
void HeaderDeleter::operator()(archive_entry* header) const
{
    lib().archive_entry_free(header);
}

// Needs libarchive to be loaded already; openWalk() checks that before it makes a File.
ArchiveReader::File::File() : m_archive(lib().archive_read_new()) {}

// m_entry belongs to the archive handle and goes with it, so it is not freed separately. Members
// are destroyed after this body, so the descriptor of m_source stays open until the reader is
// gone.
ArchiveReader::File::~File()
{
    lib().archive_read_free(m_archive);
}

QString ArchiveReader::File::filename() const
{
    return decodeLibArchivePath(m_entry, lib().archive_entry_pathname_utf8, lib().archive_entry_pathname);
}

// Returns what was read even when an error cut it short. A caller that needs the whole entry must
// check that `status` is ARCHIVE_EOF; any other value means the data ended early.
QByteArray ArchiveReader::File::readAll(int* status)
{
    QByteArray result;
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int code;
    while ((code = lib().archive_read_data_block(m_archive, &block, &size, &offset)) == ARCHIVE_OK)
        result.append(static_cast<const char*>(block), static_cast<qsizetype>(size));
    if (code != ARCHIVE_EOF)
        qWarning() << "libarchive read error:" << error();
    if (status)
        *status = code;
    return result;
}

// Nothing is returned for too much data as well as for a read error. Only the first sets
// `tooLarge`, and it is never set to false here, so the caller has to initialise it.
std::optional<QByteArray> ArchiveReader::File::readAtMost(qint64 maxSize, bool* tooLarge)
{
    const auto refuse = [tooLarge] {
        if (tooLarge)
            *tooLarge = true;
        return std::nullopt;
    };
    // A recorded size over the limit is refused before any data is unpacked; a size equal to the
    // limit is allowed.
    if (lib().archive_entry_size_is_set(m_entry) && lib().archive_entry_size(m_entry) > maxSize)
        return refuse();
    QByteArray result;
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int code;
    // With a limit of 100 and 60 bytes collected, a block of 40 still fits, while one of 41 is
    // refused before it is appended.
    while ((code = lib().archive_read_data_block(m_archive, &block, &size, &offset)) == ARCHIVE_OK) {
        // The recorded size may lie; the data itself is counted too.
        if (result.size() + qint64(size) > maxSize)
            return refuse();
        result.append(static_cast<const char*>(block), static_cast<qsizetype>(size));
    }
    if (code != ARCHIVE_EOF) {
        qWarning() << "libarchive read error:" << error();
        return std::nullopt;
    }
    return result;
}

// Nanoseconds are cut down to whole milliseconds, not rounded: 1999999 ns adds 1 ms.
QDateTime ArchiveReader::File::dateTime() const
{
    const auto seconds = static_cast<qint64>(lib().archive_entry_mtime(m_entry));
    const auto millis = static_cast<qint64>(std::trunc(lib().archive_entry_mtime_nsec(m_entry) / 1000000.0));
    return QDateTime::fromSecsSinceEpoch(seconds).addMSecs(millis);
}

std::optional<qint64> ArchiveReader::File::size() const
{
    if (!lib().archive_entry_size_is_set(m_entry))
        return std::nullopt;
    return qint64(lib().archive_entry_size(m_entry));
}

// Copies the values out, because libarchive reuses the entry for the next header. headerOf() can
// turn them into a header later, when the walk has moved on.
ArchiveReader::File::EntryFacts ArchiveReader::File::facts() const
{
    EntryFacts facts;
    facts.type = lib().archive_entry_filetype(m_entry);
    facts.permissions = lib().archive_entry_perm(m_entry);
    facts.size = size();
    facts.accessed = entryTime(lib().archive_entry_atime_is_set(m_entry), lib().archive_entry_atime(m_entry),
                               lib().archive_entry_atime_nsec(m_entry));
    facts.modified = entryTime(lib().archive_entry_mtime_is_set(m_entry), lib().archive_entry_mtime(m_entry),
                               lib().archive_entry_mtime_nsec(m_entry));
    return facts;
}

// Size and times are set only if the entry had them, so what was unset there stays unset in the
// new header. The caller owns the result.
Header ArchiveReader::File::headerOf(const QString& name, const EntryFacts& facts)
{
    // Made apart from any walk, it converts names by itself.
    Header header(lib().archive_entry_new());
    lib().archive_entry_set_pathname_utf8(header.get(), name.toUtf8().constData());
    lib().archive_entry_set_filetype(header.get(), facts.type);
    lib().archive_entry_set_perm(header.get(), facts.permissions);
    if (facts.size)
        lib().archive_entry_set_size(header.get(), *facts.size);
    if (facts.accessed)
        lib().archive_entry_set_atime(header.get(), facts.accessed->tv_sec, facts.accessed->tv_nsec);
    if (facts.modified)
        lib().archive_entry_set_mtime(header.get(), facts.modified->tv_sec, facts.modified->tv_nsec);
    return header;
}

qint64 ArchiveReader::File::headerPosition() const
{
    return qint64(lib().archive_read_header_position(m_archive));
}

// Replaces m_entry, which the getters read without a check, so a header must have been read before
// any of them is called. Pointers taken from the previous entry are no longer valid afterwards.
int ArchiveReader::File::readNextHeader()
{
    return lib().archive_read_next_header(m_archive, &m_entry);
}

// Anything but ARCHIVE_OK counts as failure, a warning included.
bool ArchiveReader::File::skip()
{
    return lib().archive_read_data_skip(m_archive) == ARCHIVE_OK;
}

bool ArchiveReader::File::isFile() const
{
    return lib().archive_entry_filetype(m_entry) == AE_IFREG;
}

bool ArchiveReader::File::isFolder() const
{
    return lib().archive_entry_filetype(m_entry) == AE_IFDIR;
}

bool ArchiveReader::File::isSymLink() const
{
    return lib().archive_entry_filetype(m_entry) == AE_IFLNK;
}

// Told by the link target, not by the file type: a hard link may carry the type of a regular file,
// so isFile() can be true for the same entry.
bool ArchiveReader::File::isHardLink() const
{
    return !decodeLibArchivePath(m_entry, lib().archive_entry_hardlink_utf8, lib().archive_entry_hardlink).isEmpty();
}

QString ArchiveReader::File::error() const
{
    return archiveErrorText(m_archive);
}

// Without a root, only the name can change: the path and link checks and the adjusted permissions
// apply to the other overload when it is given one.
bool ArchiveReader::File::writeFile(archive* out, const QString& targetName, bool notBlock)
{
    return writeFile(out, targetName, std::nullopt, notBlock);
}

// Writes the current entry to `out` as header, data and finish. With a `root`, its name and link
// targets are confined before anything is written. `entryPrefix` is the archive folder being
// extracted, which is cut from hard link targets. On false, m_writeError holds the reason.
bool ArchiveReader::File::writeFile(archive* out,
                                    const QString& targetName,
                                    std::optional<QDir> root,
                                    bool notBlock,
                                    const QString& entryPrefix)
{
    using EntryPtr = std::unique_ptr<archive_entry, decltype(LibArchive::Functions::archive_entry_free)>;
    // The clone is made at the first change, so an unchanged entry costs no copy. m_entry itself
    // stays as stored, which keeps filename() in the messages naming the archive's entry instead
    // of the target.
    EntryPtr clone(nullptr, lib().archive_entry_free);
    archive_entry* entry = m_entry;
    const auto writableEntry = [&]() {
        if (!clone) {
            clone.reset(lib().archive_entry_clone(m_entry));
            entry = clone.get();
        }
        return entry;
    };
    if (!targetName.isEmpty()) {
        // The disk writer uses the native form; Qt's file-name encoding keeps it independent of the C locale.
        lib().archive_entry_copy_pathname(writableEntry(), QFile::encodeName(targetName).constData());
    }

    m_writeError.clear();
    if (root) {
        const auto refuse = [&](const char* why) {
            qCritical() << "Failed to write header to entry:" << filename() << "-" << why;
            m_writeError = QCoreApplication::translate("OvxZip::ArchiveReader", why);
            return false;
        };
        if (isSpecialFileType(lib().archive_entry_filetype(entry)))
            return refuse(QT_TRANSLATE_NOOP("OvxZip::ArchiveReader", "special file"));
        const QString rootPath = QDir::cleanPath(root->absolutePath());
        const QString pathName = targetName.isEmpty() ? decodeLibArchivePath(entry, lib().archive_entry_pathname_utf8,
                                                                             lib().archive_entry_pathname)
                                                      : targetName;
        const bool isFolder = lib().archive_entry_filetype(entry) == AE_IFDIR;
        if (isFolder || lib().archive_entry_filetype(entry) == AE_IFREG) {
            const auto usable = usablePermissions(entry, isFolder);
            // Compared with the set-id and sticky bits included, so 04755 differs from the usable
            // 0755 and is replaced, while 0644 stays as it is and needs no clone.
            if (usable != (lib().archive_entry_perm(entry) & 07777))
                lib().archive_entry_set_perm(writableEntry(), usable);
        }
        if (!pathName.isEmpty()) {
            // A chosen target is absolute; measured from the root it must still stay inside.
            const FS::ConfinedPath place(rootPath, QDir(rootPath).relativeFilePath(root->absoluteFilePath(pathName)),
                                         isFolder ? FS::ConfinedPath::AllowBase : FS::ConfinedPath::NoOptions);
            if (!place.isValid())
                return refuse(QT_TRANSLATE_NOOP("OvxZip::ArchiveReader", "file outside root"));

            // The two link kinds are measured differently: a symbolic link's target is checked
            // together with the link's own place, while a hard link names another entry and is
            // taken from the root.
            const QString symlink =
                decodeLibArchivePath(entry, lib().archive_entry_symlink_utf8, lib().archive_entry_symlink);
            QString hardlink =
                decodeLibArchivePath(entry, lib().archive_entry_hardlink_utf8, lib().archive_entry_hardlink);
            if (!symlink.isEmpty()) {
                if (!FS::ConfinedPath::linkTarget(rootPath, place.path(), symlink).isValid())
                    return refuse(QT_TRANSLATE_NOOP("OvxZip::ArchiveReader", "file outside root"));
            } else if (!hardlink.isEmpty()) {
                // A link to an entry outside the extracted sub-folder has nothing to point at.
                if (!entryPrefix.isEmpty() && !hardlink.startsWith(entryPrefix))
                    return refuse(QT_TRANSLATE_NOOP("OvxZip::ArchiveReader", "link outside the extracted folder"));
                // With the prefix pack/, the target pack/mods/a.jar becomes mods/a.jar, which is
                // where that entry lands below the root. An empty prefix removes nothing.
                hardlink.remove(0, entryPrefix.size());
                const FS::ConfinedPath linked(rootPath, hardlink);
                if (!linked.isValid())
                    return refuse(QT_TRANSLATE_NOOP("OvxZip::ArchiveReader", "file outside root"));
                // libarchive would resolve a relative target against the current folder, not the root.
                lib().archive_entry_copy_hardlink(writableEntry(), QFile::encodeName(linked.path()).constData());
            }
        }
    }

    // libarchive's disk writer learns the umask by changing it for a moment, and the umask belongs
    // to the whole process. The mutex covers just the header call, so the data of several
    // extractions can still be written at the same time.
    QMutexLocker umaskLock(&LibArchive::umaskMutex());
    const int header = lib().archive_write_header(out, entry);
    umaskLock.unlock();
    // Stricter than the end of the entry: even a warning about the header fails the entry here.
    if (header < ARCHIVE_OK) {
        m_writeError = archiveErrorText(out);
        qCritical() << "Failed to write header to entry:" << filename() << "-" << m_writeError << targetName;
        return false;
    }

    // Some writers of streamed archives record no size; such a regular file still carries data.
    const bool hasData =
        lib().archive_entry_size(m_entry) > 0 || (!lib().archive_entry_size_is_set(m_entry) && isFile());
    if (hasData) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        la_int64_t failure = ARCHIVE_OK;
        for (;;) {
            const int readResult = lib().archive_read_data_block(m_archive, &block, &size, &offset);
            if (readResult == ARCHIVE_EOF)
                break;
            if (readResult < ARCHIVE_OK) {
                qCritical() << "Failed reading data block:" << error();
                failure = readResult;
                break;
            }
            // archive_write_data() appends the bytes in sequence and ignores the offset;
            // archive_write_data_block() puts each block at its offset, which keeps the gaps of a
            // sparse file.
            const la_int64_t written = notBlock ? lib().archive_write_data(out, block, size)
                                                : lib().archive_write_data_block(out, block, size, offset);
            if (written < ARCHIVE_OK) {
                qCritical() << "Failed writing data block:" << archiveErrorText(out);
                failure = written;
                break;
            }
        }
        if (failure != ARCHIVE_OK) {
            qCritical() << "Failed reading data block:" << archiveErrorText(out);
            // libarchive's codes fall with severity, so below ARCHIVE_WARN means failed or fatal.
            // After a mere warning the data ends there, but the entry is still finished.
            if (failure < ARCHIVE_WARN) {
                // The failure may come from either side: if the writer has no message, the
                // reader's is used.
                m_writeError = archiveErrorText(out).isEmpty() ? error() : archiveErrorText(out);
                return false;
            }
        }
    }

    // The disk writer applies a file's times and permissions in this call, so its result counts
    // towards success as well.
    const int finished = lib().archive_write_finish_entry(out);
    if (finished < ARCHIVE_OK)
        qCritical() << "Failed to finish writing entry:" << archiveErrorText(out);
    if (finished < ARCHIVE_WARN)
        m_writeError = archiveErrorText(out);
    return finished >= ARCHIVE_WARN;
}

// NotCreated means the file could not be opened: none of the entry's data has been read and
// m_writeError is empty. Failed means the file was begun and then given up, with the reason in
// m_writeError. `beforeBlock` may be empty; returning false from it stops the entry with the
// reason it filled in.
ArchiveReader::File::FolderWrite ArchiveReader::File::writeFileBelow(
    Platform::ConfinedFolder& folder,
    const QString& relative,
    const std::function<bool(qint64 size, QString& stopReason)>& beforeBlock,
    qint64* dataBytes)
{
    m_writeError.clear();
    Platform::ConfinedFolder::File out = folder.createFile(relative, usablePermissions(m_entry, false));
    if (!out.isOpen())
        return FolderWrite::NotCreated;
    // Nothing of a failed entry stays.
    const auto failed = [&](const QString& why) {
        // Closed before it is removed, as Windows normally refuses to delete a file that is still
        // open.
        out.close();
        folder.removeFile(relative);
        m_writeError = why;
        qCritical() << "Failed to extract" << filename() << "-" << why;
        return FolderWrite::Failed;
    };
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int readResult = lib().archive_read_data_block(m_archive, &block, &size, &offset);
        if (readResult == ARCHIVE_EOF)
            break;
        // A warning ends the data but keeps what was written, as the disk writer does.
        if (readResult < ARCHIVE_WARN)
            return failed(error());
        if (readResult < ARCHIVE_OK) {
            qWarning() << "Reading" << filename() << "stopped early:" << error();
            break;
        }
        // Asked with the size of the block about to be written, so a limit can stop the entry
        // before those bytes reach the disk.
        QString stopReason;
        if (beforeBlock && !beforeBlock(qint64(size), stopReason))
            return failed(stopReason);
        if (!out.writeAt(block, qint64(size), offset))
            return failed(out.errorString());
        // Added to, not set, so one counter can run over many entries. Blocks written before a
        // failure stay counted.
        if (dataBytes)
            *dataBytes += qint64(size);
    }
    // A sparse file may end in a gap that arrives as no block: with a recorded size of 1000 and a
    // last block ending at 600, the writes alone would leave the file 400 bytes short.
    if (lib().archive_entry_size_is_set(m_entry) && !out.ensureSize(lib().archive_entry_size(m_entry)))
        return failed(out.errorString());
    // Only the times the archive holds are restored; a time that cannot be set is no reason to fail.
    if (lib().archive_entry_atime_is_set(m_entry) || lib().archive_entry_mtime_is_set(m_entry)) {
        const bool timesSet =
            out.setTimes(entryTime(lib().archive_entry_atime_is_set(m_entry), lib().archive_entry_atime(m_entry),
                                   lib().archive_entry_atime_nsec(m_entry)),
                         entryTime(lib().archive_entry_mtime_is_set(m_entry), lib().archive_entry_mtime(m_entry),
                                   lib().archive_entry_mtime_nsec(m_entry)));
        if (!timesSet)
            qWarning() << "Could not set the times of" << relative << "-" << out.errorString();
    }
    // A delayed write error may show only on closing, so the entry counts as written after this
    // and not before.
    if (!out.close())
        return failed(out.errorString());
    return FolderWrite::Written;
}

// Opens nothing yet; a missing or unreadable archive shows when a walk begins.
ArchiveReader::ArchiveReader(QString archivePath, size_t blockSize, Reading reading)
    : m_archivePath(std::move(archivePath)), m_blockSize(blockSize), m_reading(reading)
{}

// Each call starts again at the beginning (or at m_startOffset) with a handle of its own, so walks
// do not disturb each other. Null means the archive could not be opened, and the reason has been
// logged.
std::unique_ptr<ArchiveReader::File> ArchiveReader::openWalk()
{
    MainThreadCheck::warnIfMain("archive read");
    if (!LibArchive::functions()) {
        qCritical() << "Failed to open archive file:" << m_archivePath << "- libarchive is not available";
        return nullptr;
    }
    auto file = std::make_unique<File>();
    // The streaming form reads a zip by the headers in front of each entry and does without the
    // directory at its end. Otherwise libarchive recognises format and compression by itself.
    if (m_reading == Reading::ZipStreaming) {
        lib().archive_read_support_format_zip_streamable(file->m_archive);
    } else {
        lib().archive_read_support_format_all(file->m_archive);
        lib().archive_read_support_filter_all(file->m_archive);
    }
    if (m_startOffset > 0) {
        // The File keeps this QFile because libarchive reads from its descriptor during the whole
        // walk. Unbuffered, so that Qt reads nothing ahead and the descriptor stands exactly at
        // the offset.
        file->m_source = std::make_unique<QFile>(m_archivePath);
        if (!file->m_source->open(QIODevice::ReadOnly | QIODevice::Unbuffered) ||
            !file->m_source->seek(m_startOffset)) {
            qCritical() << "Failed to open archive file:" << m_archivePath << "-" << file->m_source->errorString();
            return nullptr;
        }
        // The descriptor reads on from where it stands.
        if (lib().archive_read_open_fd(file->m_archive, file->m_source->handle(), m_blockSize) != ARCHIVE_OK) {
            qCritical() << "Failed to open archive file:" << m_archivePath << "-" << file->error();
            return nullptr;
        }
        return file;
    }
    // Qt's own file-name encoding, so non-ASCII paths open whatever the C locale is.
    if (lib().archive_read_open_filename(file->m_archive, QFile::encodeName(m_archivePath).constData(), m_blockSize) !=
        ARCHIVE_OK) {
        qCritical() << "Failed to open archive file:" << m_archivePath << "-" << file->error();
        return nullptr;
    }
    return file;
}

// exists() answers from the names gathered here, so this has to run first. With `onlyFiles`,
// folder entries are left out and a folder is known only through the files below it.
bool ArchiveReader::collectFiles(bool onlyFiles)
{
    return parse([this, onlyFiles](File* file) {
        if (!onlyFiles || file->isFile())
            m_fileNames << file->filename();
        return file->skip();
    });
}

// The callback ends the walk in two ways: returning false makes the whole parse fail, while
// setting `stop` and returning true ends it early as a success. Data the callback leaves unread is
// passed over when the next header is read.
bool ArchiveReader::parse(const std::function<bool(File*, bool&)>& callback)
{
    const auto file = openWalk();
    if (!file)
        return false;
    int status = ARCHIVE_OK;
    while ((status = file->readNextHeader()) == ARCHIVE_OK) {
        bool stop = false;
        if (!callback(file.get(), stop)) {
            qCritical() << "Failed to parse file:" << file->filename() << "-" << file->error();
            return false;
        }
        if (stop)
            break;
    }
    // A header that cannot be read ends the walk short of the archive's end, which is no success.
    if (status == ARCHIVE_FATAL || status == ARCHIVE_FAILED) {
        qWarning() << "Failed to read an entry of" << m_archivePath << "-" << file->error();
        return false;
    }
    lib().archive_read_close(file->m_archive);
    return true;
}

// This form has no early stop: the walk runs to the end of the archive unless the callback fails
// it.
bool ArchiveReader::parse(const std::function<bool(File*)>& callback)
{
    return parse([&callback](File* file, bool&) { return callback(file); });
}

// The File returned stands on the first entry with exactly this name, case included, with its data
// still unread. Null stands for a missing entry as well as for an archive that could not be opened
// or read that far.
std::unique_ptr<ArchiveReader::File> ArchiveReader::goToFile(const QString& name)
{
    auto file = openWalk();
    if (!file)
        return nullptr;
    while (file->readNextHeader() == ARCHIVE_OK) {
        if (file->filename() == name)
            return file;
        file->skip();
    }
    lib().archive_read_close(file->m_archive);
    return nullptr;
}

// Matches without regard to case, on the cleaned path without its leading slash: /Mods/ becomes
// Mods. The root counts as present even when no names have been collected.
bool ArchiveReader::exists(const QString& path) const
{
    if (path.isEmpty() || path == "/")
        return true;
    QString cleaned = QDir::cleanPath(path);
    if (cleaned.startsWith('/'))
        cleaned.remove(0, 1);
    if (cleaned == ".")
        return true;
    if (cleaned == "..")
        return false;
    if (m_fileNames.contains(cleaned, Qt::CaseInsensitive))
        return true;
    // A folder exists if some name begins with it and a slash: mods is found through mods/a.jar,
    // but not through modsx/a.jar. A folder entry stored as mods/ is also found here, since its
    // trailing slash makes it differ from the cleaned path above.
    const QString folder = cleaned + '/';
    return std::any_of(m_fileNames.cbegin(), m_fileNames.cend(),
                       [&folder](const QString& name) { return name.startsWith(folder, Qt::CaseInsensitive); });
}

}  // namespace OvxZip
