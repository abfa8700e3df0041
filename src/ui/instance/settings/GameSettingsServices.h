#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class AccountList;
class BaseInstance;
class BlockedModsPrompt;
class IconList;
class InstanceList;
class InstanceQuestions;
class MCEditTool;
struct MinecraftTarget;
class ServerDns;
class BaseVersionList;
class QObject;
class QWidget;
class SettingsObject;
struct ResourceKind;
namespace Meta {
class Context;
}  // namespace Meta
namespace ModPlatform {
class PlatformRegistry;
}  // namespace ModPlatform

// What the game and Java settings forms reach of the application, handed in by the page that hosts them.
struct GameSettingsServices
{
    SettingsObject* globalSettings = nullptr;
    // May be null: the default-account group then lists nothing.
    AccountList* accounts = nullptr;
    // May be null: Detect then offers nothing.
    BaseVersionList* javaList = nullptr;
    // May be null: the Java install dialog then lists nothing to download.
    Meta::Context* metadata = nullptr;
    int capabilities = 0;
    // The mod platforms the download dialogs offer; null: no downloads.
    const ModPlatform::PlatformRegistry* platforms = nullptr;
    // Opens the launcher settings dialog on a page id; empty in tests and where there is none.
    std::function<void(QWidget*, const QString&)> showGlobalSettings;
    // Runs `aboutToOpen` before the launcher settings dialog opens and `applied` once it applied its pages,
    // for as long as `context` lives.
    std::function<void(QObject* context, std::function<void()> aboutToOpen, std::function<void()> applied)>
        followGlobalSettings;
    // Opens a component file in the user's JSON editor.
    std::function<void(const QString&)> openJsonEditor;
    // The icon of an instance icon key.
    std::function<QIcon(const QString&)> instanceIcon;
    // Launches the instance straight into a server or world; empty where nothing may launch.
    std::function<void(BaseInstance*, std::shared_ptr<MinecraftTarget>)> launchWithTarget;
    // The world editor; may be null.
    MCEditTool* mcedit = nullptr;
    // Resolves server addresses; null for the system resolver.
    ServerDns* serverDns = nullptr;
    // What a pack update of the instance stages into, installs icons into and asks through; may be null.
    InstanceList* instances = nullptr;
    IconList* icons = nullptr;
    InstanceQuestions* questions = nullptr;
    BlockedModsPrompt* blockedMods = nullptr;
    // The kinds of resource folder whose pages an instance shows, in their order; empty: the built-in ones.
    QList<const ResourceKind*> resourceKinds;
};
