#pragma once

#include <QString>
#include <memory>

// Where a launch takes the player: a server (address and port) or, with an empty address, a world.
struct MinecraftTarget
{
    using Ptr = std::shared_ptr<MinecraftTarget>;
    static constexpr quint16 defaultPort = 25565;

    // The server host as written; an IPv6 address without its brackets.
    QString address;
    quint16 port = 0;
    // The world folder to open.
    QString world;

    // "host", "host:port" or "[ipv6]:port"; with `useWorld` the text is a world name taken as it is. Any other
    // shape falls back to the whole text as the address and the default port. Null when the text holds a
    // control character: the address and the world name travel as lines of the launch script.
    static Ptr parse(const QString& fullAddress, bool useWorld);
};
