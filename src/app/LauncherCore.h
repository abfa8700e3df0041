#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "accounts/AccountsFile.h"
#include "app/LauncherServices.h"
#include "app/UpdaterMarkers.h"
#include "base/Installed.h"
#include "modpacks/PackServices.h"
#include "modplatform/PlatformRegistry.h"
#include "net/HttpMetaCache.h"
#include "settings/INISettingsObject.h"
#include "skins/SkinServices.h"
#include "tasks/PoolWork.h"
#include "translations/TranslationsModel.h"

class AccountList;
class BaseProfilerFactory;
class BlockedModsPrompt;
class IconList;
class InstanceList;
class InstanceQuestions;
class JavaInstallList;
class LauncherNetContext;
class LauncherSettingsObject;
class LogModel;
class MCEditTool;
class PixmapCache;
class QNetworkAccessManager;
class SchemeReplyRoute;
class TokenVault;
namespace Meta {
class Context;
}  // namespace Meta
namespace Net {
class RetryPrompt;
}  // namespace Net

// The launcher without its windows: the start-up steps that make the shared services, run by the application
// in the order below, the one services value they fill and what is derived from it. It owns every service
// and releases them in reverse order of creation. The questions the services ask the player come in from the
// widgets as interfaces. GUI thread only.
class LauncherCore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LauncherCore)
public:
    struct Folders
    {
        // The program's folder.
        QString root;
        // The data folder, which is already the current folder.
        QString data;
        // What shortcuts pass with "--dir"; empty when they find the data folder without it.
        QString forShortcuts;
        bool portable = false;
    };

    explicit LauncherCore(Folders folders, QObject* parent = nullptr);
    ~LauncherCore() override;

    // Start-up steps, in the order they run.
    // `launcherLog` feeds the log settings; may be null.
    void initSettings(LogModel* launcherLog);
    void initNetwork(std::unique_ptr<Net::RetryPrompt> retryPrompt);
    void initIcons();
    // The instance list, not loaded yet, then the accounts.
    void initInstances(std::unique_ptr<InstanceQuestions> instanceQuestions,
                       std::unique_ptr<BlockedModsPrompt> blockedModsPrompt);
    // Loads the instances on the pool; `then` runs once the rows are in, unless the receiver is gone.
    void loadInstancesMeanwhile(QObject* receiver, std::function<void()> then);
    // Starts reading the settings, the accounts, the download cache's index, what an updater left and where the
    // downloads folder lies on the pool, in the data folder, beside the steps before those that take them in. Run by
    // initSettings() when not run before.
    void startReadingAhead();
    // What an updater left, once; nothing when the reads were not started.
    UpdaterMarkerFindings takeUpdaterMarkers();
    // Whether `path`, the stored Java path when the settings were read, names a program; looked up on the pool
    // since. False before the settings' step.
    bool storedJavaFound(const QString& path) const;
    void initMetaCache();
    // The language list over the "translations" folder; the stored language takes effect. The index is
    // fetched by the caller, when it is needed.
    void initTranslations(bool fetchMissingIndex);
    // The Java runtimes, then the services value.
    void initServices();
    void initTools();
    void updateCapabilities();

    // Filled by the steps above; each field is null until its step has run.
    const LauncherServices& services() const { return m_services; }

    const Folders& folders() const { return m_folders; }
    LauncherSettingsObject* settings() const { return m_settings.get(); }
    QNetworkAccessManager* network() const { return m_network.get(); }
    LauncherNetContext* netContext() const { return m_netContext.get(); }
    Meta::Context* metadata() const { return m_metaContext.get(); }
    InstanceList* instances() const { return m_instances.get(); }
    AccountList* accounts() const { return m_accounts.get(); }
    IconList* icons() const { return m_icons.get(); }
    TranslationsModel* translations() const { return m_translations.get(); }
    JavaInstallList* javaList() const { return m_javalist.get(); }
    SchemeReplyRoute* signInReplyRoute() const { return m_signInReplyRoute.get(); }
    // Seals and opens with the per-user key the settings use; made with the settings.
    std::shared_ptr<TokenVault> tokenVault() const { return m_tokenVault; }
    InstanceQuestions* instanceQuestions() const { return m_instanceQuestions.get(); }
    BlockedModsPrompt* blockedModsPrompt() const { return m_blockedModsPrompt.get(); }
    MCEditTool* mcedit() const { return m_mcedit.get(); }
    QMap<QString, std::shared_ptr<BaseProfilerFactory>> profilers() const { return m_profilerFactories; }

    // As the settings say when the network step ran; 0 before.
    int capabilities() const { return m_capabilities; }
    // The user's override, else the built-in one.
    QString microsoftClientId() const;
    QString javaPath() const;
    // Empty when the jar is missing.
    QString jarPath(const QString& jarFile) const;
    // The bundles of single consumers, taken from the services value.
    // The skin dialog's network, service addresses and skins folder, as the settings say now.
    SkinServices skinServices() const;
    // What pack installs and imports run with.
    PackServices packServices() const;

private:
    Folders m_folders;
    int m_capabilities = 0;
    // Built once; every download, look-up and update walks these platforms, so they outlive all of those.
    ModPlatform::PlatformRegistry m_platforms = ModPlatform::PlatformRegistry::builtIn();
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<HttpMetaCache> m_metacache;
    std::optional<AwaitedPoolResult<INISettingsObject::Read>> m_settingsRead;
    std::optional<AwaitedPoolResult<AccountsFile::Read>> m_accountsRead;
    std::optional<AwaitedPoolResult<QString>> m_downloadsFolderLook;
    std::optional<AwaitedPoolResult<HttpMetaCache::IndexRecords>> m_metaCacheRead;
    std::optional<AwaitedPoolResult<UpdaterMarkerFindings>> m_updaterMarkersRead;
    std::optional<AwaitedPoolResult<TranslationsModel::StartRead>> m_translationsRead;
    std::optional<AwaitedPoolResult<QString>> m_instancesFolderMade;
    std::optional<AwaitedPoolResult<std::pair<QString, bool>>> m_javaPathLook;
    std::unique_ptr<Meta::Context> m_metaContext;
    std::unique_ptr<LauncherSettingsObject> m_settings;
    std::shared_ptr<TokenVault> m_tokenVault;
    // Resource images of every instance's folders; made before the instances.
    std::unique_ptr<PixmapCache> m_pixmapCache;
    std::optional<Installed<PixmapCache>::Scope> m_pixmapCacheInstalled;
    std::unique_ptr<LauncherNetContext> m_netContext;
    std::unique_ptr<Net::RetryPrompt> m_retryPrompt;
    std::unique_ptr<InstanceQuestions> m_instanceQuestions;
    std::unique_ptr<BlockedModsPrompt> m_blockedModsPrompt;
    std::unique_ptr<InstanceList> m_instances;
    std::unique_ptr<SchemeReplyRoute> m_signInReplyRoute;
    std::unique_ptr<AccountList> m_accounts;
    std::unique_ptr<IconList> m_icons;
    std::unique_ptr<TranslationsModel> m_translations;
    QMap<QString, std::shared_ptr<BaseProfilerFactory>> m_profilerFactories;
    std::unique_ptr<MCEditTool> m_mcedit;
    std::unique_ptr<JavaInstallList> m_javalist;
    LauncherServices m_services;
};
