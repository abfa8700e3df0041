#pragma once

#include <QApplication>
#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QUrl>
#include <QVariantMap>
#include <memory>

#include "app/SavePathRegistry.h"

class HttpMetaCache;
class LauncherNetContext;
class LauncherSettingsObject;
class LocalPeer;
class LogModel;
class QFile;
class QNetworkAccessManager;
class SettingsObject;
class ThemeManager;

#if defined(APPLICATION)
#undef APPLICATION
#endif
#define APPLICATION (static_cast<Application*>(QCoreApplication::instance()))

// The launcher's application object and service locator: it owns the shared services for the life of the
// process and hands them out. Services are created in start-up order and released in reverse.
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

    // Save-path registry: prefixes of atomic saves in progress (any thread).
    void addQSavePath(const QString& prefix) { m_savePaths.addQSavePath(prefix); }
    void removeQSavePath(const QString& prefix) { m_savePaths.removeQSavePath(prefix); }
    bool checkQSavePath(const QString& path) const { return m_savePaths.checkQSavePath(path); }

    SettingsObject* settings() const;
    QNetworkAccessManager* network() const { return m_network.get(); }
    HttpMetaCache* metacache() const { return m_metacache.get(); }
    ThemeManager* themeManager() const { return m_themeManager.get(); }
    LogModel* logModel() const { return m_logModel.get(); }
    LocalPeer* peer() const { return m_peer; }

    int capabilities() const { return m_capabilities; }
    bool isPortable() const { return m_portable; }
    QIcon logo() const;
    QDateTime startTime() const { return m_startTime; }
    QString rootPath() const { return m_rootPath; }
    QString dataPath() const { return m_dataPath; }

    void updateProxySettings(const QString& proxyTypeStr,
                             const QString& addr,
                             int port,
                             const QString& user,
                             const QString& password);
    void updateCapabilities();
    QString getMSAClientID() const;
    QString getFlameAPIKey() const;
    QString getModrinthAPIToken() const;
    QString getUserAgent() const;
    QString getJarPath(const QString& jarFile) const;
    QString javaPath() const;
    bool updaterEnabled() const;
    QString updaterBinaryName() const;

Q_SIGNALS:
    void updateAllowedChanged(bool status);
    void globalSettingsAboutToOpen();
    void globalSettingsApplied();
    void currentCatChanged(int index);
    void oauthReplyRecieved(QVariantMap);

private:
    // Start-up steps, in the order they must run; each returns false when start-up cannot go on.
    bool useDataFolder(const QString& dataPath);
    bool initLogging();
    void initSettings();
    void initNetwork();
    void initMetaCache();
    void initThemes();

    void fail(const QString& title, const QString& text);

    // Declaration order is release order, reversed: services made later go first.
    SavePathRegistry m_savePaths;
    QDateTime m_startTime;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<HttpMetaCache> m_metacache;
    std::unique_ptr<LauncherSettingsObject> m_settings;
    std::unique_ptr<LauncherNetContext> m_netContext;
    std::unique_ptr<ThemeManager> m_themeManager;
    QString m_rootPath;
    QString m_dataPath;
    Status m_status = StartingUp;
    int m_capabilities = 0;
    bool m_portable = false;
    LocalPeer* m_peer = nullptr;
    std::unique_ptr<QFile> m_logFile;
    std::unique_ptr<LogModel> m_logModel;
};
