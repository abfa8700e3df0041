#pragma once

#include <QApplication>
#include <QDateTime>
#include <QList>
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
#include "base/Installed.h"
#include "base/SavePathRegistry.h"
#include "tasks/PoolWork.h"
#include "updater/TavroExternalUpdater.h"

class ApplicationLaunchHost;
class ApplicationMainWindowHost;
class BasePage;
class GenericPageProvider;
class GuiBundles;
class InstanceWindow;
class LaunchQuestionBoxes;
struct LaunchRequest;
class LauncherCore;
class LifetimeTracker;
class LocalPeer;
class LogModel;
class MainWindow;
class QFile;
class SetupWizard;
class ThemeManager;
class UpdaterPrompts;
class ViewLogWindow;

// The launcher's application object: it runs the start-up, owns the launcher core (the shared services) and
// the windows for the life of the process and hands the core's services value to what it builds; it starts
// games, tracks the windows and ends the process when no window and no game remain. What it made is released
// in reverse order of creation, the windows first.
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
    // The code the process ends with should its end run past its bound.
    void setExitCode(int code) { m_exitCode = code; }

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
    // Ends the process with its exit code at once, past the bound of its end.
    [[noreturn]] void endPastTheBound() const;
    void sweepScratchLeftovers() const;
    // Windows and running games.
    MainWindow* showMainWindow(bool minimized = false);
    // Raises the launcher log window, or opens it; there is at most one.
    ViewLogWindow* showLogWindow();
    // Null for a null instance.
    InstanceWindow* showInstanceWindow(BaseInstance* instance, QString page = QString());
    void showGlobalSettings(QWidget* parent, const QString& open = QString());
    // Starts a game through one launch controller per instance; false when refused.
    bool launch(BaseInstance* instance,
                LaunchMode mode = LaunchMode::Normal,
                std::shared_ptr<MinecraftTarget> targetToJoin = nullptr,
                shared_qobject_ptr<MinecraftAccount> accountToUse = nullptr,
                const QString& offlineName = QString());
    // The main window's view of the application, which lives as long as the window.
    ApplicationMainWindowHost* makeMainWindowHost();
    // The launcher-wide settings pages, new and owned by the caller, for the main window's settings workspace.
    QList<BasePage*> createQuillmereSettingsPages();
    // Makers of the pages of one instance, in their order; each page is new and owned by the caller.
    QList<std::function<BasePage*()>> instancePageMakers(BaseInstance* instance);
    // False while a game runs.
    bool updatesAreAllowed() const;
    // Asks the updater to check now, telling the user what came of it.
    void triggerUpdateCheck();
    void messageReceived(const QByteArray& message);
    void setupWizardFinished(int result);

    bool openJsonEditor(const QString& filename);

    // Start-up steps, in the order they run; those returning bool stop the start-up on false.
    bool parseCommandLine();
    bool useDataFolder(const QString& dataPath);
    bool forwardToRunningLauncher();
    bool initLogging();
    void logBanner(const QString& workDirBefore, const QString& adjustedBy);
    void writeLiveCheck();
    void initThemes();
    // A command-line launch whose console stays hidden: nothing on screen until something goes wrong.
    bool startsWithoutWindow() const;
    void applyAppearance();
    void applyAppearanceOnFirstWidget();
    void initInstances();
    // The language list over the "translations" folder; the stored language takes effect, the index is fetched
    // (by a launch from the command line once it knows it shows a window).
    void initTranslations();
    void initLaunchPipeline();
    // The self-updater, in builds that have one.
    void initUpdater();
    // What each window, page and controller is handed, over the services made by the steps above.
    void initBundles();
    // The launcher settings dialog's pages.
    void initSettingsPages();
    // One controller per launch, over the services made by the steps above.
    std::unique_ptr<LaunchControllerBase> makeLaunchController();
    // The sign-in dialog of a new Microsoft account, in the console font; null when it was not completed.
    shared_qobject_ptr<MinecraftAccount> signInWithMicrosoft(QWidget* parent);
    // The steps that need the instances: the setup wizard, or the action the command line asked for.
    void finishStartUp();
    bool createSetupWizard();
    void performMainStartupAction();
    // True when the instance's launch went ahead (or its window was shown instead).
    bool launchFromCommandLine(BaseInstance* instance);
    enum class RequestedLaunch { Started, UnknownProfile, Refused };
    // The launch that the command line and other launcher processes ask for; a refusal is told to the player.
    RequestedLaunch launchRequested(BaseInstance* instance, const LaunchRequest& request);

    void importUrls(const QList<QUrl>& urls);
    // A requested launch was refused or could not be set up: say so over the main window.
    // Over `parent` when given, else over the main window.
    void reportLaunchProblem(const QString& text, QWidget* parent = nullptr);
    void showFatalErrorMessage(const QString& title, const QString& content);

    // Declaration order is release order, reversed: services made later go first.
    SavePathRegistry m_savePaths;
    std::optional<Installed<SavePathRegistry>::Scope> m_savePathsInstalled;
    QDateTime m_startTime;
    // Made once the data folder is known and is the current folder.
    std::unique_ptr<LauncherCore> m_core;
    std::unique_ptr<GenericPageProvider> m_globalSettingsProvider;
    std::unique_ptr<ThemeManager> m_themeManager;
    std::unique_ptr<ApplicationLaunchHost> m_launchHost;
    std::unique_ptr<LaunchQuestionBoxes> m_launchQuestions;
    std::unique_ptr<UpdaterPrompts> m_updaterPrompts;
    std::unique_ptr<ExternalUpdater> m_updater;
    // In builds with the updater, its settings, read on the pool from the start-up's first steps.
    AwaitedPoolResult<TavroExternalUpdater::Stored> m_updaterStoredRead;
    std::unique_ptr<GuiBundles> m_bundles;
    Status m_status = StartingUp;
    int m_exitCode = 0;
    bool m_appearanceApplied = false;
    // The start-up goes on when the instances are in.
    bool m_startWaitsForInstances = false;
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
};
