#pragma once

#include <QtGlobal>
#include <functional>

class BlockedModsPrompt;
class IconList;
class InstanceList;
class InstanceQuestions;
namespace Meta {
class Context;
}  // namespace Meta
namespace ModPlatform {
class PlatformRegistry;
}  // namespace ModPlatform
namespace Net {
class Context;
}  // namespace Net

// What pack installers work with; nothing is owned, and all of it outlives the installers.
struct PackServices
{
    // Downloads, with the download cache.
    const Net::Context* net = nullptr;
    // Components resolve against it.
    Meta::Context* metadata = nullptr;
    // Pack icons are installed into it; may be null, then packs keep the icon key they were given.
    IconList* icons = nullptr;
    // What the installers ask the player; may be null, then nothing is asked (InstanceQuestions).
    InstanceQuestions* questions = nullptr;
    // Asks the player for the files a platform will not serve; may be null, then such packs are cancelled.
    BlockedModsPrompt* blockedMods = nullptr;
    // The instances a pack may update in place; may be null, then every pack becomes a new instance.
    InstanceList* instances = nullptr;
    // The machine's memory in MiB, 0 when unknown; empty reads the machine's own.
    std::function<quint64()> totalRamMiB = {};
    // The mod platforms the pages and installers ask; may be null, then links to a platform's files resolve to
    // nothing.
    const ModPlatform::PlatformRegistry* platforms = nullptr;
};
