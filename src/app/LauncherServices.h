#pragma once

#include <QMap>
#include <QString>
#include <memory>

class AccountList;
class BlockedModsPrompt;
class BaseProfilerFactory;
class HttpMetaCache;
class IconList;
class InstanceList;
class InstanceQuestions;
class JavaInstallList;
class MCEditTool;
class QNetworkAccessManager;
class SettingsObject;
namespace Meta {
class Context;
}  // namespace Meta
namespace ModPlatform {
class PlatformRegistry;
}  // namespace ModPlatform
namespace Net {
class Context;
}  // namespace Net

// The launcher's shared services, made once during start-up by the launcher core and handed by the application
// to the hosts, controllers and pages it builds. Nothing here is owned: each service lives as long as the core.
struct LauncherServices
{
    SettingsObject* settings = nullptr;
    QNetworkAccessManager* network = nullptr;
    HttpMetaCache* metacache = nullptr;
    // What downloads and sign-ins run with: settings, host rules, the network and the cache.
    const Net::Context* net = nullptr;
    // The metadata server's client with its package index.
    Meta::Context* metadata = nullptr;
    InstanceList* instances = nullptr;
    AccountList* accounts = nullptr;
    IconList* icons = nullptr;
    // Every Java runtime discovery finds; it searches on first load.
    JavaInstallList* javaList = nullptr;
    // What pack installing tasks ask the player through.
    InstanceQuestions* instanceQuestions = nullptr;
    // What pack installing tasks ask the player for the files a platform will not serve through.
    BlockedModsPrompt* blockedModsPrompt = nullptr;
    // The mod platforms downloads, look-ups and updates walk.
    const ModPlatform::PlatformRegistry* platforms = nullptr;
    QMap<QString, std::shared_ptr<BaseProfilerFactory>> profilers;
    MCEditTool* mcedit = nullptr;
};
