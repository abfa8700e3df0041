#pragma once

class IconList;
class InstanceList;
class InstanceQuestions;
namespace Meta {
class Context;
}  // namespace Meta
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
    // The instances a pack may update in place; may be null, then every pack becomes a new instance.
    InstanceList* instances = nullptr;
};
