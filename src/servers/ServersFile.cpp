#include "ServersFile.h"

#include <QDebug>

#include "nbt/NbtIO.h"

namespace ServersFile {

std::optional<QList<Server>> parse(const QByteArray& data)
{
    const Nbt::ReadResult read = Nbt::read(data);
    if (!read.root) {
        qDebug() << "servers.dat is no tag file:" << read.error;
        return std::nullopt;
    }
    if (!read.root->name.isEmpty())
        return std::nullopt;
    QList<Server> servers;
    const Nbt::Tag* list = read.root->compound.find("servers");
    if (!list)
        return servers;
    const auto* entries = list->as<Nbt::List>();
    if (!entries || (!entries->items.empty() && entries->elementType != Nbt::TagType::Compound))
        return std::nullopt;
    for (const Nbt::Tag& item : entries->items) {
        const Nbt::Compound& entry = *item.compound();
        const Nbt::Tag* ip = entry.find("ip");
        if (!ip || !ip->text()) {
            qWarning() << "Skipping a saved server without an address";
            continue;
        }
        Server server;
        server.address = *ip->text();
        const Nbt::Tag* name = entry.find("name");
        server.name = name ? name->text().value_or(QString()) : QString();
        if (const Nbt::Tag* icon = entry.find("icon"); icon && icon->text())
            server.icon = QByteArray::fromBase64(icon->text()->toLatin1());
        if (const Nbt::Tag* accept = entry.find("acceptTextures"); accept && accept->as<qint8>())
            server.acceptsTextures =
                *accept->as<qint8>() != 0 ? Server::AcceptsTextures::Accept : Server::AcceptsTextures::Refuse;
        servers.append(std::move(server));
    }
    return servers;
}

std::optional<QByteArray> serialize(const QList<Server>& servers)
{
    Nbt::List list;
    list.elementType = Nbt::TagType::Compound;
    for (const Server& server : servers) {
        Nbt::Compound entry;
        entry.set("name", Nbt::Tag::string(server.name.trimmed()));
        entry.set("ip", Nbt::Tag::string(server.address.trimmed()));
        if (!server.icon.isEmpty())
            entry.set("icon", Nbt::Tag::string(QString::fromLatin1(server.icon.toBase64())));
        if (server.acceptsTextures == Server::AcceptsTextures::Accept)
            entry.set("acceptTextures", Nbt::Tag(qint8(1)));
        else if (server.acceptsTextures == Server::AcceptsTextures::Refuse)
            entry.set("acceptTextures", Nbt::Tag(qint8(0)));
        list.items.emplace_back(std::move(entry));
    }
    // An empty list has no item type, as the game writes it.
    if (list.items.empty())
        list.elementType = Nbt::TagType::End;
    Nbt::Root root;
    root.compound.set("servers", Nbt::Tag(std::move(list)));
    return Nbt::write(root, Nbt::Compression::None);
}

}  // namespace ServersFile
