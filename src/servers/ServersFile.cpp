#include "ServersFile.h"

#include <QDebug>

#include <limits>

#include "nbt/NbtIO.h"

namespace ServersFile {
namespace {
// What the launcher knows of an entry; the address empty when there is none.
Server fromEntry(const Nbt::Compound& entry)
{
    Server server;
    const Nbt::Tag* ip = entry.find("ip");
    server.address = ip ? ip->text().value_or(QString()) : QString();
    const Nbt::Tag* name = entry.find("name");
    server.name = name ? name->text().value_or(QString()) : QString();
    if (const Nbt::Tag* icon = entry.find("icon"); icon && icon->text())
        server.icon = QByteArray::fromBase64(icon->text()->toLatin1());
    if (const Nbt::Tag* accept = entry.find("acceptTextures"); accept && accept->as<qint8>())
        server.acceptsTextures =
            *accept->as<qint8>() != 0 ? Server::AcceptsTextures::Accept : Server::AcceptsTextures::Refuse;
    server.entry = entry;
    return server;
}

// The server's entry with the known tags that no longer read as the server's values set again, so an
// entry nobody changed is written back byte for byte.
Nbt::Compound entryOf(const Server& server)
{
    const bool isNew = server.entry.entries.empty();
    const Server asRead = fromEntry(server.entry);
    Nbt::Compound entry = server.entry;
    if (isNew || asRead.name != server.name)
        entry.set("name", Nbt::Tag::string(server.name.trimmed()));
    if (!entry.find("ip") || asRead.address != server.address)
        entry.set("ip", Nbt::Tag::string(server.address.trimmed()));
    if (asRead.icon != server.icon) {
        if (server.icon.isEmpty())
            entry.remove("icon");
        else
            entry.set("icon", Nbt::Tag::string(QString::fromLatin1(server.icon.toBase64())));
    }
    if (asRead.acceptsTextures != server.acceptsTextures) {
        switch (server.acceptsTextures) {
            case Server::AcceptsTextures::Accept:
                entry.set("acceptTextures", Nbt::Tag(qint8(1)));
                break;
            case Server::AcceptsTextures::Refuse:
                entry.set("acceptTextures", Nbt::Tag(qint8(0)));
                break;
            case Server::AcceptsTextures::Prompt:
                entry.remove("acceptTextures");
                break;
        }
    }
    return entry;
}
}  // namespace

std::optional<Contents> parse(const QByteArray& data)
{
    // The game writes the file uncompressed; anything else is no server list, however it inflates.
    Nbt::ReadResult read = Nbt::readUncompressed(data);
    if (!read.root) {
        qDebug() << "servers.dat is no tag file:" << read.error;
        return std::nullopt;
    }
    if (!read.root->name.isEmpty())
        return std::nullopt;
    Contents contents;
    contents.root = std::move(read.root->compound);
    const Nbt::Tag* list = contents.root.find("servers");
    if (!list)
        return contents;
    const auto* entries = list->as<Nbt::List>();
    if (!entries || (!entries->items.empty() && entries->elementType != Nbt::TagType::Compound))
        return std::nullopt;
    for (const Nbt::Tag& item : entries->items) {
        const Nbt::Compound& entry = *item.compound();
        const Nbt::Tag* ip = entry.find("ip");
        if (!ip || !ip->text()) {
            qWarning() << "Keeping a saved server without an address as it is";
            contents.kept.append(Kept{contents.servers.size(), entry});
            continue;
        }
        contents.servers.append(fromEntry(entry));
    }
    return contents;
}

std::optional<QByteArray> serialize(const Contents& contents)
{
    Nbt::List list;
    list.elementType = Nbt::TagType::Compound;
    list.items.reserve(size_t(contents.servers.size() + contents.kept.size()));
    qsizetype kept = 0;
    const auto keptBefore = [&](qsizetype server) {
        for (; kept < contents.kept.size() && contents.kept.at(kept).before <= server; ++kept)
            list.items.emplace_back(contents.kept.at(kept).entry);
    };
    for (qsizetype at = 0; at < contents.servers.size(); ++at) {
        keptBefore(at);
        list.items.emplace_back(entryOf(contents.servers.at(at)));
    }
    keptBefore(std::numeric_limits<qsizetype>::max());
    // An empty list has no item type, as the game writes it.
    if (list.items.empty())
        list.elementType = Nbt::TagType::End;
    Nbt::Compound root = contents.root;
    root.set("servers", Nbt::Tag(std::move(list)));
    return Nbt::write(QByteArray(), root, Nbt::Compression::None);
}

}  // namespace ServersFile
