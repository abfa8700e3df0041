#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "nbt/Tag.h"

// One saved multiplayer server of an instance.
struct Server
{
    // The values match the servers page's resource choices.
    enum class AcceptsTextures { Prompt = 0, Accept = 1, Refuse = 2 };

    Server();

    // Whether the two agree in what the player can set: name, address, resource choice and icon.
    bool sameSettings(const Server& other) const;

    QString name;
    // As typed: a host, optionally ":port"; IPv6 hosts in brackets.
    QString address;
    AcceptsTextures acceptsTextures = AcceptsTextures::Prompt;
    // The icon image's bytes; empty when none.
    QByteArray icon;
    // Empty while no count is known; -1 after a failed ping.
    std::optional<int> onlinePlayers;
    // The entry as read from the file, tags the launcher does not know included; empty for a new server.
    Nbt::Compound entry;
};
