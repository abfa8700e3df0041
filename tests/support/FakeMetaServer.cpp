/*
 * Keeps packages and versions in memory and, on publish, turns them into a tree of JSON files
 * routed on a loopback server. Each parent names the SHA-256 of its children, so the files are
 * built from the leaves up: versions, then lists, then the package index. Changes to packages stay
 * unseen by clients until the next publish. The store of game files is separate: its routes take
 * effect at once, and its files are named by SHA-1.
 */
#include "FakeMetaServer.h"

#include <QCryptographicHash>
#include <QJsonDocument>

#include "LoopbackHttpServer.h"

namespace {
const QString g_fakeMetaPrefix = "/v1/";
const QString g_fakeStorePrefix = "/store/";

QByteArray fakeMetaJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}
}  // namespace

FakeMetaServer::FakeMetaServer(LoopbackHttpServer* server) : m_server(server) {}

QUrl FakeMetaServer::baseUrl() const
{
    return m_server->url(g_fakeMetaPrefix);
}

QString FakeMetaServer::sha256(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

void FakeMetaServer::addPackage(const QString& uid, const QString& name)
{
    // The order is kept apart because QMap sorts by key, while the index should list packages as
    // they were added. Adding a known uid again only renames it and keeps its versions.
    if (!m_packages.contains(uid))
        m_packageOrder.append(uid);
    m_packages[uid].name = name;
}

void FakeMetaServer::addVersion(const QString& uid, const VersionEntry& entry)
{
    Q_ASSERT(m_packages.contains(uid));
    QList<VersionEntry>& versions = m_packages[uid].versions;
    for (VersionEntry& known : versions) {
        // Replacing in place keeps the version's position in the published list.
        if (known.version == entry.version) {
            known = entry;
            return;
        }
    }
    versions.append(entry);
}

void FakeMetaServer::removeVersion(const QString& uid, const QString& version)
{
    QList<VersionEntry>& versions = m_packages[uid].versions;
    // Only the entry goes; a version file that was already published stays in m_files and on its
    // route.
    versions.removeIf([&](const VersionEntry& entry) { return entry.version == version; });
}

void FakeMetaServer::publish()
{
    QJsonArray packages;
    for (const QString& uid : m_packageOrder) {
        const Package& package = m_packages[uid];
        QJsonArray versions;
        for (const VersionEntry& entry : package.versions) {
            QJsonObject common{{"version", entry.version}, {"type", entry.type}, {"releaseTime", entry.releaseTime}};
            if (entry.recommended)
                common.insert("recommended", true);
            if (!entry.requirements.isEmpty())
                common.insert("requires", entry.requirements);

            // The copy is taken before the hash is added below, and only the copy gets the
            // component data, so the list entry stays short.
            QJsonObject versionFile = common;
            // Component keys can replace the common ones, such as "type", but not "formatVersion"
            // or "uid", which are inserted afterwards.
            for (auto it = entry.component.begin(); it != entry.component.end(); ++it)
                versionFile.insert(it.key(), it.value());
            versionFile.insert("formatVersion", 1);
            versionFile.insert("uid", uid);
            const QByteArray versionBytes = fakeMetaJson(versionFile);
            route(uid + '/' + entry.version + ".json", versionBytes);

            // The hash must cover the exact bytes routed above, so they are serialised once and
            // used for both.
            common.insert("sha256", sha256(versionBytes));
            versions.append(common);
        }
        QJsonObject list{{"formatVersion", 1}, {"uid", uid}, {"versions", versions}};
        if (!package.name.isEmpty())
            list.insert("name", package.name);
        // Built after the loop, since the list contains the hashes of all its version files. A
        // package without versions still gets a list, with an empty array.
        const QByteArray listBytes = fakeMetaJson(list);
        route(uid + "/index.json", listBytes);

        QJsonObject entry{{"uid", uid}, {"sha256", sha256(listBytes)}};
        if (!package.name.isEmpty())
            entry.insert("name", package.name);
        packages.append(entry);
    }
    // Comes last, as it holds the hash of every list.
    route("index.json", fakeMetaJson(QJsonObject{{"formatVersion", 1}, {"packages", packages}}));
}

void FakeMetaServer::serveRaw(const QString& relativePath, const QByteArray& bytes)
{
    // Parents are not rebuilt, so their announced hash no longer matches unless the bytes are the
    // same. The next publish puts the built file back if the path is one it writes.
    route(relativePath, bytes);
}

void FakeMetaServer::route(const QString& relativePath, const QByteArray& bytes)
{
    // Remembered so that file() returns what is served now, including raw replacements.
    m_files.insert(relativePath, bytes);
    // An entity tag is a quoted string in HTTP, hence the added quotes. Taking it from the content
    // makes it change when the bytes do and stay equal when the same file is published again.
    const QByteArray etag = '"' + sha256(bytes).left(16).toLatin1() + '"';
    m_server->route("GET", g_fakeMetaPrefix + relativePath,
                    LoopbackHttpServer::Response::ok(bytes).header("ETag", etag));
}

int FakeMetaServer::requestCount(const QString& relativePath) const
{
    return m_server->requestCount(g_fakeMetaPrefix + relativePath);
}

namespace {
// Both prefixes end with a slash, so metadata and store requests on the shared server are counted
// apart.
int requestsBelow(const LoopbackHttpServer* server, const QString& prefix)
{
    int count = 0;
    for (const LoopbackHttpServer::Request& request : server->requests())
        if (request.path.startsWith(prefix))
            ++count;
    return count;
}
}  // namespace

int FakeMetaServer::totalRequests() const
{
    return requestsBelow(m_server, g_fakeMetaPrefix);
}

QString FakeMetaServer::sha1(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

QUrl FakeMetaServer::storeUrl(const QString& relativePath) const
{
    return m_server->url(g_fakeStorePrefix + relativePath);
}

FakeMetaServer::StoreFile FakeMetaServer::serveStoreFile(const QString& relativePath, const QByteArray& bytes)
{
    const QByteArray etag = '"' + sha1(bytes).left(16).toLatin1() + '"';
    m_server->route("GET", g_fakeStorePrefix + relativePath,
                    LoopbackHttpServer::Response::ok(bytes).header("ETag", etag));
    return {storeUrl(relativePath), sha1(bytes)};
}

QString FakeMetaServer::serveAssetObject(const QByteArray& bytes)
{
    const QString hash = sha1(bytes);
    // Objects lie in folders named by the first two hex digits: a hash starting "ab12" is served
    // below "objects/ab/" under its full hash. Equal bytes therefore share one address.
    serveStoreFile("objects/" + hash.left(2) + '/' + hash, bytes);
    return hash;
}

FakeMetaServer::StoreFile FakeMetaServer::serveAssetIndex(const QString& id,
                                                          const QMap<QString, QByteArray>& assets,
                                                          const QJsonObject& flags)
{
    QJsonObject objects;
    // Each object is routed while its index entry is made, so all of them are available before the
    // index is. Two asset names with the same bytes list the same hash.
    for (auto it = assets.cbegin(); it != assets.cend(); ++it)
        objects.insert(it.key(), QJsonObject{{"hash", serveAssetObject(it.value())}, {"size", it.value().size()}});
    // The flags go in first, so an "objects" key among them cannot displace the real list.
    QJsonObject root = flags;
    root.insert("objects", objects);
    return serveStoreFile("indexes/" + id + ".json", QJsonDocument(root).toJson(QJsonDocument::Compact));
}

int FakeMetaServer::storeRequestCount(const QString& relativePath) const
{
    return m_server->requestCount(g_fakeStorePrefix + relativePath);
}

int FakeMetaServer::totalStoreRequests() const
{
    return requestsBelow(m_server, g_fakeStorePrefix);
}
