#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

#include "servers/Server.h"

// The game's server list file, servers.dat: an uncompressed tag file whose unnamed root holds the list
// "servers" of one compound per server.
namespace ServersFile {
// Nothing when the data is no server list: not a tag file, a named root, or no "servers" list of compounds.
// An entry without a String "ip" is skipped; one without a String "name" gets an empty name.
std::optional<QList<Server>> parse(const QByteArray& data);
// Names and addresses are trimmed; nothing only when a text is too long for the format.
std::optional<QByteArray> serialize(const QList<Server>& servers);
}  // namespace ServersFile
