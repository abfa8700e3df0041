#pragma once

#include <QString>

namespace Net {
class Context;
}  // namespace Net

// What the skin dialog and its imports and profile changes talk to; handed in by whoever creates them.
struct SkinServices
{
    // What the requests run with: settings, host rules and the network; not owned.
    const Net::Context* net = nullptr;
    // Base addresses (scheme, host, maybe port) of the game services API and the game's session server.
    QString gameServices;
    QString sessionServer;
    // The skins folder; relative paths count from the data folder, the current folder.
    QString skinsDir;
};
