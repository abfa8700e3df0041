#include "ZipDirectory.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>

namespace OvxZip {
namespace {
constexpr quint32 g_endSignature = 0x06054b50;
constexpr quint32 g_entrySignature = 0x02014b50;
constexpr qint64 g_endSize = 22;
constexpr qint64 g_entrySize = 46;
constexpr qint64 g_maxCommentSize = 0xFFFF;
// A directory larger than this is counted by the walk rather than read into memory at once.
constexpr qint64 g_maxDirectorySize = 64LL * 1024 * 1024;
constexpr quint16 g_unixHost = 3;
constexpr quint32 g_unixTypeMask = 0170000;
constexpr quint32 g_unixRegular = 0100000;
constexpr quint32 g_dosFolderBit = 0x10;
constexpr quint16 g_encryptedFlag = 0x0001;
constexpr quint16 g_sizesAfterFlag = 0x0008;

quint16 le16(const char* at)
{
    return quint16(uchar(at[0]) | uchar(at[1]) << 8);
}

quint32 le32(const char* at)
{
    return quint32(le16(at)) | quint32(le16(at + 2)) << 16;
}

// Folders end in a slash; a Unix-made entry also says its type in the high half of its attributes.
bool isRegularFile(const char* entry, const char* name, quint16 nameSize)
{
    if (nameSize > 0 && name[nameSize - 1] == '/')
        return false;
    const quint32 attributes = le32(entry + 38);
    if (le16(entry + 4) >> 8 == g_unixHost) {
        const quint32 type = (attributes >> 16) & g_unixTypeMask;
        return type == 0 || type == g_unixRegular;
    }
    return (attributes & g_dosFolderBit) == 0;
}

// Where the end record starts in `tail`: the last one whose comment reaches the end of the file exactly. Nothing
// when the tail holds a second one: readers that look for the end from another side would take another directory.
qsizetype findEndRecord(const QByteArray& tail)
{
    qsizetype found = -1;
    for (qsizetype at = tail.size() - g_endSize; at >= 0; --at) {
        const char* record = tail.constData() + at;
        if (le32(record) != g_endSignature)
            continue;
        if (found >= 0)
            return -1;
        if (at + g_endSize + le16(record + 20) != tail.size())
            return -1;
        found = at;
    }
    return found;
}

// The central directory's records, read from the end of the file alone, and how far the archive's own offsets are
// shifted by whatever was put in front of it; nothing for what countZipFiles() leaves to the walk.
struct Directory
{
    QByteArray records;
    quint16 entries = 0;
    qint64 shift = 0;
};

std::optional<Directory> readDirectory(const QString& archivePath)
{
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    const qint64 tailSize = std::min(size, g_endSize + g_maxCommentSize);
    if (tailSize < g_endSize || !file.seek(size - tailSize))
        return std::nullopt;
    const QByteArray tail = file.read(tailSize);
    const qsizetype end = tail.size() == tailSize ? findEndRecord(tail) : -1;
    if (end < 0)
        return std::nullopt;
    const char* record = tail.constData() + end;
    const quint16 disk = le16(record + 4);
    const quint16 directoryDisk = le16(record + 6);
    const quint16 entriesHere = le16(record + 8);
    const quint16 entries = le16(record + 10);
    const quint32 directorySize = le32(record + 12);
    const quint32 directoryOffset = le32(record + 16);
    // Spanned archives and zip64 (whose end record holds these markers) are left to the walk.
    if (disk != 0 || directoryDisk != 0 || entriesHere != entries || entries == 0xFFFF || directorySize == 0xFFFFFFFF ||
        directoryOffset == 0xFFFFFFFF)
        return std::nullopt;
    // The directory lies right before its end record, whatever was put in front of the archive.
    const qint64 endOffset = size - tailSize + end;
    if (qint64(directorySize) > endOffset || qint64(directorySize) > g_maxDirectorySize ||
        !file.seek(endOffset - directorySize))
        return std::nullopt;
    Directory directory{file.read(directorySize), entries, endOffset - directorySize - qint64(directoryOffset)};
    if (directory.records.size() != qsizetype(directorySize))
        return std::nullopt;
    return directory;
}

// Calls `record(entry, name, nameSize)` for each record; false when the records do not add up.
template <typename Record>
bool walkRecords(const Directory& directory, Record record)
{
    qint64 at = 0;
    for (quint32 i = 0; i < directory.entries; ++i) {
        if (at + g_entrySize > directory.records.size())
            return false;
        const char* entry = directory.records.constData() + at;
        if (le32(entry) != g_entrySignature)
            return false;
        const quint16 nameSize = le16(entry + 28);
        const qint64 next = at + g_entrySize + nameSize + le16(entry + 30) + le16(entry + 32);
        if (next > directory.records.size())
            return false;
        record(entry, entry + g_entrySize, nameSize);
        at = next;
    }
    return at == directory.records.size();
}
}  // namespace

std::optional<qsizetype> countZipFiles(const QString& archivePath)
{
    const std::optional<Directory> directory = readDirectory(archivePath);
    if (!directory)
        return std::nullopt;
    qsizetype files = 0;
    const bool read = walkRecords(*directory, [&files](const char* entry, const char* name, quint16 nameSize) {
        files += isRegularFile(entry, name, nameSize) ? 1 : 0;
    });
    return read ? std::optional<qsizetype>(files) : std::nullopt;
}

std::optional<std::vector<ZipEntrySpan>> zipEntrySpans(const QString& archivePath)
{
    const std::optional<Directory> directory = readDirectory(archivePath);
    if (!directory || directory->shift < 0)
        return std::nullopt;
    std::vector<ZipEntrySpan> spans;
    spans.reserve(directory->entries);
    bool streamable = true;
    const bool read = walkRecords(*directory, [&](const char* entry, const char*, quint16) {
        const quint16 flags = le16(entry + 8);
        const quint16 method = le16(entry + 10);
        // Encrypted data, and stored data whose sizes come after it, cannot be read front to back.
        streamable = streamable && (flags & g_encryptedFlag) == 0 && !(method == 0 && (flags & g_sizesAfterFlag) != 0);
        spans.push_back({directory->shift + le32(entry + 42), le32(entry + 20)});
    });
    if (!read || !streamable)
        return std::nullopt;
    const auto byOffset = [](const ZipEntrySpan& a, const ZipEntrySpan& b) { return a.offset < b.offset; };
    std::sort(spans.begin(), spans.end(), byOffset);
    const auto sameOffset = [](const ZipEntrySpan& a, const ZipEntrySpan& b) { return a.offset == b.offset; };
    if (std::adjacent_find(spans.begin(), spans.end(), sameOffset) != spans.end())
        return std::nullopt;
    return spans;
}

}  // namespace OvxZip
