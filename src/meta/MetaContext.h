#pragma once

#include <QString>
#include <QUrl>
#include <memory>

class HttpMetaCache;
class QNetworkAccessManager;
class SettingsObject;

namespace Meta {
class Index;

// The services the metadata client uses: the global settings (for "MetaURLOverride"), the network access
// manager, the download cache with its base "meta", and the one package index. The application installs
// its context; without one, the built-in context has no network and reads the build constant.
class Context
{
public:
    Context(SettingsObject* settings = nullptr,
            QNetworkAccessManager* network = nullptr,
            HttpMetaCache* metacache = nullptr);
    ~Context();
    Q_DISABLE_COPY_MOVE(Context)

    // "MetaURLOverride" when it is not empty, else the build constant of the metadata server.
    QUrl baseUrl() const;
    // Where local copies live: the cache's base "meta" when registered, else "meta" in the current folder.
    QString localFolder() const;
    QNetworkAccessManager* network() const { return m_network; }
    HttpMetaCache* metacache() const { return m_metacache; }
    // The package index, made on first use and owned by this context.
    Index* metadataIndex() const;

    static Context& current();
    // Not owned; null restores the built-in context.
    static void install(Context* context);

private:
    SettingsObject* m_settings;
    QNetworkAccessManager* m_network;
    HttpMetaCache* m_metacache;
    mutable std::unique_ptr<Index> m_index;
};

// Installs a context for the lifetime of the guard and restores the previous one afterwards.
class ScopedContext
{
public:
    explicit ScopedContext(Context* context);
    ~ScopedContext();
    Q_DISABLE_COPY_MOVE(ScopedContext)

private:
    Context* m_previous;
};
}  // namespace Meta
