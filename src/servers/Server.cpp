#include "Server.h"

#include <QCoreApplication>

Server::Server() : name(QCoreApplication::translate("Server", "Minecraft Server")) {}
