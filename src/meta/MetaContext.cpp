/*
 * Resolves the server address and local folder at each call, so changed settings or a cache set
 * later take effect at once, and creates the package index on demand.
 */
#include "MetaContext.h"

#include <QDir>

#include "base/BuildConfig.h"
#include "meta/Index.h"
#include "net/HttpMetaCache.h"
#include "settings/SettingsObject.h"

namespace Meta {
Context::Context(const Net::Context& net,
                 SettingsObject* settings,
                 QNetworkAccessManager* network,
                 HttpMetaCache* metacache)
    : m_net(net), m_settings(settings), m_network(network), m_metacache(metacache)
{}

Context::~Context() = default;

QUrl Context::baseUrl() const
{
    const QString override = m_settings ? m_settings->get("MetaURLOverride").toString() : QString();
    return QUrl(override.isEmpty() ? BuildConfig.metaUrl : override);
}

QString Context::localFolder() const
{
    if (m_metacache) {
        const QString base = m_metacache->getBasePath("meta");
        if (!base.isEmpty())
            return QDir(base).absolutePath();
    }
    return QDir::current().absoluteFilePath("meta");
}

Index* Context::metadataIndex() const
{
    // The index needs a non-const context, which it refers back to, hence the cast and the mutable
    // member. Later calls return the same object.
    if (!m_index)
        m_index = std::make_unique<Index>(const_cast<Context&>(*this));
    return m_index.get();
}

}  // namespace Meta
