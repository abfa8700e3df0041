#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "accounts/LaunchMode.h"
#include "community/pack/QuillmerePack.h"
#include "resources/ResourceKinds.h"
#include "ui/instance/InstanceLaunchMenu.h"
#include "ui/newinstance/NewInstancePages.h"
#include "util/SharedQObjectPtr.h"

#include <QIcon>
#include <QVariantMap>
#include <functional>
#include <memory>

class AccountList;
class BaseInstance;
class BasePage;
class MinecraftAccount;
struct MinecraftTarget;
class ExternalUpdater;
class IconList;
class InstanceList;
class InstanceTask;
class QNetworkAccessManager;
class QUrl;
class QWidget;
class SettingsObject;
class ThemeManager;
namespace ModPlatform {
class PlatformRegistry;
}  // namespace ModPlatform
namespace Net {
class Context;
}  // namespace Net
class TokenVault;

// What the main window needs from the launcher around it: the shared services, launching and stopping
// games, the other windows, and the system's file browser and web browser. The application provides the
// real one; tests provide their own.
class MainWindowHost : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindowHost)
public:
    explicit MainWindowHost(QObject* parent = nullptr) : QObject(parent) {}
    ~MainWindowHost() override = default;

    virtual SettingsObject* settings() const = 0;
    virtual InstanceList* instances() const = 0;
    virtual AccountList* accounts() const = 0;
    virtual IconList* icons() const = 0;
    // Null: the icon theme and cat pack folders are not offered.
    virtual ThemeManager* themeManager() const = 0;
    virtual QString javaPath() const = 0;
    // The data folder that shortcuts must name; empty when the launcher finds it by itself.
    virtual QString dataFolderForShortcuts() const = 0;
    virtual QList<NewInstancePageMaker> newInstancePages() const = 0;
    virtual QIcon logo() const = 0;
    // What the news feed is read with; null: no news is fetched.
    virtual const Net::Context* net() const { return nullptr; }
    // The mod platforms the instance exports are offered for and dropped links to their files resolve on; null:
    // none.
    virtual const ModPlatform::PlatformRegistry* platforms() const { return nullptr; }
    // The kinds of resource folder that files handed to the window are told apart by; they outlive the host.
    virtual QList<const ResourceKind*> resourceKinds() const { return ResourceKinds::builtIn(); }
    // Empty: there is no news feed.
    virtual QString newsFeedUrl() const { return {}; }
    // Null in builds without a self-updater.
    virtual ExternalUpdater* updater() const { return nullptr; }
    // False while a game runs.
    virtual bool updatesAreAllowed() const { return true; }
    virtual void triggerUpdateCheck() {}
    // What the community session and pack run with. Without a network the window has no community layer.
    virtual QNetworkAccessManager* network() const { return nullptr; }
    virtual QString dataFolder() const { return {}; }
    // Seals the community token file; without one the token lasts for this run only.
    virtual std::shared_ptr<TokenVault> tokenVault() const { return {}; }
    // What the community pack's installer jars must hash to.
    virtual QuillmereInstallerDigests communityInstallerDigests() const { return QuillmereInstallerDigests::builtIn(); }
    // Makes the task that imports the community base instance archive; empty: none can be imported.
    virtual std::function<InstanceTask*(const QUrl&)> communityImport() const { return {}; }

    // False when the launch was refused; lastLaunchRefusal() then says why.
    virtual bool launch(BaseInstance* instance, LaunchMode mode) = 0;
    // A launch that joins `target` (an empty target joins nothing, whatever the instance's own settings say)
    // with `account`; a host without a choice of target launches plainly.
    virtual bool launchWith(BaseInstance* instance,
                            LaunchMode mode,
                            std::shared_ptr<MinecraftTarget> target,
                            shared_qobject_ptr<MinecraftAccount> account)
    {
        Q_UNUSED(target)
        Q_UNUSED(account)
        return launch(instance, mode);
    }
    // The Microsoft client id in use now; empty: no Microsoft sign-in.
    virtual QString microsoftClientId() const { return {}; }
    // The launcher-wide settings pages, new each call and owned by the caller; the window hosts them itself.
    virtual QList<BasePage*> createSettingsPages() { return {}; }
    // Told around the window's own settings pages, as the settings dialog tells the rest of the launcher.
    virtual void settingsAboutToOpen() {}
    virtual void settingsApplied() {}
    // Makers of the pages of one instance, in their order; each call makes a new page, owned by the caller.
    // A maker uses the instance, which must still exist when it is called.
    using PageMaker = std::function<BasePage*()>;
    virtual QList<PageMaker> instancePageMakers(BaseInstance* instance)
    {
        Q_UNUSED(instance)
        return {};
    }
    virtual QString lastLaunchRefusal() const = 0;
    virtual void kill(BaseInstance* instance) = 0;
    // The profilers the launch menu offers, by key.
    virtual InstanceLaunchMenu::ProfilerMap profilers() const { return {}; }
    virtual void showInstanceWindow(BaseInstance* instance, const QString& page) = 0;
    virtual void showGlobalSettings(QWidget* parent, const QString& page) = 0;
    // The launcher's own log window; a host without one ignores the request.
    virtual void showLogWindow() {}
    virtual void closeCurrentWindow() = 0;
    // Empties the download cache and stores its index at once; `done`, on the receiver's thread unless it is
    // gone, is told false when some entries could not go.
    virtual void clearMetadataCache(QObject* receiver, std::function<void(bool cleared)> done) = 0;

    virtual void openPath(const QString& path, bool ensureFolderExists) = 0;
    virtual void openUrl(const QUrl& url) = 0;
    // A reply to a sign-in, from a link with the launcher's own scheme.
    virtual void deliverSignInReply(const QVariantMap& reply) = 0;

Q_SIGNALS:
    // The launcher-wide settings were applied.
    void globalSettingsApplied();
    // The chosen background cat changed.
    void currentCatChanged(int index);
    // A game started while none ran (false), or the last one ended (true).
    void updateAllowedChanged(bool allowed);
};
