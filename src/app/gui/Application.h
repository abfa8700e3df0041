#pragma once

#include <QApplication>
#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "app/LauncherLog.h"
#include "app/PeerMessageLog.h"
#include "app/StartupOptions.h"
#include "app/gui/LaunchControllerBase.h"
#include "app/gui/LauncherServices.h"
#include "base/Installed.h"
#include "base/SavePathRegistry.h"
#include "modplatform/PlatformRegistry.h"
#include "skins/SkinServices.h"
#include "ui/versionsettings/GameSettingsServices.h"

class AccountList;
class ApplicationLaunchHost;
class BlockedModsDialogPrompt;
class PixmapCache;
class InstanceQuestionBoxes;
class InstanceQuestions;
class LaunchQuestionBoxes;
class NetworkJobFailedPrompt;
class BasePage;
class ExternalUpdater;
class GenericPageProvider;
class HttpMetaCache;
class IconList;
class InstanceList;
class InstanceWindow;
class JavaInstallList;
class LauncherNetContext;
class LauncherSettingsObject;
class LifetimeTracker;
class ViewLogWindow;
class LocalPeer;
class LogModel;
class MCEditTool;
class MainWindow;
class QFile;
class QNetworkAccessManager;
class SchemeReplyRoute;
class SettingsObject;
class SetupWizard;
class ThemeManager;
class TranslationsModel;
class UpdaterPrompts;
namespace Meta {
class Context;
class Index;
}  // namespace Meta

// The launcher's application object: it runs the start-up, owns the shared services for the life of the
// process and hands them, as one services value, to what it builds; it starts games, tracks the windows and
// ends the process when no window and no game remain. Services are released in reverse order of creation.
class Application final : public QApplication
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Application)
public:
    enum Status {
        StartingUp = 0,
        Failed = 1,
        Succeeded = 2,
        Initialized = 3,
    };

    Application(int& argc, char** argv);
    ~Application() override;

    Status status() const { return m_status; }

    int capabilities() const { return m_capabilities; }
    QIcon logo() const;
    // What shortcuts pass with "--dir"; empty when they find the data folder without it.
    QString dataFolderForShortcuts() const { return m_dataFolderForShortcuts; }
    QString getJarPath(const QString& jarFile) const;
    QString javaPath() const;

    // Windows and running games.
    MainWindow* showMainWindow(bool minimized = false);
    // Raises the launcher log window, or opens it; there is at most one.
    ViewLogWindow* showLogWindow();
    // Null for a null instance.
    InstanceWindow* showInstanceWindow(BaseInstance* instance, QString page = QString());
    void ShowGlobalSettings(QWidget* parent, QString open = QString());
    // Starts a game through one launch controller per instance; false when refused.
    bool launch(BaseInstance* instance,
                LaunchMode mode = LaunchMode::Normal,
                std::shared_ptr<MinecraftTarget> targetToJoin = nullptr,
                shared_qobject_ptr<MinecraftAccount> accountToUse = nullptr,
                const QString& offlineName = QString());
    // Why the last refused launch was refused, for the user.
    QString lastLaunchRefusal() const;
    bool kill(BaseInstance* instance);

    // The launcher-wide settings pages, new and owned by the caller, for the main window's settings workspace.
    QList<BasePage*> createQuillmereSettingsPages();
    // Makers of the pages of one instance, in their order; each page is new and owned by the caller.
    QList<std::function<BasePage*()>> instancePageMakers(BaseInstance* instance);
    // The Microsoft client id in use: the user's override, else the built-in one.
    QString microsoftClientId() const { return getMSAClientID(); }

    // Null: this build does not update itself.
    ExternalUpdater* updater() const;
    bool updaterEnabled() const { return updater() != nullptr; }
    // False while a game runs.
    bool updatesAreAllowed() const;

public Q_SLOTS:
    void closeCurrentWindow();
    // Asks the updater to check now, telling the user what came of it.
    void triggerUpdateCheck();
    void messageReceived(const QByteArray& message);
    void setupWizardFinished(int result);

Q_SIGNALS:
    void globalSettingsAboutToOpen();
    void globalSettingsApplied();
    void currentCatChanged(int index);
    void oauthReplyRecieved(QVariantMap);
    // False when a game starts while none ran, true when the last one ended.
    void updateAllowedChanged(bool allowed);

protected:
    bool event(QEvent* event) override;

private:
    void updateProxySettings(const QString& proxyTypeStr,
                             const QString& addr,
                             int port,
                             const QString& user,
                             const QString& password);
    void updateCapabilities();
    QString getMSAClientID() const;
    // What the game and Java settings forms reach of the application.
    GameSettingsServices gameSettingsServices();
    bool openJsonEditor(const QString& filename);
    // Offers to copy an older installation's data folder into the current one.
    void handleDataMigration(const QString& currentData,
                             const QString& oldData,
                             const QString& oldName,
                             const QString& configFile) const;
    static QUrl normalizeImportUrl(const QString& url) { return StartupOptions::normalizeImportUrl(url); }

    // Start-up steps, in the order they run; those returning bool stop the start-up on false.
    bool parseCommandLine();
    bool useDataFolder(const QString& dataPath);
    bool forwardToRunningLauncher();
    bool initLogging();
    void logBanner(const QString& workDirBefore, const QString& adjustedBy);
    void writeLiveCheck();
    void initSettings();
    void initNetwork();
    void initIcons();
    void initThemes();
    // A command-line launch whose console stays hidden: nothing on screen until something goes wrong.
    bool startsWithoutWindow() const;
    void applyAppearance();
    void applyAppearanceOnFirstWidget();
    void initInstances();
    void initMetaCache();
    // The language list over the "translations" folder; the stored language takes effect, the index is fetched.
    void initTranslations();
    // Fills the services value from what the steps before made.
    void initServices();
    void initTools();
    void initLaunchPipeline();
    // The self-updater, in builds that have one.
    void initUpdater();
    // The launcher settings dialog's pages, over the services made by the steps above.
    void initSettingsPages();
    // One controller per launch, over the services made by the steps above.
    std::unique_ptr<LaunchControllerBase> makeLaunchController();
    // The sign-in dialog of a new Microsoft account, in the console font; null when it was not completed.
    shared_qobject_ptr<MinecraftAccount> signInWithMicrosoft(QWidget* parent);
    // The skin dialog's network, service addresses and skins folder, as the settings say now.
    SkinServices skinServices() const;
    bool createSetupWizard();
    void performMainStartupAction();
    // True when the instance's launch went ahead (or its window was shown instead).
    bool launchFromCommandLine(BaseInstance* instance);

    void importUrls(const QList<QUrl>& urls);
    // A requested launch was refused or could not be set up: say so over the main window.
    // Over `parent` when given, else over the main window.
    void reportLaunchProblem(const QString& text, QWidget* parent = nullptr);
    void showFatalErrorMessage(const QString& title, const QString& content);

    // Declaration order is release order, reversed: services made later go first.
    SavePathRegistry m_savePaths;
    std::optional<Installed<SavePathRegistry>::Scope> m_savePathsInstalled;
    QDateTime m_startTime;
    // Built once; every download, look-up and update walks these platforms, so they outlive all of those.
    ModPlatform::PlatformRegistry m_platforms = ModPlatform::PlatformRegistry::builtIn();
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<HttpMetaCache> m_metacache;
    std::unique_ptr<Meta::Context> m_metaContext;
    std::unique_ptr<LauncherSettingsObject> m_settings;
    // Resource images of every instance's folders; made before the instances.
    std::unique_ptr<PixmapCache> m_pixmapCache;
    std::optional<Installed<PixmapCache>::Scope> m_pixmapCacheInstalled;
    std::unique_ptr<LauncherNetContext> m_netContext;
    std::unique_ptr<NetworkJobFailedPrompt> m_retryPrompt;
    std::unique_ptr<InstanceQuestionBoxes> m_instanceQuestions;
    std::unique_ptr<BlockedModsDialogPrompt> m_blockedModsPrompt;
    std::unique_ptr<InstanceList> m_instances;
    std::unique_ptr<SchemeReplyRoute> m_signInReplyRoute;
    std::unique_ptr<AccountList> m_accounts;
    std::unique_ptr<IconList> m_icons;
    std::unique_ptr<TranslationsModel> m_translations;
    std::unique_ptr<GenericPageProvider> m_globalSettingsProvider;
    std::unique_ptr<ThemeManager> m_themeManager;
    QMap<QString, std::shared_ptr<BaseProfilerFactory>> m_profilerFactories;
    std::unique_ptr<MCEditTool> m_mcedit;
    std::unique_ptr<ApplicationLaunchHost> m_launchHost;
    std::unique_ptr<LaunchQuestionBoxes> m_launchQuestions;
    std::unique_ptr<UpdaterPrompts> m_updaterPrompts;
    std::unique_ptr<ExternalUpdater> m_updater;
    QString m_rootPath;
    QString m_dataPath;
    QString m_dataFolderForShortcuts;
    Status m_status = StartingUp;
    int m_capabilities = 0;
    bool m_portable = false;
    bool m_appearanceApplied = false;
    // Instance windows, launch controllers and the counts behind the quit rule.
    std::unique_ptr<LifetimeTracker> m_lifetime;
    QPointer<MainWindow> m_mainWindow;
    QPointer<ViewLogWindow> m_viewLogWindow;
    LocalPeer* m_peer = nullptr;
    PeerMessageLog m_peerLog;
    QPointer<SetupWizard> m_setupWizard;
    StartupOptions m_options;
    std::unique_ptr<QFile> m_logFile;
    std::unique_ptr<LogModel> m_logModel;
    std::unique_ptr<LauncherLog::Installation> m_logInstallation;
    std::unique_ptr<JavaInstallList> m_javalist;
    LauncherServices m_launcherServices;
};
