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
class Context;
class Index;
class Version;
class VersionList;
}  // namespace Meta

// The services of a running launcher that the metadata client needs, over one data folder: settings with
// "MetaURLOverride" set to the given address, a network manager without proxy, the download cache with
// its base "meta" in <data>/meta, and the metadata context over them with its network context (which
// records downloads in the cache). Destroying it and making another over the same
// folder is a launcher restart: the cache index is saved and read again, the package index starts empty.
class MetaTestEnvironment
{
public:
    MetaTestEnvironment(const QString& dataFolder, const QUrl& metaBaseUrl);
    ~MetaTestEnvironment();
    Q_DISABLE_COPY_MOVE(MetaTestEnvironment)

    Meta::Index* index() const;
    // Runs the index's online load of one version (index, list, version) and waits for its end, at most
    // 10 s; the entry comes back whether the load worked or not.
    std::shared_ptr<Meta::Version> loadVersion(const QString& uid, const QString& version) const;
    // Loads the package's version list unless it is loaded, waiting as long.
    std::shared_ptr<Meta::VersionList> loadList(const QString& uid) const;
    Meta::Context* context() const;
    // The metadata context's network context: built-in answers over network(), downloads recorded in cache().
    const Net::Context& netContext() const;
    HttpMetaCache* cache() const;
    SettingsObject* settings() const;
    QNetworkAccessManager* network() const;
    // <data>/meta
    QString metaFolder() const;
    QString metaFile(const QString& relativePath) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
