/*
 * Gives a new server a translated default name and compares servers without onlinePlayers and
 * entry, so a new player count alone does not make two differ.
 */
#include "Server.h"

#include <QCoreApplication>

Server::Server() : name(QCoreApplication::translate("Server", "Minecraft Server")) {}

bool Server::sameSettings(const Server& other) const
{
    return name == other.name && address == other.address && acceptsTextures == other.acceptsTextures &&
           icon == other.icon;
}
