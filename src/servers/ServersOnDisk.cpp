/*
 * Keeps an in-memory copy of the server list file and writes edited lists back without losing what
 * others wrote meanwhile. A read compares the file's stamp with the remembered one, parses the
 * file and hands out rows under fresh keys, together with a version. A save compares the stamp
 * again, reads a changed file first, and merges the edits when their version is no longer the
 * current one. Entries the list does not show are tied to the key of the row after them, so they
 * follow that row through edits. The state has no lock, so reads and saves must not overlap.
 */
#include "ServersOnDisk.h"

#include <QBuffer>
#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>

#include <algorithm>

#include "filesystem/FileIO.h"
#include "filesystem/FileSystemException.h"
#include "platform/MoveWithoutReplacing.h"
#include "tasks/DurableWrites.h"
#include "util/MainThreadCheck.h"

namespace {
// The game's icons are 64 pixels square; anything far larger is not decoded.
constexpr qsizetype g_maxIconBytes = 256 * 1024;
constexpr int g_maxIconSide = 512;

// Gives a null image for an icon it refuses or cannot decode, so iconsOf() still has one image per
// row.
QImage decodeIcon(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > g_maxIconBytes)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // The size is asked for before any pixels are decoded, so a small file that unpacks to a huge
    // picture costs little. 512 by 512 passes, 513 by 512 does not, and a format that cannot tell
    // its size is refused.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > g_maxIconSide || size.height() > g_maxIconSide)
        return {};
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}
}  // namespace

ServersOnDisk::ServersOnDisk(QString path) : m_path(std::move(path)) {}

ServersOnDisk::Stamp ServersOnDisk::stampOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {true, info.lastModified(), info.size()};
}

std::optional<ServersFile::Contents> ServersOnDisk::readContents(const QString& path, const Stamp& stamp)
{
    if (!stamp.exists)
        return ServersFile::Contents{};
    QByteArray bytes;
    try {
        bytes = FS::readAtMost(path, ServersFile::MaxFileSize);
    } catch (const FS::FileSystemException& e) {
        qWarning() << "Failed to read the server list:" << e.cause();
    }
    // Nothing read (too large, or unreadable) parses as no list, so the file is kept aside.
    std::optional<ServersFile::Contents> contents = ServersFile::parse(bytes);
    if (!contents)
        qWarning() << "The server list" << path << "cannot be read; it is kept aside before the next save";
    return contents;
}

QList<QImage> ServersOnDisk::iconsOf(const QList<Row>& rows)
{
    QList<QImage> icons;
    icons.reserve(rows.size());
    for (const Row& row : rows)
        icons.append(decodeIcon(row.server.icon));
    return icons;
}

void ServersOnDisk::take(std::optional<ServersFile::Contents> contents, const Stamp& stamp)
{
    m_stamp = stamp;
    m_known = true;
    m_unreadable = !contents;
    ++m_version;
    m_rows.clear();
    m_kept.clear();
    m_root = {};
    if (!contents)
        return;
    m_rows.reserve(contents->servers.size());
    for (Server& server : contents->servers)
        m_rows.append(Row{newKey(), std::move(server)});
    for (ServersFile::Kept& kept : contents->kept) {
        // A position equal to the number of rows means the end and has no key: with three rows, 1
        // becomes the second row's key and 3 becomes none.
        const std::optional<quint64> before =
            kept.before < m_rows.size() ? std::optional<quint64>(m_rows.at(kept.before).key) : std::nullopt;
        m_kept.append(KeptEntry{before, std::move(kept.entry)});
    }
    m_root = std::move(contents->root);
}

ServersOnDisk::Read ServersOnDisk::read(bool onlyIfChanged)
{
    MainThreadCheck::warnIfMain("reading the server list");
    Read read;
    // Taken before the contents are read: a write that lands in between leaves an older stamp
    // here, so the next check sees a difference and reads again.
    const Stamp stamp = stampOf(m_path);
    // Before the first read m_stamp equals the stamp of a missing file; m_known stops that from
    // passing as unchanged.
    if (onlyIfChanged && m_known && stamp == m_stamp) {
        read.changed = false;
        read.version = m_version;
        return read;
    }
    take(readContents(m_path, stamp), stamp);
    if (!m_unreadable) {
        read.rows = m_rows;
        read.icons = iconsOf(m_rows);
    }
    read.version = m_version;
    return read;
}

ServersFile::Contents ServersOnDisk::contentsWith(const QList<Row>& rows) const
{
    ServersFile::Contents contents;
    contents.root = m_root;
    QHash<quint64, qsizetype> rowOfKey;
    for (const Row& row : rows) {
        rowOfKey.insert(row.key, contents.servers.size());
        contents.servers.append(row.server);
    }
    // Turns keys back into positions in the edited list. An entry before key 6 in rows 5, 6, 7
    // gets position 1; with the rows reordered to 5, 7, 6 it gets 2, and with row 6 removed it
    // goes to the end.
    for (const KeptEntry& kept : m_kept) {
        const qsizetype before =
            kept.beforeKey ? rowOfKey.value(*kept.beforeKey, contents.servers.size()) : contents.servers.size();
        contents.kept.append(ServersFile::Kept{before, kept.entry});
    }
    // Moved rows can leave the positions out of order. The sort is stable so that entries before
    // the same row keep their order from the file.
    std::stable_sort(contents.kept.begin(), contents.kept.end(),
                     [](const ServersFile::Kept& a, const ServersFile::Kept& b) { return a.before < b.before; });
    return contents;
}

bool ServersOnDisk::moveAsideUnreadableFile() const
{
    // Also the case when an earlier save moved the file and then failed to write: nothing is left
    // to keep, and the save may go on.
    if (!QFileInfo::exists(m_path))
        return true;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString aside = attempt == 0 ? m_path + ".bak" : QStringLiteral("%1.bak.%2").arg(m_path).arg(attempt);
        if (QFileInfo::exists(aside))
            continue;
        switch (Platform::moveWithoutReplacing(m_path, aside)) {
            case Platform::MoveResult::Moved:
                qWarning() << "Kept the unreadable server list as" << aside;
                return true;
            // The name was taken after the check above; the next number is tried.
            case Platform::MoveResult::TargetExists:
                continue;
            case Platform::MoveResult::Failed:
                qWarning() << "Failed to keep the unreadable server list aside as" << aside;
                return false;
        }
    }
    return false;
}

ServersOnDisk::Saved ServersOnDisk::save(const Edits& edits)
{
    MainThreadCheck::warnIfMain("saving the server list");
    Saved saved;
    if (const Stamp onDisk = stampOf(m_path); onDisk != m_stamp) {
        // Someone else (the game) wrote the file since it was read: the edits go onto their list. Nothing to
        // make them on when it cannot be read: the player's list is saved, the file kept aside first, and what
        // the list did not show of the last readable file is kept.
        qWarning() << "The server list changed on disk; the edits are made again on it";
        std::optional<ServersFile::Contents> theirs = readContents(m_path, onDisk);
        if (theirs) {
            take(std::move(theirs), onDisk);
        } else {
            m_stamp = onDisk;
            m_unreadable = true;
        }
    }
    saved.rows = edits.rows;
    // Reading a foreign list raises m_version, while saving does not. Edits made against version 3
    // are written as they are while it stays 3, and merged once a foreign list has made it 4.
    if (!m_unreadable && edits.version != m_version) {
        saved.rows = ServerListMerge::merge(edits.base, edits.rows, m_rows);
        saved.merged = true;
    }
    const std::optional<QByteArray> bytes = ServersFile::serialize(contentsWith(saved.rows));
    // The order matters: the text is ready before the disk is touched, and an unreadable file has
    // to be moved away before the write, or it would be overwritten.
    if (!bytes || !FS::ensureFilePathExists(m_path) || (m_unreadable && !moveAsideUnreadableFile()) ||
        !DurableWrites::writeHere(m_path, *bytes)) {
        // The file may already have been moved aside; without a new stamp the next save would take
        // that for someone else's change.
        m_stamp = stampOf(m_path);
        saved.merged = false;
        saved.rows.clear();
        return saved;
    }
    saved.landed = true;
    m_unreadable = false;
    m_rows = saved.rows;
    // Taken after the write, so that the next read or save does not mistake this one for a foreign
    // change.
    m_stamp = stampOf(m_path);
    m_known = true;
    if (saved.merged)
        saved.icons = iconsOf(saved.rows);
    saved.version = m_version;
    return saved;
}
