#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

#include "nbt/Tag.h"
#include "servers/Server.h"

// The game's server list file, servers.dat: an uncompressed tag file whose unnamed root holds the list
// "servers" of one compound per server. What the launcher does not know of it is kept: the root's other
// members, each entry's other tags and the entries it cannot show.
namespace ServersFile {
// The game's list is a few KiB; a larger file is no list it wrote, and is never read into memory.
constexpr qint64 MaxFileSize = qint64(16) << 20;

struct Kept
{
    // Where it stands: before the server of that index, or at the end for the number of servers.
    qsizetype before = 0;
    Nbt::Compound entry;
};

struct Contents
{
    // The root's members as read; saving replaces only its "servers" list.
    Nbt::Compound root;
    QList<Server> servers;
    // Entries without a String "ip", written back as they were.
    QList<Kept> kept;
};

// Nothing when the data is no server list: not an uncompressed tag file, a named root, or no "servers" list
// of compounds. An entry without a String "name" gets an empty name.
std::optional<Contents> parse(const QByteArray& data);
// Names and addresses are trimmed where they changed; nothing only when a text is too long for the format.
std::optional<QByteArray> serialize(const Contents& contents);
}  // namespace ServersFile
