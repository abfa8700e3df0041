#include "Application.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QStandardPaths>

#include "app/BuildConfig.h"
#include "app/GlobalSettings.h"
#include "app/LauncherLog.h"
#include "app/LauncherNetContext.h"
#include "app/LauncherSettingsObject.h"
#include "app/LogModel.h"
#include "app/NetworkSettings.h"
#include "filesystem/FileIO.h"
#include "filesystem/PathUtils.h"
#include "net/HttpMetaCache.h"
#include "ui/dialogs/CustomMessageBox.h"
#include "ui/themes/ThemeManager.h"

namespace {
// Named folders of the download cache, relative to the data folder.
const std::pair<const char*, const char*> metaCacheBases[] = {
    {"asset_indexes", "assets/indexes"},
    {"libraries", "libraries"},
    {"fmllibs", "mods/minecraftforge/libs"},
    {"general", "cache"},
    {"ATLauncherPacks", "cache/ATLauncherPacks"},
    {"FTBPacks", "cache/FTBPacks"},
    {"TechnicPacks", "cache/TechnicPacks"},
    {"FlamePacks", "cache/FlamePacks"},
    {"FlameMods", "cache/FlameMods"},
    {"ModrinthPacks", "cache/ModrinthPacks"},
    {"ModrinthModpacks", "cache/ModrinthModpacks"},
    {"translations", "translations"},
    {"meta", "meta"},
    {"java", "cache/java"},
    {"feed", "cache/feed"},
};
}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    SavePathRegistry::setActive(&m_savePaths);
    LauncherLog::setAnsiColorConsole(LauncherLog::stderrIsColorTerminal());

    setOrganizationName(BuildConfig.applicationName);
    setOrganizationDomain(BuildConfig.organisationDomain);
    setApplicationName(BuildConfig.applicationName);
    setApplicationDisplayName(QString("%1 %2").arg(BuildConfig.displayName, BuildConfig.versionString()));
    setApplicationVersion(BuildConfig.printableVersionString() + "\n" + BuildConfig.gitCommit);
    setDesktopFileName(BuildConfig.desktopFileName);
    m_startTime = QDateTime::currentDateTime();
    m_rootPath = QCoreApplication::applicationDirPath();

    const QString persistentData =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/..").absolutePath();
    if (!useDataFolder(persistentData) || !initLogging())
        return;
    LauncherLog::applyLoggingRules(m_dataPath, true);
    qInfo() << "<> Log initialized.";
    initSettings();
    qInfo() << "<> Settings loaded.";
    initNetwork();
    qInfo() << "<> Network done.";
    initThemes();
    initMetaCache();
    qInfo() << "<> Cache initialized.";

    connect(
        this, &QCoreApplication::aboutToQuit, this, [] { LauncherLog::closeFile(); }, Qt::DirectConnection);
    updateCapabilities();
}

Application::~Application()
{
    // Later messages must not reach the log objects that are about to go.
    LauncherLog::uninstall();
    m_logModel.reset();
    m_logFile.reset();
    Net::Context::install(nullptr);
    m_themeManager.reset();
    m_netContext.reset();
    m_settings.reset();
    m_metacache.reset();
    m_network.reset();
    SavePathRegistry::setActive(nullptr);
}

void Application::fail(const QString& title, const QString& text)
{
    m_status = Failed;
    QMessageBox* box = CustomMessageBox::selectable(nullptr, title, text, QMessageBox::Critical, QMessageBox::Ok);
    box->exec();
    delete box;
}

bool Application::useDataFolder(const QString& dataPath)
{
    if (!FS::ensureFolderPathExists(dataPath)) {
        fail("The launcher data folder could not be created.",
             QString("The launcher data folder could not be created.\n\nMake sure you have the right permissions to "
                     "the launcher data folder and any folder needed to access it.\n(%1)\n\nThe launcher cannot "
                     "continue until you fix this problem.")
                 .arg(dataPath));
        return false;
    }
    if (!QDir::setCurrent(dataPath)) {
        fail("The launcher data folder could not be opened.",
             QString("The launcher data folder could not be opened.\n\nMake sure you have the right permissions to "
                     "the launcher data folder.\n(%1)\n\nThe launcher cannot continue until you fix this problem.")
                 .arg(dataPath));
        return false;
    }
    m_dataPath = dataPath;
    return true;
}

bool Application::initLogging()
{
    LauncherLog::rotate(m_dataPath);
    m_logFile = LauncherLog::openCurrent(m_dataPath);
    if (!m_logFile->isOpen()) {
        fail("The launcher data folder is not writable!",
             QString("The launcher couldn't create a log file - %1.\n\nMake sure you have write permissions to the "
                     "data folder.\n(%2)\n\nThe launcher cannot continue until you fix this problem.")
                 .arg(m_logFile->errorString(), m_dataPath));
        return false;
    }
    m_logModel = std::make_unique<LogModel>();
    LauncherLog::install(m_logFile.get(), m_logModel.get());
    return true;
}

void Application::initSettings()
{
    m_settings = std::make_unique<LauncherSettingsObject>(
        QStringList{BuildConfig.settingsFileName, "lundra.cfg", "orvidex.cfg"}, std::make_unique<SecretStore>());
    // The paste service's own table is not part of the launcher yet; its type-0 address comes with it.
    registerGlobalSettings(m_settings.get(), {m_logModel.get(), QString(), 0});
}

void Application::initNetwork()
{
    m_network = std::make_unique<QNetworkAccessManager>();
    updateProxySettings(m_settings->get("ProxyType").toString(), m_settings->get("ProxyAddr").toString(),
                        qint16(m_settings->get("ProxyPort").toInt()), m_settings->get("ProxyUser").toString(),
                        m_settings->get("ProxyPass").toString());
    m_netContext = std::make_unique<LauncherNetContext>(m_settings.get(), nullptr);
    Net::Context::install(m_netContext.get());
}

void Application::initThemes()
{
    m_themeManager = std::make_unique<ThemeManager>(m_settings.get());
}

void Application::initMetaCache()
{
    m_metacache = std::make_unique<HttpMetaCache>("metacache");
    for (const auto& [base, folder] : metaCacheBases)
        m_metacache->addBase(base, QDir(folder).absolutePath());
    m_metacache->Load();
    m_netContext->setMetacache(m_metacache.get());
}

SettingsObject* Application::settings() const
{
    return m_settings.get();
}

QIcon Application::logo() const
{
    return QIcon(":/quillmere/icon.png");
}

void Application::updateProxySettings(const QString& proxyTypeStr,
                                      const QString& addr,
                                      int port,
                                      const QString& user,
                                      const QString& password)
{
    NetworkSettings::applyProxy(m_network.get(), proxyTypeStr, addr, port, user, password);
}

void Application::updateCapabilities()
{
    m_capabilities = m_settings ? NetworkSettings::capabilities(m_settings.get()) : 0;
}

QString Application::getMSAClientID() const
{
    return NetworkSettings::msaClientId(m_settings.get());
}

QString Application::getFlameAPIKey() const
{
    return NetworkSettings::flameApiKey(m_settings.get());
}

QString Application::getModrinthAPIToken() const
{
    return NetworkSettings::modrinthApiToken(m_settings.get());
}

QString Application::getUserAgent() const
{
    return NetworkSettings::userAgent(m_settings.get());
}

QString Application::getJarPath(const QString& jarFile) const
{
    return NetworkSettings::jarPath(jarFile, m_rootPath);
}

QString Application::javaPath() const
{
    return m_settings->get("JavaDir").toString();
}

bool Application::updaterEnabled() const
{
    return !BuildConfig.updateSignaturePublicKey.isEmpty();
}

QString Application::updaterBinaryName() const
{
    return QString("%1_updater").arg(BuildConfig.binaryName);
}
