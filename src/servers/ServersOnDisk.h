#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

#include <atomic>
#include <optional>

#include "nbt/Tag.h"
#include "servers/ServerListMerge.h"
#include "servers/ServersFile.h"

// One servers.dat as this launcher last read or wrote it, and the reads and saves that change it. The reads and
// saves run on the pool, one at a time (the game folder's queue); only the keys are handed out to any thread.
// Each list is told against a version of what others wrote to the file: a save whose rows were edited against
// an older one makes its edits again on the list on disk.
class ServersOnDisk final
{
public:
    using Row = ServerListMerge::Row;

    struct Read
    {
        // False when the file's stamp was the known one and nothing was read.
        bool changed = true;
        // Nothing when the file cannot be read as a server list; empty when there is no file.
        std::optional<QList<Row>> rows;
        // One per row; null where there is none to show.
        QList<QImage> icons;
        quint64 version = 0;
    };

    // What the player's list was told against, and the list with the edits.
    struct Edits
    {
        QList<Row> base;
        quint64 version = 0;
        QList<Row> rows;
    };

    struct Saved
    {
        bool landed = false;
        // The edits were made again on a list someone else wrote: `rows` are the list as written.
        bool merged = false;
        QList<Row> rows;
        // One per row when merged.
        QList<QImage> icons;
        quint64 version = 0;
    };

    explicit ServersOnDisk(QString path);
    Q_DISABLE_COPY_MOVE(ServersOnDisk)

    // Any thread.
    quint64 newKey() { return m_nextKey.fetch_add(1); }

    // On the pool. With `onlyIfChanged`, reads only when the file's stamp differs from the one read or written
    // last.
    Read read(bool onlyIfChanged);
    // On the pool: the edited list written over the file, made again first on what someone else wrote since
    // `edits.version`; an unreadable file is kept aside before it is replaced.
    Saved save(const Edits& edits);

private:
    struct Stamp
    {
        bool exists = false;
        QDateTime modified;
        qint64 size = 0;
        bool operator==(const Stamp&) const = default;
    };
    // An entry the list does not show, kept before the server of that key (none: at the end).
    struct KeptEntry
    {
        std::optional<quint64> beforeKey;
        Nbt::Compound entry;
    };

    static Stamp stampOf(const QString& path);
    // Nothing when the file cannot be read as a server list; empty contents when there is no file.
    static std::optional<ServersFile::Contents> readContents(const QString& path, const Stamp& stamp);
    static QList<QImage> iconsOf(const QList<Row>& rows);
    // What was read, kept as the file's list with fresh keys; nothing for an unreadable file.
    void take(std::optional<ServersFile::Contents> contents, const Stamp& stamp);
    ServersFile::Contents contentsWith(const QList<Row>& rows) const;
    // Keeps an unreadable file before it is replaced; false when it could not be moved.
    bool moveAsideUnreadableFile() const;

    const QString m_path;
    std::atomic<quint64> m_nextKey = 0;
    // The file as read or written last: its stamp, its rows and what the list does not show.
    Stamp m_stamp;
    bool m_known = false;
    bool m_unreadable = false;
    QList<Row> m_rows;
    Nbt::Compound m_root;
    QList<KeptEntry> m_kept;
    // Counts the lists others wrote that were read.
    quint64 m_version = 0;
};
