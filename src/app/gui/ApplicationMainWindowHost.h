/*
 * Declares the adapter between the main window and the rest of the launcher, without naming the
 * application class. The constructor takes the Windows value and moves it in; nothing replaces it
 * afterwards, so it has to be complete by then. From there on the window's calls either read the
 * core or run one of those pointers and callbacks.
 */
#pragma once

#include "ui/mainwindow/MainWindowHost.h"

class LauncherCore;
struct LauncherServices;
class LifetimeTracker;

// The main window's view of the running application: the core answers what the window reads, the launches
// go through the lifetime tracker and the other windows through what the application hands in.
class ApplicationMainWindowHost final : public MainWindowHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ApplicationMainWindowHost)
public:
    // What the application does for the window; every pointer outlives the host.
    struct Windows
    {
        ThemeManager* themes = nullptr;
        // Must be set despite the null default: launching, killing, the last refusal and the
        // update permission all go through it without a null check.
        LifetimeTracker* lifetime = nullptr;
        // Null: this build does not update itself.
        ExternalUpdater* updater = nullptr;
        // This and the callbacks below are called without testing whether they are set; an empty
        // std::function throws std::bad_function_call when called.
        std::function<void()> checkForUpdates;
        std::function<QList<BasePage*>()> settingsPages;
        std::function<void()> settingsAboutToOpen;
        std::function<void()> settingsApplied;
        std::function<QList<PageMaker>(BaseInstance* instance)> instancePageMakers;
        std::function<void(BaseInstance* instance, const QString& page)> showInstanceWindow;
        std::function<void()> showLogWindow;
        std::function<void(QWidget* parent, const QString& page)> showGlobalSettings;
        std::function<void(const QVariantMap& reply)> deliverSignInReply;
    };

    // The core outlives the host.
    ApplicationMainWindowHost(const LauncherCore& core, Windows windows, QObject* parent = nullptr);

    SettingsObject* settings() const override;
    InstanceList* instances() const override;
    AccountList* accounts() const override;
    IconList* icons() const override;
    ThemeManager* themeManager() const override;
    QString javaPath() const override;
    // Comes from the core's folder record, while dataFolder() reports the process's current
    // folder. The two have separate sources, so one should not be swapped for the other.
    QString dataFolderForShortcuts() const override;
    QList<NewInstancePageMaker> newInstancePages() const override;
    QIcon logo() const override;
    const Net::Context* net() const override;
    const ModPlatform::PlatformRegistry* platforms() const override;
    QString newsFeedUrl() const override;
    ExternalUpdater* updater() const override;
    bool updatesAreAllowed() const override;
    void triggerUpdateCheck() override;
    QNetworkAccessManager* network() const override;
    QString dataFolder() const override;
    std::shared_ptr<TokenVault> tokenVault() const override;
    std::function<InstanceTask*(const QUrl&)> communityImport() const override;

    bool launch(BaseInstance* instance, LaunchMode mode) override;
    bool launchWith(BaseInstance* instance,
                    LaunchMode mode,
                    std::shared_ptr<MinecraftTarget> target,
                    shared_qobject_ptr<MinecraftAccount> account) override;
    QString microsoftClientId() const override;
    QList<BasePage*> createSettingsPages() override;
    void settingsAboutToOpen() override;
    void settingsApplied() override;
    QList<PageMaker> instancePageMakers(BaseInstance* instance) override;
    InstanceLaunchMenu::ProfilerMap profilers() const override;
    QString lastLaunchRefusal() const override;
    void kill(BaseInstance* instance) override;
    void showInstanceWindow(BaseInstance* instance, const QString& page) override;
    void showLogWindow() override;
    void showGlobalSettings(QWidget* parent, const QString& page) override;
    void closeCurrentWindow() override;
    void clearMetadataCache(QObject* receiver, std::function<void(bool cleared)> done) override;

    void openPath(const QString& path, bool ensureFolderExists) override;
    void openUrl(const QUrl& url) override;
    void deliverSignInReply(const QVariantMap& reply) override;

private:
    const LauncherCore& m_core;
    // Bound once in the constructor to the services of the same core, so it is valid for just as
    // long as m_core.
    const LauncherServices& m_services;
    // Owns the callbacks, so whatever they capture by pointer or reference has to stay alive as
    // long as this host.
    Windows m_windows;
};
