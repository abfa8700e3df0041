#include "LauncherCore.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <utility>

#include "accounts/AccountList.h"
#include "app/GlobalSettings.h"
#include "app/LauncherNetContext.h"
#include "app/LauncherSettingsObject.h"
#include "app/MetaCacheBases.h"
#include "app/NetworkSettings.h"
#include "app/SchemeReplyRoute.h"
#include "app/SecretStore.h"
#include "app/SecretStoreTokenVault.h"
#include "app/UpdaterMarkers.h"
#include "base/BuildConfig.h"
#include "base/LauncherJars.h"
#include "filesystem/PathUtils.h"
#include "instances/IconList.h"
#include "instances/InstanceList.h"
#include "instances/InstanceQuestions.h"
#include "instances/StagingLeftovers.h"
#include "java/JavaInstallList.h"
#include "meta/MetaContext.h"
#include "minecraft/MinecraftInstance.h"
#include "modpacks/BlockedMod.h"
#include "modplatform/PlatformRegistry.h"
#include "net/HttpMetaCache.h"
#include "net/RetryPrompt.h"
#include "platform/WorkPool.h"
#include "resources/PixmapCache.h"
#include "settings/Setting.h"
#include "sharing/PasteUpload.h"
#include "tools/GenericProfiler.h"
#include "tools/JProfiler.h"
#include "tools/JVisualVM.h"
#include "tools/MCEditTool.h"
#include "translations/TranslationsModel.h"
#include "util/MainThreadCheck.h"

namespace {
// In the data folder, which is the current folder: the download cache's index, the accounts, and the
// settings file under its name, then under the older names it took over from.
const QString metaCacheIndex = QStringLiteral("metacache");
const QString accountsFile = QStringLiteral("accounts.json");
// Also the download cache's base "translations".
const QString translationsFolder = QStringLiteral("translations");
QStringList settingsFileNames()
{
    return {BuildConfig.settingsFileName, "lundra.cfg", "orvidex.cfg"};
}

// What a read ahead found, once: before the first window, where what it has not done yet is the start-up's wait,
// and a read no pool thread has begun yet is taken back by this thread.
template <typename Result>
Result takeReadAhead(std::optional<AwaitedPoolResult<Result>>& ahead)
{
    const MainThreadCheck::AllowedHere beforeAnyWindow;
    Result result = ahead->get();
    ahead.reset();
    return result;
}
}  // namespace

LauncherCore::LauncherCore(Folders folders, QObject* parent) : QObject(parent), m_folders(std::move(folders)) {}

LauncherCore::~LauncherCore()
{
    // A scan in progress reads the settings and probes through the services below.
    m_javalist.reset();
    m_accounts.reset();
    m_icons.reset();
    m_translations.reset();
    m_instances.reset();
    m_pixmapCacheInstalled.reset();
    m_pixmapCache.reset();
    m_blockedModsPrompt.reset();
    m_instanceQuestions.reset();
    // The metadata context's index and its loads use the network context.
    m_metaContext.reset();
    m_signInReplyRoute.reset();
    m_netContext.reset();
    m_retryPrompt.reset();
    m_settings.reset();
    m_metacache.reset();
    m_network.reset();
}

void LauncherCore::initSettings(LogModel* launcherLog)
{
    // One key for the settings, the accounts and the community session, read on the pool from now on: what
    // opens a secret after the first window finds it in memory.
    SecretStore secrets;
    secrets.readAhead();
    m_tokenVault = std::make_shared<SecretStoreTokenVault>(secrets);
    if (!m_settingsRead)
        startReadingAhead();
    // Everything from here on reads the launcher's settings.
    INISettingsObject::Read read = takeReadAhead(m_settingsRead);
    const bool freshFolder = read.missing;
    m_settings = std::make_unique<LauncherSettingsObject>(settingsFileNames().first(), std::move(read),
                                                          std::make_unique<SecretStore>(secrets));
    registerGlobalSettings(m_settings.get(), {launcherLog, PasteUpload::PasteTypes[0].defaultBase, 0, &m_platforms,
                                              takeReadAhead(m_downloadsFolderLook)});
    // Whether the stored Java path names a program, for the first-run questions.
    m_javaPathLook.emplace(Platform::workPool(), [path = m_settings->get("JavaPath").toString()] {
        return std::pair{path, !FS::ResolveExecutable(path).isEmpty()};
    });
    // The instances folder is made and looked up on the pool until the instances' step, and what an earlier
    // run left staged there is set aside.
    m_instancesFolderMade.emplace(
        Platform::workPool(),
        [requested = QDir::current().absoluteFilePath(m_settings->get("InstanceDir").toString())] {
            const QString made = InstanceList::makeFolder(requested);
            if (!made.isEmpty()) {
                StagingLeftovers::setAside(made);
                return made;
            }
            qCritical() << "The instances folder" << requested << "could not be created";
            return requested;
        });
    // The languages' folder and the stored language's files are read on the pool until the translations' step.
    m_translationsRead.emplace(Platform::workPool(), [folder = QDir::current().absoluteFilePath(translationsFolder),
                                                      stored = m_settings->get("Language").toString(),
                                                      qtFolder = TranslationsModel::Services().qtTranslationsPath] {
        return TranslationsModel::readAtStart(folder, stored, qtFolder);
    });
    m_pixmapCache = std::make_unique<PixmapCache>();
    m_pixmapCacheInstalled.emplace(m_pixmapCache.get());
    // Settings are written on change; a fresh data folder gets its file as soon as the event loop runs, so
    // the first window does not wait for the disk to take it.
    if (freshFolder)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_settings)
                    m_settings->saveNow();
            },
            Qt::QueuedConnection);
}

void LauncherCore::initNetwork(std::unique_ptr<Net::RetryPrompt> retryPrompt)
{
    m_network = std::make_unique<QNetworkAccessManager>();
    // Start-up, before any window: a stored proxy password may be opened before the key read ahead landed.
    const MainThreadCheck::AllowedHere beforeAnyWindow;
    NetworkSettings::applyProxy(m_network.get(), m_settings->get("ProxyType").toString(),
                                m_settings->get("ProxyAddr").toString(), qint16(m_settings->get("ProxyPort").toInt()),
                                m_settings->get("ProxyUser").toString(), m_settings->get("ProxyPass").toString());
    m_netContext = std::make_unique<LauncherNetContext>(m_settings.get(), nullptr, m_platforms);
    m_retryPrompt = std::move(retryPrompt);
    m_netContext->setRetryPrompt(m_retryPrompt.get());
    m_netContext->setNetwork(m_network.get());
    // Made now for the instances that load before the download cache; the cache joins it later.
    m_metaContext = std::make_unique<Meta::Context>(*m_netContext, m_settings.get(), m_network.get());
}

void LauncherCore::initIcons()
{
    m_icons = std::make_unique<IconList>(IconList::builtInFolders(), m_settings->get("IconsDir").toString());
    connect(m_settings->getSetting("IconsDir").get(), &Setting::SettingChanged, m_icons.get(),
            &IconList::SettingChanged);
}

void LauncherCore::initInstances(std::unique_ptr<InstanceQuestions> instanceQuestions,
                                 std::unique_ptr<BlockedModsPrompt> blockedModsPrompt)
{
    const QString instanceFolder = m_settings->get("InstanceDir").toString();
    qInfo() << "Instance path              :" << instanceFolder;
    if (FS::checkProblemticPathJava(QDir(instanceFolder)))
        qWarning() << "Your instance path contains '!' and this is known to cause java problems!";
    m_instanceQuestions = std::move(instanceQuestions);
    m_blockedModsPrompt = std::move(blockedModsPrompt);
    m_instances = std::make_unique<InstanceList>(
        m_settings.get(), takeReadAhead(m_instancesFolderMade),
        [this](SettingsObject* global, std::unique_ptr<SettingsObject> settings, const QString& root) {
            return std::make_unique<MinecraftInstance>(global, std::move(settings), root, *m_netContext, *m_metaContext,
                                                       &m_platforms);
        },
        &MinecraftInstance::folderLookAt);
    connect(m_settings->getSetting("InstanceDir").get(), &Setting::SettingChanged, m_instances.get(),
            &InstanceList::on_InstFolderChanged);
    qInfo() << "Loading accounts...";
    m_signInReplyRoute =
        std::make_unique<SchemeReplyRoute>(m_folders.portable, QCoreApplication::applicationFilePath());
    m_accounts = std::make_unique<AccountList>();
    m_accounts->setSignInReplyRoute(m_signInReplyRoute.get());
    m_accounts->setSignInNetwork(m_netContext.get());
    m_accounts->setTokenVault(m_tokenVault);
    m_accounts->setListFilePath(accountsFile, true);
    AccountsFile::Read accounts = takeReadAhead(m_accountsRead);
    {
        // Start-up, before any window: the tokens may be opened before the key read ahead landed.
        const MainThreadCheck::AllowedHere beforeAnyWindow;
        m_accounts->loadFrom(std::move(accounts));
    }
    m_accounts->fillQueue();
    qInfo() << "<> Accounts loaded.";
}

void LauncherCore::loadInstancesMeanwhile(QObject* receiver, std::function<void()> then)
{
    qInfo() << "Loading Instances...";
    m_instances->rescan(receiver, [then = std::move(then)] {
        qInfo() << "<> Instances loaded.";
        then();
    });
}

void LauncherCore::startReadingAhead()
{
    QThreadPool* pool = Platform::workPool();
    // Named from the data folder now: a job may run after the current folder changed (in tests).
    const QDir data = QDir::current();
    QStringList settingsFiles;
    for (const QString& name : settingsFileNames())
        settingsFiles << data.absoluteFilePath(name);
    m_settingsRead.emplace(pool, [settingsFiles] { return INISettingsObject::readFiles(settingsFiles); });
    // The downloads folder's default comes from the user's folder list.
    m_downloadsFolderLook.emplace(pool,
                                  [] { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); });
    m_accountsRead.emplace(pool, [path = data.absoluteFilePath(accountsFile)] { return AccountsFile::readAt(path); });
    m_metaCacheRead.emplace(pool,
                            [path = data.absoluteFilePath(metaCacheIndex)] { return HttpMetaCache::readIndex(path); });
    m_updaterMarkersRead.emplace(pool, [data = m_folders.data] { return UpdaterMarkers::find(data); });
}

bool LauncherCore::storedJavaFound(const QString& path) const
{
    if (!m_javaPathLook)
        return false;
    // Before the first window; a look no pool thread has begun yet is taken back by this one.
    const MainThreadCheck::AllowedHere beforeAnyWindow;
    const auto [looked, found] = m_javaPathLook->get();
    // A path stored since is not known to name a program: the question stays open.
    return looked == path && found;
}

UpdaterMarkerFindings LauncherCore::takeUpdaterMarkers()
{
    return m_updaterMarkersRead ? takeReadAhead(m_updaterMarkersRead) : UpdaterMarkerFindings();
}

void LauncherCore::initMetaCache()
{
    m_metacache = std::make_unique<HttpMetaCache>(metaCacheIndex);
    addMetaCacheBases(*m_metacache, QDir(), m_platforms);
    // Every download looks at the cache first.
    m_metacache->take(takeReadAhead(m_metaCacheRead));
    m_netContext->setMetacache(m_metacache.get());
    m_metaContext->setMetacache(m_metacache.get());
}

void LauncherCore::initTranslations(bool fetchMissingIndex)
{
    TranslationsModel::Services services;
    services.settings = m_settings.get();
    services.net = m_netContext.get();
    const QString overrideUrl = m_settings->get("TranslationsURLOverride").toString();
    services.baseUrl = overrideUrl.isEmpty() ? BuildConfig.translationsBaseUrl : overrideUrl;
    services.fetchMissingIndex = fetchMissingIndex;
    m_translations =
        std::make_unique<TranslationsModel>(translationsFolder, services, takeReadAhead(m_translationsRead));
    m_translations->selectStoredLanguage();
    qInfo() << "Your language is" << m_translations->selectedLanguage();
}

void LauncherCore::initServices()
{
    m_javalist = std::make_unique<JavaInstallList>(nullptr, false, [this] {
        return JavaScanSettings{JavaSearchPlaces::system(QFileInfo(javaPath()).absoluteFilePath()),
                                m_settings->get("NumberOfConcurrentTasks").toInt()};
    });
    m_services.settings = m_settings.get();
    m_services.network = m_network.get();
    m_services.metacache = m_metacache.get();
    m_services.net = m_netContext.get();
    m_services.metadata = m_metaContext.get();
    m_services.instances = m_instances.get();
    m_services.accounts = m_accounts.get();
    m_services.icons = m_icons.get();
    m_services.javaList = m_javalist.get();
    m_services.instanceQuestions = m_instanceQuestions.get();
    m_services.blockedModsPrompt = m_blockedModsPrompt.get();
    m_services.platforms = &m_platforms;
}

void LauncherCore::initTools()
{
    m_profilerFactories.insert("jprofiler", std::make_shared<JProfilerFactory>());
    m_profilerFactories.insert("jvisualvm", std::make_shared<JVisualVMFactory>());
    m_profilerFactories.insert("generic", std::make_shared<GenericProfilerFactory>());
    for (const auto& factory : std::as_const(m_profilerFactories))
        factory->registerSettings(m_settings.get());
    m_mcedit = std::make_unique<MCEditTool>(m_settings.get());
    m_services.profilers = m_profilerFactories;
    m_services.mcedit = m_mcedit.get();
}

void LauncherCore::updateCapabilities()
{
    m_capabilities = m_settings ? NetworkSettings::capabilities(m_settings.get(), m_platforms) : 0;
}

QString LauncherCore::microsoftClientId() const
{
    return NetworkSettings::msaClientId(m_settings.get());
}

QString LauncherCore::javaPath() const
{
    return m_settings->get("JavaDir").toString();
}

QString LauncherCore::jarPath(const QString& jarFile) const
{
    MainThreadCheck::warnIfMain("looking for a launcher jar");
    return LauncherJars::find(jarFile, m_folders.root);
}

SkinServices LauncherCore::skinServices() const
{
    SkinServices services;
    services.net = m_netContext.get();
    services.gameServices = m_netContext->signInHosts().gameServices;
    const QString sessionServer = m_settings->get("SessionServerURLOverride").toString();
    services.sessionServer = sessionServer.isEmpty() ? BuildConfig.sessionServerUrl : sessionServer;
    services.skinsDir = m_settings->get("SkinsDir").toString();
    return services;
}

PackServices LauncherCore::packServices() const
{
    PackServices services{m_services.net,
                          m_services.metadata,
                          m_services.icons,
                          m_services.instanceQuestions,
                          m_services.blockedModsPrompt,
                          m_services.instances};
    services.platforms = m_services.platforms;
    return services;
}
