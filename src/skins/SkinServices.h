#pragma once

#include <QString>

class QNetworkAccessManager;

// What the skin dialog and its imports and profile changes talk to; handed in by whoever creates them.
struct SkinServices
{
    QNetworkAccessManager* network = nullptr;
    // Base addresses (scheme, host, maybe port) of the game services API and the game's session server.
    QString gameServices;
    QString sessionServer;
    // The skins folder; relative paths count from the data folder, the current folder.
    QString skinsDir;
};
