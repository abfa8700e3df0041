#pragma once

#include <QString>
#include <QUrl>
#include <memory>

class HttpMetaCache;
class QNetworkAccessManager;
class SettingsObject;
namespace Net {
class Context;
}  // namespace Net

namespace Meta {
class Index;

// The services the metadata client uses: the network context its downloads run with, the global settings
// (for "MetaURLOverride"), the network access manager, the download cache with its base "meta", and the
// one package index. The application builds one and hands it to what needs metadata; one without settings,
// network or cache reads the build constant and cannot fetch. Every entity of its index keeps it, so it
// outlives them all.
class Context
{
public:
    // The network context is not owned and must outlive this one.
    explicit Context(const Net::Context& net,
                     SettingsObject* settings = nullptr,
                     QNetworkAccessManager* network = nullptr,
                     HttpMetaCache* metacache = nullptr);
    ~Context();
    Q_DISABLE_COPY_MOVE(Context)

    // "MetaURLOverride" when it is not empty, else the build constant of the metadata server.
    QUrl baseUrl() const;
    // Where local copies live: the cache's base "meta" when registered, else "meta" in the current folder.
    QString localFolder() const;
    const Net::Context& net() const { return m_net; }
    QNetworkAccessManager* network() const { return m_network; }
    HttpMetaCache* metacache() const { return m_metacache; }
    // The cache is made after the context at start-up.
    void setMetacache(HttpMetaCache* metacache) { m_metacache = metacache; }
    // The package index, made on first use and owned by this context.
    Index* metadataIndex() const;

private:
    const Net::Context& m_net;
    SettingsObject* m_settings;
    QNetworkAccessManager* m_network;
    HttpMetaCache* m_metacache;
    mutable std::unique_ptr<Index> m_index;
};

}  // namespace Meta
