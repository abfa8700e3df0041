#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

class LoopbackHttpServer;

// A metadata server on a LoopbackHttpServer: the package index, one version list per package and one
// file per version, under /v1/, each announced by its parent with its real SHA-256 and served with an
// ETag (a matching If-None-Match gets 304).
//
//   LoopbackHttpServer http; QVERIFY(http.start());
//   FakeMetaServer meta(&http);
//   meta.addPackage("net.minecraft", "Minecraft");
//   meta.addVersion("net.minecraft", {"1.20.1", "release", "2023-06-12T13:25:51+00:00"});
//   meta.publish();
//   ... point MetaURLOverride at meta.baseUrl() ...
//   meta.requestCount("net.minecraft/index.json");
//
// Beside the metadata it keeps a store of game files that the test makes (never a real game file): asset
// indexes and objects, libraries and jars, under storeUrl(), each with an ETag.
//
//   const QString hash = meta.serveAssetObject("bytes");             // at storeUrl("objects/<2 hex>/<hash>")
//   const auto index = meta.serveAssetIndex("5", {{"a/b.ogg", "bytes"}}); // its address and SHA-1
//   const QUrl jar = meta.serveStoreFile("libraries/x/y/1/y-1.jar", "jar bytes");
class FakeMetaServer
{
public:
    struct VersionEntry
    {
        QString version;
        QString type = "release";
        QString releaseTime = "2023-06-12T13:25:51+00:00";
        bool recommended = false;
        // Requirement objects ({"uid", "equals", "suggests"}).
        QJsonArray requirements{};
        // Extra keys of the version's own file (the component data); "name" names the component.
        QJsonObject component{};
    };

    explicit FakeMetaServer(LoopbackHttpServer* server);

    // The base address, ending with a slash.
    QUrl baseUrl() const;
    static QString sha256(const QByteArray& data);

    void addPackage(const QString& uid, const QString& name = QString());
    // Adds or replaces the version of that id; the package must exist.
    void addVersion(const QString& uid, const VersionEntry& entry);
    void removeVersion(const QString& uid, const QString& version);
    // Builds every file from the packages and routes it. Call again after each change.
    void publish();
    // Serves other bytes under a path (relative to the base) from now on; the announced hashes stay.
    void serveRaw(const QString& relativePath, const QByteArray& bytes);

    QByteArray file(const QString& relativePath) const { return m_files.value(relativePath); }
    QByteArray indexFile() const { return file("index.json"); }
    QByteArray listFile(const QString& uid) const { return file(uid + "/index.json"); }
    QByteArray versionFile(const QString& uid, const QString& version) const
    {
        return file(uid + '/' + version + ".json");
    }
    int requestCount(const QString& relativePath) const;
    // Requests for anything under the base since the last clear.
    int totalRequests() const;
    LoopbackHttpServer* http() const { return m_server; }

    struct StoreFile
    {
        QUrl url;
        QString sha1;
    };
    static QString sha1(const QByteArray& data);
    // The store's base address, ending with a slash, or a file's address below it.
    QUrl storeUrl(const QString& relativePath = {}) const;
    StoreFile serveStoreFile(const QString& relativePath, const QByteArray& bytes);
    // Returns the object's SHA-1.
    QString serveAssetObject(const QByteArray& bytes);
    // Serves the objects (asset path to bytes) and an index listing them, with the root members in `flags`
    // ("virtual", "map_to_resources"), at "indexes/<id>.json".
    StoreFile serveAssetIndex(const QString& id,
                              const QMap<QString, QByteArray>& assets,
                              const QJsonObject& flags = {});
    int storeRequestCount(const QString& relativePath) const;
    // Requests for anything in the store since the last clear.
    int totalStoreRequests() const;

private:
    struct Package
    {
        QString name;
        QList<VersionEntry> versions;
    };

    void route(const QString& relativePath, const QByteArray& bytes);

    LoopbackHttpServer* m_server;
    QMap<QString, Package> m_packages;
    QList<QString> m_packageOrder;
    QMap<QString, QByteArray> m_files;
};
