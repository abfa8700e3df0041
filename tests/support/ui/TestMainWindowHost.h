#pragma once

#include <QIcon>
#include <QMap>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <utility>

#include "InstanceFixture.h"
#include "InstancesLoadedHere.h"
#include "SettingsPagesFixture.h"
#include "accounts/AccountList.h"
#include "app/gui/LifetimeTracker.h"
#include "instances/BaseInstance.h"
#include "instances/IconList.h"
#include "instances/InstanceList.h"
#include "minecraft/MinecraftInstance.h"
#include "settings/SettingsObject.h"
#include "ui/framework/BasePage.h"
#include "ui/mainwindow/MainWindowHost.h"

// The launcher around the main window: real settings, an instance list with "alpha" and "beta", accounts,
// icons and launch refusals (or real launches through the test's controllers), with the system's file
// browser and the other windows recorded instead of opened.
class TestMainWindowHost final : public MainWindowHost
{
public:
    using ControllerMaker = std::function<std::unique_ptr<LaunchControllerBase>(TestMainWindowHost& host)>;
    // Whether the list has read its folder when the host is made, or waits for a scan, as at start-up.
    enum class Rows { Loaded, NotYet };

    // `extra` adds instance settings to the two instances, by id; `gameType` makes their game instances;
    // `controllers` makes the launch controllers, without it every launch is refused.
    explicit TestMainWindowHost(const QMap<QString, QVariantMap>& extra = {},
                                InstanceFactory::Constructor gameType = {},
                                ControllerMaker controllers = {},
                                Rows rows = Rows::Loaded)
        : m_icons(IconList::builtInFolders(), m_settingsFixture.path("icons"))
        , m_tracker(
              controllers ? LifetimeTracker::ControllerMaker([this, controllers] { return controllers(*this); })
                          : LifetimeTracker::ControllerMaker(),
              [this](BaseInstance*) { return nullptr; },
              [](int) {})
    {
        SettingsObject* global = m_settingsFixture.settings();
        global->set("InstanceDir", m_instanceFixture.instancesPath());
        QVariantMap alpha = extra.value("alpha");
        alpha.insert("name", "Alpha");
        QVariantMap beta = extra.value("beta");
        beta.insert("name", "Beta");
        m_instanceFixture.makeInstance("alpha", alpha);
        m_instanceFixture.makeInstance("beta", beta);
        // As the launcher's list: a game instance's folder is looked at on the list's pool scan.
        m_instances = std::make_unique<InstanceList>(global, m_instanceFixture.instancesPath(), std::move(gameType),
                                                     &MinecraftInstance::folderLookAt);
        if (rows == Rows::Loaded)
            loadInstancesHere(*m_instances);
    }

    SettingsObject* settings() const override { return m_settingsFixture.settings(); }
    InstanceList* instances() const override { return m_instances.get(); }
    AccountList* accounts() const override { return const_cast<AccountList*>(&m_accounts); }
    IconList* icons() const override { return const_cast<IconList*>(&m_icons); }
    ThemeManager* themeManager() const override { return nullptr; }
    QString javaPath() const override { return "java"; }
    QString dataFolderForShortcuts() const override { return {}; }
    QList<NewInstancePageMaker> newInstancePages() const override { return pages; }
    QIcon logo() const override { return {}; }
    const Net::Context* net() const override { return netContext; }
    const ModPlatform::PlatformRegistry* platforms() const override { return platformRegistry; }
    QList<const ResourceKind*> resourceKinds() const override
    {
        return kinds.isEmpty() ? ResourceKinds::builtIn() : kinds;
    }
    QString newsFeedUrl() const override { return feedUrl; }
    ExternalUpdater* updater() const override { return updaterObject; }
    bool updatesAreAllowed() const override { return updatesAllowed; }
    void triggerUpdateCheck() override { ++updateChecks; }

    bool launch(BaseInstance* instance, LaunchMode mode) override
    {
        return m_tracker.launch(instance, mode, nullptr, nullptr, QString());
    }
    bool launchWith(BaseInstance* instance,
                    LaunchMode mode,
                    std::shared_ptr<MinecraftTarget> target,
                    shared_qobject_ptr<MinecraftAccount> account) override
    {
        launchTargets << target;
        return m_tracker.launch(instance, mode, std::move(target), std::move(account), QString());
    }
    QString microsoftClientId() const override { return clientId; }
    QList<BasePage*> createSettingsPages() override { return settingsPages ? settingsPages() : QList<BasePage*>(); }
    void settingsAboutToOpen() override { ++settingsOpenings; }
    void settingsApplied() override { ++settingsApplications; }
    // The fixture's pages are made together, when the window asks for the makers; each maker hands one out.
    // A page stays the makers' until handed out: the last maker to go frees the pages no one took.
    QList<PageMaker> instancePageMakers(BaseInstance* instance) override
    {
        QList<PageMaker> makers;
        if (!instancePages)
            return makers;
        auto unclaimed = std::make_shared<UnclaimedPages>();
        unclaimed->pages = instancePages(instance);
        for (qsizetype i = 0; i < unclaimed->pages.size(); ++i)
            makers.append([unclaimed, i] { return std::exchange(unclaimed->pages[i], nullptr); });
        return makers;
    }
    QString lastLaunchRefusal() const override { return m_tracker.lastRefusal(); }
    void kill(BaseInstance* instance) override { m_tracker.kill(instance); }
    void showInstanceWindow(BaseInstance* instance, const QString& page) override
    {
        shownInstanceWindows << instance->id() + "/" + page;
    }
    void showGlobalSettings(QWidget*, const QString& page) override { shownSettings << page; }
    void closeCurrentWindow() override {}
    void clearMetadataCache(QObject*, std::function<void(bool cleared)> done) override
    {
        ++metadataClears;
        done(metadataClearSucceeds);
    }
    void openPath(const QString& path, bool ensureFolderExists) override
    {
        openedPaths << path + (ensureFolderExists ? " (made)" : "");
    }
    void openUrl(const QUrl& url) override { openedPaths << url.toString(); }
    void deliverSignInReply(const QVariantMap& reply) override { signInReplies << reply; }

    const LifetimeTracker& tracker() const { return m_tracker; }
    QString instancePath(const QString& id) const { return m_instanceFixture.instancesPath() + "/" + id; }

    void showLogWindow() override { ++logWindowsShown; }

    // The community layer comes only with a network.
    QNetworkAccessManager* network() const override { return communityNetwork; }
    QString dataFolder() const override { return communityDataFolder; }
    std::shared_ptr<TokenVault> tokenVault() const override { return communityVault; }
    std::function<InstanceTask*(const QUrl&)> communityImport() const override { return importMaker; }
    QuillmereInstallerDigests communityInstallerDigests() const override { return installerDigests; }

    QNetworkAccessManager* communityNetwork = nullptr;
    QString communityDataFolder;
    std::shared_ptr<TokenVault> communityVault;
    std::function<InstanceTask*(const QUrl&)> importMaker;
    QuillmereInstallerDigests installerDigests = QuillmereInstallerDigests::builtIn();

    QList<NewInstancePageMaker> pages;
    QString clientId;
    std::function<QList<BasePage*>()> settingsPages;
    std::function<QList<BasePage*>(BaseInstance*)> instancePages;
    QList<std::shared_ptr<MinecraftTarget>> launchTargets;
    int settingsOpenings = 0;
    int settingsApplications = 0;
    const Net::Context* netContext = nullptr;
    const ModPlatform::PlatformRegistry* platformRegistry = nullptr;
    // The kind rows dropped files are told apart by; empty: the built-in ones.
    QList<const ResourceKind*> kinds;
    QString feedUrl;
    ExternalUpdater* updaterObject = nullptr;
    bool updatesAllowed = true;
    int updateChecks = 0;
    int logWindowsShown = 0;
    QStringList shownInstanceWindows;
    QStringList shownSettings;
    QStringList openedPaths;
    QList<QVariantMap> signInReplies;
    int metadataClears = 0;
    bool metadataClearSucceeds = true;

private:
    struct UnclaimedPages
    {
        QList<BasePage*> pages;
        ~UnclaimedPages() { qDeleteAll(pages); }
    };

    SettingsPagesFixture m_settingsFixture;
    InstanceFixture m_instanceFixture;
    IconList m_icons;
    std::unique_ptr<InstanceList> m_instances;
    AccountList m_accounts;
    LifetimeTracker m_tracker;
};
