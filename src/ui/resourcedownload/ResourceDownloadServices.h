#pragma once

class SettingsObject;
namespace ModPlatform {
class PlatformRegistry;
}  // namespace ModPlatform
namespace Meta {
class Context;
}  // namespace Meta
namespace Net {
class Context;
}  // namespace Net

// What the download dialogs and their pages reach of the launcher. Nothing is owned; all outlive the dialogs.
struct ResourceDownloadServices
{
    // The global settings: metadata and dependency switches, saved geometries. May be null in tests.
    SettingsObject* settings = nullptr;
    // Platform requests, icons and the download tasks.
    const Net::Context* net = nullptr;
    // The game version list of the texture-pack searches; may be null, which searches every version.
    Meta::Context* metadata = nullptr;
    // The launcher's capability bits; a platform that needs one (a key) is offered only with it.
    int capabilities = 0;
    // The platforms the pages are offered for, in order; never null.
    const ModPlatform::PlatformRegistry* platforms = nullptr;
};
