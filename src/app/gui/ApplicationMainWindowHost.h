#pragma once

#include "app/gui/LauncherServices.h"
#include "ui/mainwindow/MainWindowHost.h"

class Application;

// The main window's view of the running application.
class ApplicationMainWindowHost final : public MainWindowHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ApplicationMainWindowHost)
public:
    // Both outlive the host; the services answer what the window reads, the application what it does.
    ApplicationMainWindowHost(const LauncherServices& services, Application* application, QObject* parent = nullptr);

    SettingsObject* settings() const override;
    InstanceList* instances() const override;
    AccountList* accounts() const override;
    IconList* icons() const override;
    ThemeManager* themeManager() const override;
    QString javaPath() const override;
    QString dataFolderForShortcuts() const override;
    QList<NewInstancePageMaker> newInstancePages() const override;
    QIcon logo() const override;
    const Net::Context* net() const override;
    const ModPlatform::PlatformRegistry* platforms() const override { return m_services.platforms; }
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
    bool clearMetadataCache() override;

    void openPath(const QString& path, bool ensureFolderExists) override;
    void openUrl(const QUrl& url) override;
    void deliverSignInReply(const QVariantMap& reply) override;

private:
    const LauncherServices& m_services;
    Application* m_application;
};
