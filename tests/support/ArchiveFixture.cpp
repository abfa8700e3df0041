/*
 * Writes test archives in two ways. `write` hands the entries to libarchive, which supports many
 * formats and entry kinds. `writeDeclaringZip` puts the bytes of a zip together itself, so that
 * its headers can state a size that differs from the data. Both return false on failure and may
 * leave a partial file behind.
 */
#include "ArchiveFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

namespace ArchiveFixture {

bool write(const QString& path, const QList<Entry>& entries, const QString& format, const QString& filter)
{
    // As writeFile does: a model's own folder is made on the pool, perhaps after the fixture writes into it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    archive* out = archive_write_new();
    // From here on `ok` carries the first failure forward: later steps are skipped, but control
    // still reaches the close and free at the end. Warnings count as failures too, since only
    // `ARCHIVE_OK` passes.
    bool ok = archive_write_set_format_by_name(out, format.toUtf8().constData()) == ARCHIVE_OK;
    if (ok && !filter.isEmpty())
        ok = archive_write_add_filter_by_name(out, filter.toUtf8().constData()) == ARCHIVE_OK;
    if (ok && format == "zip")
        ok = archive_write_set_options(out, "hdrcharset=UTF-8") == ARCHIVE_OK;
    ok = ok && archive_write_open_filename(out, QFile::encodeName(path).constData()) == ARCHIVE_OK;
    for (const Entry& e : entries) {
        if (!ok)
            break;
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, e.name.toUtf8().constData());
        archive_entry_set_perm(entry, e.perm);
        archive_entry_set_mtime(entry, g_entryTime, 0);
        switch (e.kind) {
            case Entry::Kind::File:
                archive_entry_set_filetype(entry, AE_IFREG);
                // The size belongs to the header, so it must be set before `archive_write_header`.
                archive_entry_set_size(entry, e.data.size());
                break;
            case Entry::Kind::Folder:
                archive_entry_set_filetype(entry, AE_IFDIR);
                break;
            case Entry::Kind::Symlink:
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_symlink_utf8(entry, e.link.toUtf8().constData());
                break;
            case Entry::Kind::Hardlink:
                // A hard link is a regular file entry with a link target in place of data.
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_hardlink_utf8(entry, e.link.toUtf8().constData());
                break;
            case Entry::Kind::Fifo:
                archive_entry_set_filetype(entry, AE_IFIFO);
                break;
        }
        ok = archive_write_header(out, entry) == ARCHIVE_OK;
        if (ok && !e.data.isEmpty())
            ok = archive_write_data(out, e.data.constData(), e.data.size()) == e.data.size();
        archive_entry_free(entry);
    }
    // The close stands on the left so that it runs even after a failure. It also writes what ends
    // the archive, so its own result counts.
    ok = archive_write_close(out) == ARCHIVE_OK && ok;
    archive_write_free(out);
    return ok;
}

namespace {
// The CRC-32 that zip uses, computed bit by bit without a table. The bracketed mask is all ones
// when the lowest bit is set and zero otherwise, so the polynomial is applied only for a set bit.
// Empty data gives 0.
quint32 zipCrc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        // Without the cast, a byte above 0x7F could be sign-extended and flip the upper bits.
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Appends the lowest `bytes` bytes, least significant first: 0x0800 in two bytes becomes 00 08.
// Higher bits are dropped silently.
void appendLittleEndian(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}
}  // namespace

bool writeDeclaringZip(const QString& path, const QList<Entry>& entries, const QMap<QString, quint32>& declaredSizes)
{
    // Local headers with their data collect in `body`, the matching directory records in
    // `directory`. They are joined only at the end, when both sizes are known.
    QByteArray body;
    QByteArray directory;
    quint16 count = 0;
    for (const Entry& e : entries) {
        if (e.kind != Entry::Kind::File)
            continue;
        const QByteArray name = e.name.toUtf8();
        const quint32 crc = zipCrc32(e.data);
        const quint32 declared = declaredSizes.value(e.name, quint32(e.data.size()));
        // Taken before this entry is appended, because the directory must point at the start of
        // its local header. A first entry with a 5-byte name and 3 bytes of data takes 30 + 5 + 3,
        // so the second starts at 38.
        const quint32 offset = quint32(body.size());
        // Local header: stored, UTF-8 name, the true compressed size and the claimed uncompressed one.
        appendLittleEndian(body, 0x04034b50, 4);
        for (const quint32 field : {10u, 0x0800u, 0u, 0u, 0x5821u})
            appendLittleEndian(body, field, 2);
        appendLittleEndian(body, crc, 4);
        appendLittleEndian(body, quint32(e.data.size()), 4);
        appendLittleEndian(body, declared, 4);
        appendLittleEndian(body, quint32(name.size()), 2);
        appendLittleEndian(body, 0, 2);
        body += name + e.data;
        // The central directory says the same.
        appendLittleEndian(directory, 0x02014b50, 4);
        for (const quint32 field : {0x031Eu, 10u, 0x0800u, 0u, 0u, 0x5821u})
            appendLittleEndian(directory, field, 2);
        appendLittleEndian(directory, crc, 4);
        appendLittleEndian(directory, quint32(e.data.size()), 4);
        appendLittleEndian(directory, declared, 4);
        for (const quint32 field : {quint32(name.size()), 0u, 0u, 0u, 0u})
            appendLittleEndian(directory, field, 2);
        // The upper half holds the Unix mode, with 0100000 marking a regular file: 0644 becomes
        // 0x81A40000.
        appendLittleEndian(directory, (0100000u | quint32(e.perm)) << 16, 4);
        appendLittleEndian(directory, offset, 4);
        directory += name;
        ++count;
    }
    QByteArray end;
    appendLittleEndian(end, 0x06054b50, 4);
    for (const quint32 field : {0u, 0u, quint32(count), quint32(count)})
        appendLittleEndian(end, field, 2);
    appendLittleEndian(end, quint32(directory.size()), 4);
    // The directory follows `body` directly, so the size of `body` is also the directory's offset.
    appendLittleEndian(end, quint32(body.size()), 4);
    appendLittleEndian(end, 0, 2);
    QFile file(path);
    // Unlike `write`, this does not create the parent folder, so a missing one makes the open
    // fail.
    return file.open(QIODevice::WriteOnly) &&
           file.write(body + directory + end) == body.size() + directory.size() + end.size();
}

}  // namespace ArchiveFixture
