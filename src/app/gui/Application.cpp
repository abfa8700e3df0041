#include "Application.h"

#include <QAccessible>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QHostInfo>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QThreadPool>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <utility>

#include "accounts/AccountList.h"
#include "app/ApplicationId.h"
#include "app/DataFolderChoice.h"
#include "app/FontWarmUp.h"
#include "app/ImageFormatWarmUp.h"
#include "app/LaunchRequest.h"
#include "app/LauncherCore.h"
#include "app/LauncherLog.h"
#include "app/LauncherNetContext.h"
#include "app/LauncherSettingsObject.h"
#include "app/LocalPeer.h"
#include "app/SchemeReplyRoute.h"
#include "app/SetupQuestions.h"
#include "app/gui/ApplicationLaunchHost.h"
#include "app/gui/ApplicationMainWindowHost.h"
#include "app/gui/FirstExposeNote.h"
#include "app/gui/GuiBundles.h"
#include "app/gui/LaunchController.h"
#include "app/gui/LaunchQuestionBoxes.h"
#include "app/gui/LifetimeTracker.h"
#include "app/gui/UpdaterMarkerCheck.h"
#include "archive/Digest.h"
#include "base/BuildConfig.h"
#include "community/site/ui/QuillmereWordmark.h"
#include "filesystem/FileErrorText.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/PathUtils.h"
#include "filesystem/StagedFile.h"
#include "instances/IconList.h"
#include "instances/InstanceList.h"
#include "instances/StagingLeftovers.h"
#include "java/JavaInstallList.h"
#include "launch/MinecraftTarget.h"
#include "logs/LogModel.h"
#include "meta/MetaContext.h"
#include "minecraft/MinecraftInstance.h"
#include "modplatform/PlatformRegistry.h"
#include "platform/DesktopServices.h"
#include "platform/TerminationSignals.h"
#include "platform/WorkPool.h"
#include "settings/INIFile.h"
#include "tasks/BoundedEnd.h"
#include "tasks/PoolWork.h"
#include "tools/MCEditTool.h"
#include "translations/TranslationsModel.h"
#include "ui/accounts/MSALoginDialog.h"
#include "ui/accounts/ProfileSetupDialog.h"
#include "ui/dialogs/BlockedModsDialog.h"
#include "ui/dialogs/NetworkJobFailedPrompt.h"
#include "ui/dialogs/UpdaterPromptBoxes.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/framework/GenericPageProvider.h"
#include "ui/framework/PageDialog.h"
#include "ui/instance/InstancePageProvider.h"
#include "ui/instance/InstanceQuestionBoxes.h"
#include "ui/instance/InstanceWindow.h"
#include "ui/instance/settings/AutoJavaWizardPage.h"
#include "ui/instance/settings/JavaWizardPage.h"
#include "ui/instanceview/AccessibleInstanceView.h"
#include "ui/logs/ViewLogWindow.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/settings/GlobalSettingsPages.h"
#include "ui/settings/LanguageWizardPage.h"
#include "ui/settings/LoginWizardPage.h"
#include "ui/settings/PasteWizardPage.h"
#include "ui/settings/SetupWizard.h"
#include "ui/settings/ThemeWizardPage.h"
#include "ui/themes/ThemeManager.h"
#include "ui/util/AfterFirstPaint.h"
#include "ui/util/FileDialogs.h"
#include "ui/util/GuiUtil.h"
#include "ui/util/ToolTipFilter.h"
#include "updater/TavroExternalUpdater.h"
#include "util/MainThreadCheck.h"

namespace {
// How long the end of the process waits for the pool's work, in all, and beyond it for the disk changes and
// files still being written, at each of its two waits.
constexpr int g_endWorkMs = 7000;
constexpr int g_lastWritesMs = 3000;

const char* const persistentDataReason = "Persistent data path";

bool hasMicrosoftAccount(const AccountList& accounts)
{
    for (int i = 0; i < accounts.count(); ++i)
        if (accounts.at(i)->kind() == AccountKind::Microsoft)
            return true;
    return false;
}

// Restores saving of the settings also when the settings dialog ends by an exception.
class SettingsSaveSuspension
{
public:
    explicit SettingsSaveSuspension(SettingsObject* settings) : m_settings(settings) { m_settings->suspendSave(); }
    ~SettingsSaveSuspension() { m_settings->resumeSave(); }
    Q_DISABLE_COPY_MOVE(SettingsSaveSuspension)

private:
    SettingsObject* m_settings;
};

// Runs its work once, when the first widget is polished (before it is first shown), then goes.
class FirstWidgetHook final : public QObject
{
public:
    FirstWidgetHook(std::function<void()> work, QObject* parent) : QObject(parent), m_work(std::move(work)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_work && event->type() == QEvent::Polish && watched->isWidgetType()) {
            const std::function<void()> work = std::exchange(m_work, nullptr);
            QCoreApplication::instance()->removeEventFilter(this);
            deleteLater();
            work();
        }
        return false;
    }

private:
    std::function<void()> m_work;
};
}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    // Before anything is written: a session's end or a kill asks the launcher to quit, and it ends as on any
    // quit, with its writes landed.
    Platform::quitOnTerminationSignals(*this);
    m_savePathsInstalled.emplace(&m_savePaths);

    setOrganizationName(BuildConfig.applicationName);
    setOrganizationDomain(BuildConfig.organisationDomain);
    setApplicationName(BuildConfig.applicationName);
    setApplicationDisplayName(QString("%1 %2").arg(BuildConfig.displayName, BuildConfig.versionString()));
    setApplicationVersion(BuildConfig.printableVersionString() + "\n" + BuildConfig.gitCommit);
    setDesktopFileName(BuildConfig.desktopFileName);
    m_startTime = QDateTime::currentDateTime();
    // The launcher itself decides when to end: when no window and no game remain.
    setQuitOnLastWindowClosed(false);
    setQuitLockEnabled(false);

    if (!parseCommandLine())
        return;

    const QString workDirBefore = QDir::currentPath();
    const QString rootPath = QCoreApplication::applicationDirPath();
    const QString persistentData =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/..").absolutePath();
    const DataFolderChoice dataFolder = DataFolderChoice::choose(
        m_options.dataDir, qEnvironmentVariable(qPrintable(DataFolderChoice::environmentVariable())), rootPath,
        persistentData);
    if (!useDataFolder(dataFolder.path))
        return;
    m_core = std::make_unique<LauncherCore>(
        LauncherCore::Folders{rootPath, dataFolder.path,
                              dataFolder.folderToNameForOtherStarts(rootPath, persistentData), dataFolder.portable});
    if (forwardToRunningLauncher())
        return;
    const AwaitedPoolResult<LauncherLog::LoggingRules> loggingRules(
        Platform::workPool(), [data = m_core->folders().data, program = m_core->folders().root,
                               search = dataFolder.reason == persistentDataReason] {
            return LauncherLog::readLoggingRules(data, program, search);
        });
#ifdef QUILL_EXTERNAL_UPDATER
    m_updaterStoredRead = AwaitedPoolResult<TavroExternalUpdater::Stored>(
        Platform::workPool(), [data = m_core->folders().data] { return TavroExternalUpdater::readStored(data); });
#endif
    if (!initLogging())
        return;
    // Once the log takes what they say (a settings file taken over or set aside, say): the settings, accounts and
    // download cache below wait for their files.
    m_core->startReadingAhead();
    {
        // A read no pool thread has begun yet is taken back by this thread.
        const MainThreadCheck::AllowedHere beforeAnyWindow;
        LauncherLog::applyLoggingRules(loggingRules.get());
    }
    qInfo() << "<> Log initialized.";
    // The main window's first tool bar asks every image plugin whether it reads PNG, and waits while another
    // thread loads them: started here, the plugins are in before the window is built. Started after the first
    // log line, whose writer thread would otherwise wait to be made while the plugins load (making a thread
    // takes the loader's lock). A launch from the command line usually runs without a window; the warm-up would
    // only take its CPU.
    if (m_options.instanceIdToLaunch.isEmpty() || m_options.mainWindowRequested)
        ImageFormatWarmUp::start(this, &QuillmereWordmark::decodeAhead);
    logBanner(workDirBefore, dataFolder.reason);
    if (m_options.liveCheck)
        writeLiveCheck();

    // The first digest (of the first metadata file read) would otherwise wait for libcrypto to set itself up.
    PoolHandOff::startDetached(Platform::workPool(), [] { Hashing::warmUpDigests(); });
    // The first request would otherwise find and set up the TLS backend on the GUI thread, before the first paint.
    // libcrypto is opened first: the backend's set-up would have it clean up at exit, under threads still running.
    PoolHandOff::startDetached(Platform::workPool(), [] {
        Hashing::openCryptoLibrary();
        QSslConfiguration::defaultConfiguration();
    });
    m_core->initSettings(m_logModel.get());
    qInfo() << "<> Settings loaded.";
    m_core->initNetwork(std::make_unique<NetworkJobFailedPrompt>());
    qInfo() << "<> Network done.";
    m_core->initIcons();
    qInfo() << "<> Instance icons initialized.";
    initThemes();
    QAccessible::installFactory(groupViewAccessibleFactory);
    initInstances();
    // Main leaves the font warm-up to a launch that may show its console: started here when the launcher's own
    // setting shows it, else once the instance is known to.
    if (m_options.launchesWithoutMainWindow() && m_core->settings()->get("ShowConsole").toBool())
        FontWarmUp::start();
    m_core->initMetaCache();
    qInfo() << "<> Cache initialized.";
    initTranslations();
    qInfo() << "<> Translations loaded.";
    m_core->initServices();
    m_core->initTools();
    m_lifetime->setProfilers(m_core->profilers());
    m_launchHost = std::make_unique<ApplicationLaunchHost>(*m_core, [this] { showMainWindow(false); });
    initLaunchPipeline();
    initUpdater();
    initBundles();
    initSettingsPages();

    connect(
        this, &QCoreApplication::aboutToQuit, this,
        [this] {
            // Before the end's first wait: stopped work leaves that wait to the last writes, and the owners of
            // pending saves (these below, and those that listen to this signal themselves) hand them over now.
            PoolHandOff::stopAll();
            if (InstanceList* instances = m_core->instances()) {
                instances->saveNow();
                instances->saveGroupList();
            }
            m_core->settings()->retryFailedSave();
        },
        Qt::DirectConnection);
    m_core->updateCapabilities();

    if (!answerUpdaterMarkers(m_core->folders().data, m_core->takeUpdaterMarkers())) {
        qDebug() << "Exiting because update lockfile is present";
        // The event loop that main starts ends at once with this code.
        QMetaObject::invokeMethod(
            this, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
        return;
    }
    if (qEnvironmentVariable("XDG_CURRENT_DESKTOP") == "gamescope")
        installEventFilter(new ToolTipFilter(this));

    // A start that acts on an instance goes on once the rows are in; the event loop runs meanwhile. A question
    // above may have let the rows come in already.
    if (m_options.actsOnInstance() && !m_core->instances()->isLoaded())
        m_startWaitsForInstances = true;
    else
        finishStartUp();
}

void Application::finishStartUp()
{
    if (m_options.launchesWithoutMainWindow()) {
        // Only windows list the languages: a launch without one asks for the index when a first window comes,
        // if ever.
        TranslationsModel* translations = m_core->translations();
        if (startsWithoutWindow()) {
            installEventFilter(new FirstWidgetHook([translations] { translations->downloadIndex(); }, this));
        } else {
            FontWarmUp::start();
            translations->downloadIndex();
        }
    }
    if (!createSetupWizard()) {
        // A launch without a console starts the game first; the look is set when a window first needs it.
        if (startsWithoutWindow())
            applyAppearanceOnFirstWidget();
        else
            applyAppearance();
        performMainStartupAction();
    }
}

Application::~Application()
{
    const QDeadlineTimer workEnd(g_endWorkMs);
    // The launcher is gone for the player before anything below waits for the pool or the disk.
    for (QWidget* window : topLevelWidgets())
        window->hide();
    FileDialogs::dropKept();
    if (!BoundedEnd::waitForWork(Platform::workPool(), int(workEnd.remainingTime()), g_lastWritesMs))
        endPastTheBound();
    // Windows use the services below; they go first.
    delete m_setupWizard.data();
    delete m_mainWindow.data();
    m_lifetime.reset();
    m_bundles.reset();
    m_launchQuestions.reset();
    m_themeManager.reset();
    m_globalSettingsProvider.reset();
    m_core.reset();
    // The settings and the cache index hand their last writes to the pool as they go; they land within the
    // bound too.
    if (!BoundedEnd::waitForWork(Platform::workPool(), int(workEnd.remainingTime()), g_lastWritesMs))
        endPastTheBound();
    // The log goes last, once no other thread can be logging into it, so it names whatever did not land.
    LauncherLog::closeFile();
    m_logInstallation.reset();
    m_logModel.reset();
    m_logFile.reset();
}

void Application::endPastTheBound() const
{
    qWarning() << "Some work was still going, or files were still being written, when the launcher ended";
    LauncherLog::closeFile();
    BoundedEnd::endNow(m_exitCode);
}

void Application::sweepScratchLeftovers() const
{
    // Writes cut off by an earlier end leave their scratch files beside their targets, anywhere in the data
    // folder and the instances, which may lie elsewhere. Where each lies is a look at the disk: on the pool, once
    // the start-up's own reads are done, so that they never wait behind the walks.
    PoolHandOff::startStoppable(
        Platform::workPool(), "scratch file sweep",
        [dataFolder = QDir::currentPath(), instancesFolder = m_core->instances()->instancesFolder(),
         startTime = m_startTime](const std::stop_token& stop) {
            QStringList folders{dataFolder};
            const QString data = QDir(dataFolder).canonicalPath() + u'/';
            const QString instances = QFileInfo(instancesFolder).canonicalFilePath();
            if (!instances.isEmpty() && !(instances + u'/').startsWith(data))
                folders << instances;
            for (const QString& folder : folders)
                if (const int removed = StagedFile::removeScratchLeftovers(folder, startTime, stop))
                    qDebug() << "Removed" << removed << "unfinished writes from" << folder;
            if (stop.stop_requested())
                return;
            // Scratch files carry their owner's process id, so sweeping them can run beside this run's own.
            INIFile::removeStaleScratchFiles();
            // Downloads cut off by an earlier process end leave their temporary files among the libraries.
            const QString libraries = dataFolder + "/libraries";
            if (!stop.stop_requested())
                if (const int removed = StagedFile::removeLeftovers(libraries, startTime))
                    qDebug() << "Removed" << removed << "unfinished downloads from" << libraries;
        });
}

// Start-up steps

bool Application::parseCommandLine()
{
    QCommandLineParser parser;
    StartupOptions::addOptions(parser);
    parser.process(arguments());
    m_options = StartupOptions::fromParser(parser);
    if (m_options.launchOptionsWithoutLaunch()) {
        std::fprintf(stderr, "--server, --profile and --offline can only be used in combination with --launch!\n");
        m_status = Failed;
        return false;
    }
    return true;
}

bool Application::useDataFolder(const QString& dataPath)
{
    // Start-up, before any window.
    const MainThreadCheck::AllowedHere beforeAnyWindow;
    if (!FS::ensureFolderPathExists(dataPath)) {
        showFatalErrorMessage(
            "The launcher data folder could not be created.",
            QString("The launcher data folder could not be created.\n\nMake sure you have the right permissions to "
                    "the launcher data folder and any folder needed to access it.\n(%1)\n\nThe launcher cannot "
                    "continue until you fix this problem.")
                .arg(dataPath));
        return false;
    }
    if (!QDir::setCurrent(dataPath)) {
        showFatalErrorMessage(
            "The launcher data folder could not be opened.",
            QString("The launcher data folder could not be opened.\n\nMake sure you have the right permissions to "
                    "the launcher data folder.\n(%1)\n\nThe launcher cannot continue until you fix this problem.")
                .arg(dataPath));
        return false;
    }
    return true;
}

bool Application::forwardToRunningLauncher()
{
    const ApplicationId id =
        ApplicationId::fromPathAndVersion(QDir::current().absolutePath(), BuildConfig.printableVersionString());
    m_peer = new LocalPeer(this, id);
    connect(m_peer, &LocalPeer::messageReceived, this, &Application::messageReceived);
    if (!m_peer->isClient())
        return false;

    bool delivered = false;
    for (const ApplicationMessage& message : m_options.forwardedMessages())
        delivered = m_peer->sendMessage(message.serialize(), 2000);
    if (!delivered) {
        std::fprintf(stderr, "Unable to redirect command to already running instance\n");
        m_status = Failed;
    } else {
        m_status = Succeeded;
    }
    return true;
}

bool Application::initLogging()
{
    {
        // Before any window or event loop, and before the reads ahead, which log what they find: nothing yet runs
        // beside the renames and the open that a wait on the pool would free.
        const MainThreadCheck::AllowedHere beforeAnyWindow;
        LauncherLog::rotate(m_core->folders().data);
        m_logFile = LauncherLog::openCurrent(m_core->folders().data);
    }
    if (!m_logFile->isOpen()) {
        showFatalErrorMessage(
            "The launcher data folder is not writable!",
            QString("The launcher couldn't create a log file - %1.\n\nMake sure you have write permissions to the "
                    "data folder.\n(%2)\n\nThe launcher cannot continue until you fix this problem.")
                .arg(FS::fileErrorText(*m_logFile), m_core->folders().data));
        return false;
    }
    m_logModel = std::make_unique<LogModel>();
    m_logInstallation = std::make_unique<LauncherLog::Installation>(m_logFile.get(), m_logModel.get());
    m_logInstallation->setAnsiColorConsole(LauncherLog::stderrIsColorTerminal());
    return true;
}

void Application::logBanner(const QString& workDirBefore, const QString& adjustedBy)
{
    qInfo().noquote() << BuildConfig.displayName + ", " + QString(BuildConfig.legalNotice).replace('\n', ", ");
    qInfo() << "Version                    :" << BuildConfig.printableVersionString();
    qInfo() << "Platform                   :" << BuildConfig.buildPlatform;
    qInfo() << "Git commit                 :" << BuildConfig.gitCommit;
    qInfo() << "Git refspec                :" << BuildConfig.gitRefspec;
    qInfo() << "Compiled for               :" << BuildConfig.systemID();
    qInfo() << "Compiled by                :" << BuildConfig.compilerID();
    qInfo() << "Build Artifact             :" << BuildConfig.buildArtifact;
#ifdef QUILL_EXTERNAL_UPDATER
    qInfo() << "Updates Enabled            : Yes";
#else
    qInfo() << "Updates Enabled            : No";
#endif
    if (adjustedBy.isEmpty()) {
        qInfo() << "Work dir                   :" << QDir::currentPath();
    } else {
        qInfo() << "Work dir before adjustment :" << workDirBefore;
        qInfo() << "Work dir after adjustment  :" << QDir::currentPath();
        qInfo() << "Adjusted by                :" << adjustedBy;
    }
    qInfo() << "Binary path                :" << QCoreApplication::applicationDirPath();
    qInfo() << "Application root path      :" << m_core->folders().root;
    if (!m_options.instanceIdToLaunch.isEmpty())
        qInfo() << "ID of instance to launch   :" << m_options.instanceIdToLaunch;
    if (!m_options.serverToJoin.isEmpty())
        qInfo() << "Address of server to join  :" << m_options.serverToJoin;
    else if (!m_options.worldToJoin.isEmpty())
        qInfo() << "Name of the world to join  :" << m_options.worldToJoin;
    qInfo() << "<> Paths set.";
}

void Application::writeLiveCheck()
{
    // Beside the start-up, on the pool: whoever asked for it looks for it once the launcher runs.
    PoolHandOff::startDetached(Platform::workPool(), [path = FS::PathCombine(m_core->folders().data, "live.check"),
                                                      payload = m_peer->applicationId().toString().toUtf8()] {
        QFile check(path);
        if (!check.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            qWarning() << "Could not open"
                       << "live.check"
                       << "for writing:" << check.errorString();
            return;
        }
        if (check.write(payload) != payload.size()) {
            qWarning() << "Could not write into"
                       << "live.check"
                       << "error:" << check.errorString();
            check.remove();
        }
    });
}

void Application::initBundles()
{
    GuiBundles::Parts parts;
    parts.themes = m_themeManager.get();
    parts.updater = m_updater.get();
    parts.launchQuestions = m_launchQuestions.get();
    parts.launchHost = m_launchHost.get();
    parts.launcherLog = m_logModel.get();
    parts.liveLogFile = m_logFile ? QFileInfo(m_logFile->fileName()).absoluteFilePath() : QString();
    GuiBundles::Actions actions;
    actions.showGlobalSettings = [this](QWidget* parent, const QString& page) { showGlobalSettings(parent, page); };
    actions.followGlobalSettings = [this](QObject* context, std::function<void()> aboutToOpen,
                                          std::function<void()> applied) {
        connect(this, &Application::globalSettingsAboutToOpen, context, std::move(aboutToOpen));
        connect(this, &Application::globalSettingsApplied, context, std::move(applied));
    };
    actions.openJsonEditor = [this](const QString& file) { openJsonEditor(file); };
    actions.launchWithTarget = [this](BaseInstance* instance, std::shared_ptr<MinecraftTarget> target) {
        launch(instance, LaunchMode::Normal, std::move(target));
    };
    actions.showInstanceWindow = [this](BaseInstance* instance, const QString& page) {
        showInstanceWindow(instance, page);
    };
    actions.signIn = [this](QWidget* parent) { return signInWithMicrosoft(parent); };
    actions.checkForUpdates = [this] { triggerUpdateCheck(); };
    actions.updatesAllowed = [this] { return updatesAreAllowed(); };
    // The main window repaints its background cat when another one is chosen.
    actions.catChanged = [this](int index) { emit currentCatChanged(index); };
    m_bundles = std::make_unique<GuiBundles>(*m_core, std::move(parts), std::move(actions));
}

void Application::initSettingsPages()
{
    m_globalSettingsProvider = std::make_unique<GenericPageProvider>(tr("Settings"));
    for (GlobalSettingsPages::PageMaker& make : GlobalSettingsPages::standard(m_bundles->globalSettingsPages()))
        m_globalSettingsProvider->addPage(std::move(make));
}

void Application::initThemes()
{
    m_themeManager = std::make_unique<ThemeManager>(m_core->settings());
}

bool Application::startsWithoutWindow() const
{
    if (!m_options.launchesWithoutMainWindow())
        return false;
    BaseInstance* instance = m_core->instances()->getInstanceById(m_options.instanceIdToLaunch);
    return instance && !instance->settings()->get("ShowConsole").toBool();
}

void Application::applyAppearance()
{
    if (m_appearanceApplied)
        return;
    m_appearanceApplied = true;
    // The theme's first font look-up needs the font configuration that main started reading.
    FontWarmUp::wait();
    m_themeManager->applyAppearance(true);
}

void Application::applyAppearanceOnFirstWidget()
{
    // The instance icon a launch saves comes from the icon theme; no window is there yet.
    m_themeManager->applyIconTheme();
    auto* hook = new FirstWidgetHook([this] { applyAppearance(); }, this);
    installEventFilter(hook);
}

void Application::initInstances()
{
    m_core->initInstances(std::make_unique<InstanceQuestionBoxes>(),
                          std::make_unique<BlockedModsDialogPrompt>(nullptr, m_core->settings()));
    // What a cut-short commit set aside is back in the instances before the scratch files are swept. The main
    // window paints first and takes the rows as they come; a start that acts on an instance goes on once they
    // are in.
    m_core->loadInstancesMeanwhile(this, [this] {
        sweepScratchLeftovers();
        if (std::exchange(m_startWaitsForInstances, false))
            finishStartUp();
    });
    connect(this, &Application::oauthReplyRecieved, m_core->signInReplyRoute(), &SignInReplyRoute::replyReceived);

    m_lifetime = std::make_unique<LifetimeTracker>(
        [this] { return makeLaunchController(); },
        [this](BaseInstance* instance) {
            GuiBundles::InstancePages pages = m_bundles->instancePages();
            auto* window = new InstanceWindow(instance, pages.net, std::move(pages.gameSettings), pages.logColors);
            window->setWindowIcon(m_core->icons()->getIcon(instance->iconKey()));
            connect(this, &Application::globalSettingsApplied, window, &InstanceWindow::updateButtons);
            return window;
        },
        [](int exitCode) { QCoreApplication::exit(exitCode); });
    connect(m_lifetime.get(), &LifetimeTracker::updateAllowedChanged, this, &Application::updateAllowedChanged);
    connect(m_lifetime.get(), &LifetimeTracker::lastGameFinished, this,
            [this](bool succeeded) { m_status = succeeded ? Succeeded : Failed; });
    connect(m_lifetime.get(), &LifetimeTracker::launchFailed, this,
            [this](BaseInstance* instance, const QString& reason) {
                reportLaunchProblem(tr("The instance \"%1\" could not be launched: %2").arg(instance->name(), reason),
                                    m_lifetime->windowOf(instance->id()));
            });
}

shared_qobject_ptr<MinecraftAccount> Application::signInWithMicrosoft(QWidget* parent)
{
    return MSALoginDialog::newAccount(m_core->netContext(), parent, m_core->settings()->get("ConsoleFont").toString(),
                                      m_core->signInReplyRoute());
}

void Application::initLaunchPipeline()
{
    m_launchQuestions = std::make_unique<LaunchQuestionBoxes>(m_core->accounts());
    m_launchQuestions->setSignInDialog([this](QWidget* parent) -> MinecraftAccount::Ptr {
        if (m_core->microsoftClientId().isEmpty()) {
            m_launchQuestions->showError(parent, tr("Error"), tr("No Microsoft Authentication client ID was set."));
            return nullptr;
        }
        return signInWithMicrosoft(parent);
    });
    m_launchQuestions->setProfileSetupDialog([this](QWidget* parent, const MinecraftAccount::Ptr& account) {
        ProfileSetupDialog dialog(account, *m_core->netContext(), parent);
        return dialog.exec() == QDialog::Accepted;
    });
}

std::unique_ptr<LaunchControllerBase> Application::makeLaunchController()
{
    return std::make_unique<LaunchController>(m_bundles->launchController());
}

void Application::initTranslations()
{
    // A launch from the command line knows whether it shows a window once the instances are in: it asks for
    // the index then.
    const bool mayStartWithoutWindow = m_options.launchesWithoutMainWindow();
    m_core->initTranslations(!mayStartWithoutWindow);
    if (!mayStartWithoutWindow)
        m_core->translations()->downloadIndex();
}

bool Application::createSetupWizard()
{
    const SetupQuestions open = SetupQuestions::ask(
        {m_updater != nullptr, BuildConfig.javaDownloadsEnabled}, m_core->settings(),
        [this](const QString& id) { return m_themeManager->isValidIconTheme(id); },
        [this](const QString& javaPath) { return m_core->storedJavaFound(javaPath); }, QHostInfo::localHostName());
    // Only the questions whose page this build has are asked; the others stay open for a build that has them.
    if (!open.language && !open.iconTheme && !open.java && !open.automaticJava && !open.pasteService)
        return false;

    // The wizard is the first window; it and everything after it wear the theme.
    QString unansweredIconTheme;
    if (open.iconTheme) {
        // The wizard shows a usable theme; a wizard closed unanswered leaves the question open for the next start.
        unansweredIconTheme = m_core->settings()->get("IconTheme").toString();
        m_core->settings()->set("IconTheme", "pe_colored");
    }
    applyAppearance();

    m_setupWizard = new SetupWizard();
    if (open.language)
        m_setupWizard->addPage(new LanguageWizardPage(m_core->translations(), m_core->settings(), m_setupWizard));
    // Until a Java page has been answered, the question comes back at the next start.
    if (open.java)
        m_setupWizard->addPage(
            new JavaWizardPage(m_core->settings(), m_core->javaList(), m_core->metadata(), m_setupWizard));
    else if (open.automaticJava)
        m_setupWizard->addPage(new AutoJavaWizardPage(m_core->settings(), m_setupWizard));
    if (open.pasteService)
        m_setupWizard->addPage(new PasteWizardPage(m_core->settings(), m_setupWizard));
    if (open.iconTheme) {
        m_setupWizard->addPage(new ThemeWizardPage(m_core->settings(), m_themeManager.get(), m_setupWizard));
        connect(m_setupWizard, &QDialog::finished, this, [this, unansweredIconTheme](int result) {
            if (result != QDialog::Accepted)
                m_core->settings()->set("IconTheme", unansweredIconTheme);
        });
    }
    // Signing in is offered while the wizard is up anyway, never as a reason to show it.
    if (!m_core->microsoftClientId().isEmpty() && !hasMicrosoftAccount(*m_core->accounts()))
        m_setupWizard->addPage(new LoginWizardPage(
            m_core->accounts(), [this] { return signInWithMicrosoft(nullptr); }, m_setupWizard));
    connect(m_setupWizard, &QDialog::finished, this, &Application::setupWizardFinished);
    m_setupWizard->show();
    return true;
}

void Application::setupWizardFinished(int result)
{
    qDebug() << "Wizard result =" << result;
    performMainStartupAction();
}

bool Application::launchFromCommandLine(BaseInstance* instance)
{
    const LaunchRequest request = LaunchRequest::fromOptions(m_options);
    qDebug() << "<> Instance" << request.instanceId << "launching";
    if (!request.server.isEmpty())
        qDebug() << "   Launching with server" << request.server;
    else if (!request.world.isEmpty())
        qDebug() << "   Launching with world" << request.world;
    if (!request.profile.isEmpty())
        qDebug() << "   Launching with account" << request.profile;
    const RequestedLaunch outcome = launchRequested(instance, request);
    if (outcome == RequestedLaunch::UnknownProfile) {
        // Ending the start-up silently here would leave a process with no window and no game.
        reportLaunchProblem(tr("The instance \"%1\" was not launched: no account has the profile name \"%2\".")
                                .arg(request.instanceId, request.profile));
    }
    return outcome == RequestedLaunch::Started;
}

Application::RequestedLaunch Application::launchRequested(BaseInstance* instance, const LaunchRequest& request)
{
    const std::shared_ptr<MinecraftTarget> target = request.target();
    const std::optional<MinecraftAccount::Ptr> account = request.account(*m_core->accounts());
    if (!account)
        return RequestedLaunch::UnknownProfile;
    if (launch(instance, request.mode(), target, *account, request.offlineName))
        return RequestedLaunch::Started;
    reportLaunchProblem(
        tr("The instance \"%1\" could not be launched: %2").arg(request.instanceId, m_lifetime->lastRefusal()));
    return RequestedLaunch::Refused;
}

void Application::performMainStartupAction()
{
    m_status = Initialized;
    StagingLeftovers::removeSetAside(m_core->instances()->instancesFolder());
    if (BaseInstance* instance = m_core->instances()->getInstanceById(m_options.instanceIdToLaunch)) {
        // Without show-window the launcher runs without a window until the game ends.
        if (launchFromCommandLine(instance) && !m_options.mainWindowRequested)
            return;
    }
    if (!m_options.instanceIdToShowWindow.isEmpty()) {
        if (BaseInstance* instance = m_core->instances()->getInstanceById(m_options.instanceIdToShowWindow)) {
            qDebug() << "<> Showing window of instance " << m_options.instanceIdToShowWindow;
            showInstanceWindow(instance, QString());
            return;
        }
    }
    // A refused launch above may have brought the main window up already.
    if (!m_mainWindow)
        showMainWindow(false);
    qDebug() << "<> Main window shown.";
    if (!m_options.urlsToImport.isEmpty()) {
        qDebug() << "<> Importing from url:" << m_options.urlsToImport;
        importUrls(m_options.urlsToImport);
    }
}

// Requests of other launcher processes

void Application::messageReceived(const QByteArray& message)
{
    const std::optional<ApplicationMessage> received = m_peerLog.read(message);

    if (m_status != Initialized) {
        // Sign-in replies must reach the wizard's or the start-up's sign-in; everything else waits for nothing.
        const bool launcherUrl =
            received && received->command == "import" && !received->args.value("url").isEmpty() &&
            StartupOptions::normalizeImportUrl(received->args.value("url")).scheme() == BuildConfig.binaryName;
        if (!launcherUrl) {
            m_peerLog.debug("Received message " + PeerMessageLog::summary(message) +
                            " while still initializing. It will be ignored.");
            return;
        }
    }

    if (!received)
        return;
    const QString& command = received->command;
    qDebug() << "Received request" << command;
    if (command == "activate") {
        showMainWindow(false);
    } else if (command == "import") {
        const QString url = received->args.value("url");
        if (url.isEmpty()) {
            m_peerLog.warn("Received " + command + " message without a zip path/URL.");
            return;
        }
        if (!m_mainWindow)
            showMainWindow(false);
        importUrls({StartupOptions::normalizeImportUrl(url)});
    } else if (command == "launch") {
        if (!m_core->instances()->isLoaded()) {
            // Asked for while the rows are still coming: answered once they are in.
            connect(
                m_core->instances(), &InstanceList::loaded, this, [this, message] { messageReceived(message); },
                Qt::SingleShotConnection);
            return;
        }
        const LaunchRequest request = LaunchRequest::fromMessage(*received);
        if (request.instanceId.isEmpty()) {
            m_peerLog.warn("Launch command called without an instance ID...");
            return;
        }
        BaseInstance* instance = m_core->instances()->getInstanceById(request.instanceId);
        if (!instance) {
            m_peerLog.warn("Launch command requires an valid instance ID. " +
                           PeerMessageLog::summary(request.instanceId.toUtf8()) + " resolves to nothing.");
            return;
        }
        if (launchRequested(instance, request) == RequestedLaunch::UnknownProfile)
            m_peerLog.warn("Launch command requires the specified profile to be valid. " +
                           PeerMessageLog::summary(request.profile.toUtf8()) + " does not resolve to any account.");
    } else {
        m_peerLog.warn("Received invalid message " + PeerMessageLog::summary(message));
    }
}

void Application::importUrls(const QList<QUrl>& urls)
{
    if (!m_mainWindow)
        showMainWindow(false);
    m_mainWindow->processURLs(urls);
}

void Application::reportLaunchProblem(const QString& text, QWidget* parent)
{
    qWarning().noquote() << text;
    QWidget* window = parent ? parent : showMainWindow(false);
    QMessageBox* box =
        CustomMessageBox::selectable(window, tr("Launch failed"), text, QMessageBox::Warning, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void Application::showFatalErrorMessage(const QString& title, const QString& content)
{
    m_status = Failed;
    std::unique_ptr<QMessageBox> box(
        CustomMessageBox::selectable(nullptr, title, content, QMessageBox::Critical, QMessageBox::Ok));
    box->exec();
}

// Running games and windows

bool Application::launch(BaseInstance* instance,
                         LaunchMode mode,
                         std::shared_ptr<MinecraftTarget> targetToJoin,
                         shared_qobject_ptr<MinecraftAccount> accountToUse,
                         const QString& offlineName)
{
    return m_lifetime->launch(instance, mode, std::move(targetToJoin), std::move(accountToUse), offlineName);
}

MainWindow* Application::showMainWindow(bool minimized)
{
    if (m_mainWindow) {
        m_mainWindow->setWindowState(m_mainWindow->windowState() & ~Qt::WindowMinimized);
        m_mainWindow->raise();
        m_mainWindow->activateWindow();
        return m_mainWindow;
    }
    ApplicationMainWindowHost* host = makeMainWindowHost();
    auto* window = new MainWindow(host);
    // The host lives exactly as long as the window.
    host->setParent(window);
    // A closed main window retires itself: a question of its own may still be waiting under the close.
    m_mainWindow = window;
    window->restoreState(QByteArray::fromBase64(m_core->settings()->get("MainWindowState").toString().toUtf8()), 0);
    window->restoreGeometry(QByteArray::fromBase64(m_core->settings()->get("MainWindowGeometry").toString().toUtf8()));
    if (minimized)
        window->showMinimized();
    else
        window->show();
    FirstExposeNote::watch(window->windowHandle(), QStringLiteral("<> Main window exposed."));
    // Before the player opens the first file picker.
    AfterFirstPaint::run(window, [] {
        GuiUtil::startFindingFileDialogPlaces();
        Platform::lowerWorkFromNowOn();
    });
    m_lifetime->trackWindow(window, true);
    window->checkInstancePathForProblems();
    return window;
}

ApplicationMainWindowHost* Application::makeMainWindowHost()
{
    ApplicationMainWindowHost::Windows windows;
    windows.themes = m_themeManager.get();
    windows.lifetime = m_lifetime.get();
    windows.updater = m_updater.get();
    windows.checkForUpdates = [this] { triggerUpdateCheck(); };
    windows.settingsPages = [this] { return createQuillmereSettingsPages(); };
    windows.settingsAboutToOpen = [this] { emit globalSettingsAboutToOpen(); };
    windows.settingsApplied = [this] { emit globalSettingsApplied(); };
    windows.instancePageMakers = [this](BaseInstance* instance) { return instancePageMakers(instance); };
    windows.showInstanceWindow = [this](BaseInstance* instance, const QString& page) {
        showInstanceWindow(instance, page);
    };
    windows.showLogWindow = [this] { showLogWindow(); };
    windows.showGlobalSettings = [this](QWidget* parent, const QString& page) { showGlobalSettings(parent, page); };
    windows.deliverSignInReply = [this](const QVariantMap& reply) { emit oauthReplyRecieved(reply); };
    auto* host = new ApplicationMainWindowHost(*m_core, std::move(windows));
    connect(this, &Application::globalSettingsApplied, host, &MainWindowHost::globalSettingsApplied);
    connect(this, &Application::currentCatChanged, host, &MainWindowHost::currentCatChanged);
    connect(this, &Application::updateAllowedChanged, host, &MainWindowHost::updateAllowedChanged);
    return host;
}

ViewLogWindow* Application::showLogWindow()
{
    if (m_viewLogWindow) {
        m_viewLogWindow->setWindowState(m_viewLogWindow->windowState() & ~Qt::WindowMinimized);
        m_viewLogWindow->raise();
        m_viewLogWindow->activateWindow();
        return m_viewLogWindow;
    }
    m_viewLogWindow = new ViewLogWindow(m_bundles->logWindow());
    m_lifetime->trackWindow(m_viewLogWindow.data(), false);
    return m_viewLogWindow;
}

InstanceWindow* Application::showInstanceWindow(BaseInstance* instance, QString page)
{
    if (!instance || instance->currentStatus() == BaseInstance::Gone)
        return nullptr;
    // The community instance opens inside the main window's workspace.
    if (m_mainWindow && m_mainWindow->showQuillmereInstance(instance, page))
        return nullptr;
    return m_lifetime->showInstanceWindow(instance, page);
}

QList<BasePage*> Application::createQuillmereSettingsPages()
{
    return m_globalSettingsProvider ? m_globalSettingsProvider->getPages() : QList<BasePage*>();
}

QList<std::function<BasePage*()>> Application::instancePageMakers(BaseInstance* instance)
{
    GuiBundles::InstancePages pages = m_bundles->instancePages();
    const InstancePageProvider provider(instance, pages.net, std::move(pages.gameSettings), pages.logColors);
    return provider.pageMakers();
}

void Application::showGlobalSettings(QWidget* parent, const QString& open)
{
    if (!m_globalSettingsProvider)
        return;
    // With a main window the settings open in its own settings workspace.
    if (m_mainWindow && m_mainWindow->hasQuillmereWorkspace()) {
        m_mainWindow->showQuillmereSettings(open);
        return;
    }
    emit globalSettingsAboutToOpen();
    SettingsSaveSuspension suspension(m_core->settings());
    PageDialog dialog(m_globalSettingsProvider.get(), open, parent, m_core->settings());
    connect(&dialog, &PageDialog::applied, this, &Application::globalSettingsApplied);
    dialog.exec();
}

bool Application::openJsonEditor(const QString& filename)
{
    const QString path = QDir(QDir::currentPath()).absoluteFilePath(filename);
    const QString editor = m_core->settings()->get("JsonEditor").toString();
    // The look at the file and the editor's start run on the pool; a failure is told over the asking window.
    const QPointer<QWidget> parent = QApplication::activeWindow();
    return DesktopServices::openFile(path, editor, this, [parent, path] {
        QMessageBox* box = CustomMessageBox::selectable(parent, tr("Couldn't open the file"),
                                                        tr("No editor could be started for this file:\n%1").arg(path),
                                                        QMessageBox::Information);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    });
}

bool Application::event(QEvent* event)
{
    if (event->type() == QEvent::FileOpen) {
        if (!m_mainWindow)
            showMainWindow(false);
        m_mainWindow->processURLs({static_cast<QFileOpenEvent*>(event)->url()});
    }
    return QApplication::event(event);
}

// Services

bool Application::updatesAreAllowed() const
{
    return !m_lifetime || m_lifetime->updatesAreAllowed();
}

void Application::triggerUpdateCheck()
{
    if (!m_updater) {
        qDebug() << "Updater not available.";
        return;
    }
    // The stored pre-release choice stays: the program reads it on every check.
    qDebug() << "Checking for updates.";
    m_updater->checkForUpdates();
}

void Application::initUpdater()
{
#ifdef QUILL_EXTERNAL_UPDATER
    m_updaterPrompts = std::make_unique<UpdaterPromptBoxes>(
        [this]() -> QWidget* { return m_mainWindow ? static_cast<QWidget*>(m_mainWindow) : activeWindow(); },
        [] { QCoreApplication::exit(0); });
    TavroExternalUpdater::Stored stored;
    {
        // A read no pool thread has begun yet is taken back by this thread.
        const MainThreadCheck::AllowedHere beforeAnyWindow;
        stored = m_updaterStoredRead.get();
    }
    auto updater =
        std::make_unique<TavroExternalUpdater>(m_updaterPrompts.get(), m_core->folders().root, m_core->folders().data,
                                               BuildConfig.printableVersionString(), std::move(stored));
    updater->setUpdatesAllowed(updatesAreAllowed());
    connect(this, &Application::updateAllowedChanged, updater.get(), &TavroExternalUpdater::setUpdatesAllowed);
    m_updater = std::move(updater);
#endif
}
