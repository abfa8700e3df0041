#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One saved multiplayer server of an instance.
struct Server
{
    // The values match the servers page's resource choices.
    enum class AcceptsTextures { Prompt = 0, Accept = 1, Refuse = 2 };

    Server();

    QString name;
    // As typed: a host, optionally ":port"; IPv6 hosts in brackets.
    QString address;
    AcceptsTextures acceptsTextures = AcceptsTextures::Prompt;
    // The icon image's bytes; empty when none.
    QByteArray icon;
    // Empty while no count is known; -1 after a failed ping.
    std::optional<int> onlinePlayers;
};
