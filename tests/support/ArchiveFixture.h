#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Builds archives entry by entry, including the hostile kinds (climbing names, links, special files) that
// the launcher's own writer never produces.
namespace ArchiveFixture {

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

}  // namespace ArchiveFixture
