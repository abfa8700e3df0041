#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// Builds archives entry by entry, including the hostile kinds (climbing names, links, special files) that
// the launcher's own writer never produces.
namespace ArchiveFixture {

// The modification time every entry is written with.
inline constexpr qint64 g_entryTime = 1700000000;

struct Entry
{
    enum class Kind { File, Folder, Symlink, Hardlink, Fifo };
    QString name;
    QByteArray data;
    Kind kind = Kind::File;
    QString link{};
    int perm = 0644;
};

inline Entry file(const QString& name, const QByteArray& data)
{
    return {name, data};
}
inline Entry folder(const QString& name)
{
    return {name, {}, Entry::Kind::Folder, {}, 0755};
}
inline Entry symlink(const QString& name, const QString& target)
{
    return {name, {}, Entry::Kind::Symlink, target, 0777};
}
inline Entry hardlink(const QString& name, const QString& target)
{
    return {name, {}, Entry::Kind::Hardlink, target};
}

// `format` is a libarchive format name: "zip", "pax", "ustar", ...; `filter` e.g. "gzip" or empty.
bool write(const QString& path,
           const QList<Entry>& entries,
           const QString& format = "zip",
           const QString& filter = QString());

// A zip of stored files whose headers claim `declaredSizes[name]` bytes (below 4 GiB) where the map names them,
// while each holds only its data, as a hostile pack does: extracted, such an entry becomes a sparse file of the
// claimed size, and a reader sees the claim first. Entries of other kinds than File are not written.
bool writeDeclaringZip(const QString& path, const QList<Entry>& entries, const QMap<QString, quint32>& declaredSizes);

}  // namespace ArchiveFixture
