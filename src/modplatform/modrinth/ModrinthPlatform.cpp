/*
 * Presents Modrinth to the rest of the program through the common Platform interface: site links,
 * page texts, pack formats and the look-up of files by their SHA-512. A look-up runs in steps:
 * lookupKey admits and normalises a digest, lookupVersions builds the request, readLookupVersions
 * turns the answer into version records keyed by the same digests, and readLookupProjects reads
 * the projects. The JSON reading is left to loadIndexedPackVersion and loadIndexedPack, whose
 * exceptions are caught here per entry, so one bad entry does not spoil the others.
 */
#include "ModrinthPlatform.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include "base/BuildConfig.h"
#include "modplatform/ManagedPackFormat.h"
#include "modplatform/ProjectLinks.h"
#include "modplatform/modrinth/ModrinthAPI.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "modplatform/modrinth/ModrinthPackIndex.h"
#include "net/WebAddress.h"
#include "util/Json.h"

namespace ModPlatform {
namespace {
// The reader describes the version's primary file; the record written for a file must describe that file.
void describeAskedFile(IndexedVersion& version, const QJsonObject& object, const QString& hash)
{
    const QJsonArray files = object.value("files").toArray();
    for (const QJsonValue& value : files) {
        const QJsonObject file = value.toObject();
        const QString digest = file.value("hashes").toObject().value("sha512").toString();
        // Digests are hexadecimal, so letter case carries no meaning. If no file matches, the loop
        // ends and the version stays as the reader left it.
        if (digest.compare(hash, Qt::CaseInsensitive) != 0)
            continue;
        const QString url = file.value("url").toString();
        version.hash = digest;
        version.hashAlgorithm = QStringLiteral("sha512");
        // An unusable address is stored as empty instead of keeping the one already there, which
        // could belong to another file than the digest just set.
        version.downloadUrl = Net::isWebAddress(url) ? url : QString();
        version.preferred = file.value("primary").toBool() || files.size() == 1;
        return;
    }
}
}  // namespace

// An id such as a/b becomes a%2Fb and so cannot add path segments. The encoded bytes are plain
// ASCII, which makes the Latin-1 conversion lossless.
QString ModrinthPlatform::projectUrl(const QVariant& projectId) const
{
    // One path segment, whatever the id holds.
    return BuildConfig.modrinthSiteUrl + "/mod/" + QString::fromLatin1(QUrl::toPercentEncoding(projectId.toString()));
}

QList<OverrideDep> ModrinthPlatform::overrideDeps() const
{
    return {
        {"qvIfYCYJ", "P7dR8mSH", "API"},
        {"lwVhp9o5", "Ha28R6CL", "KotlinLibraries"},
    };
}

Platform::SecretField ModrinthPlatform::secretField() const
{
    // QT_TRANSLATE_NOOP returns the literal unchanged and marks it for extraction, so the code
    // that shows it has to translate it under the same context, here APIPage.
    return {QT_TRANSLATE_NOOP("APIPage", "Mod&rinth"), QT_TRANSLATE_NOOP("APIPage", "Use None"),
            QT_TRANSLATE_NOOP("APIPage",
                              "Note: you only need to set this to access private data. Read the <a "
                              "href=\"https://docs.modrinth.com/api/#authentication\">documentation</a> "
                              "for more information.")};
}

const ManagedPackFormat* ModrinthPlatform::managedPack() const
{
    // Built on the first call and kept for the program's life, so the returned pointer stays valid
    // and the caller must not delete it. The project page address is the one BuildConfig holds at
    // that moment.
    static const ManagedPackFormat format = [] {
        ManagedPackFormat pack;
        pack.type = "modrinth";
        pack.helpPage = "modrinth-managed-pack";
        pack.projectPage = BuildConfig.modrinthSiteUrl + "/mod/";
        pack.namedAfterVersion = true;
        pack.updateFileKind = QT_TRANSLATE_NOOP("PlatformManagedPackPage", "Modrinth pack");
        pack.updateFilePatterns = "(*.mrpack *.zip)";
        pack.loadingNote = QT_TRANSLATE_NOOP("PlatformManagedPackPage", "Fetching changelogs...");
        // The instance keeps the version's name.
        pack.isInstalled = [](const IndexedVersion& version, const QString&, const QString& installedName) {
            return version.displayName == installedName;
        };
        return pack;
    }();
    return &format;
}

std::optional<PackExportFormat> ModrinthPlatform::packExportFormat() const
{
    PackExportFormat format;
    format.title = QT_TRANSLATE_NOOP("ExportPackDialog", "Export Modrinth Pack");
    format.menuEntry = QT_TRANSLATE_NOOP("MainWindow", "Modrinth (mrpack)");
    format.fileType = QT_TRANSLATE_NOOP("ExportPackDialog", "Modrinth pack");
    format.suffix = ".mrpack";
    format.suffixes = {".mrpack", ".zip"};
    format.needsVersion = true;
    format.asksSummary = true;
    return format;
}

QStringList ModrinthPlatform::projectLinkPatterns(ResourceType type) const
{
    // The site's project paths of each type; data packs are also filed as resource packs.
    QStringList paths;
    switch (type) {
        case ResourceType::Mod:
            paths = {"mod"};
            break;
        case ResourceType::ResourcePack:
            paths = {"resourcepack"};
            break;
        case ResourceType::DataPack:
            paths = {"resourcepack", "datapack"};
            break;
        case ResourceType::ShaderPack:
            paths = {"shaders"};
            break;
        default:
            break;
    }
    const QString host = siteHostPattern(BuildConfig.modrinthSiteUrl);
    QStringList patterns;
    // The pattern is anchored at both ends and captures the project's name as its last group:
    // after the host, /mod/sodium and /mod/sodium/ both give sodium, while /mod/sodium/versions
    // does not match. A type without paths gives an empty list.
    for (const QString& path : paths)
        patterns.append(QRegularExpression::anchoredPattern("(?:www\\.)?" + host + "\\/" + path + "\\/([^\\/]+)\\/?"));
    return patterns;
}

void ModrinthPlatform::registerHosts(Net::Context& context, const SettingsObject* settings) const
{
    Modrinth::registerHosts(context, settings, Modrinth::Hosts::fromSettings(settings));
}

std::shared_ptr<ResourceAPI> ModrinthPlatform::createClient(const Net::Context& net) const
{
    return std::make_shared<ModrinthAPI>(net);
}

std::optional<QString> ModrinthPlatform::lookupKey(const QString& key) const
{
    // A SHA-512 digest has 512 bits, at four per hexadecimal digit 128 digits; a SHA-1 with its 40
    // gets no key. Lower case matters because readLookupVersions finds answers by exact key.
    if (key.size() != 128 || !ModrinthAPI::isHexDigest(key))
        return std::nullopt;
    return key.toLower();
}

std::pair<Task::Ptr, QByteArray*> ModrinthPlatform::lookupVersions(const Net::Context& net,
                                                                   const QStringList& keys) const
{
    auto client = std::make_shared<ModrinthAPI>(net);
    auto request = client->currentVersions(keys, lookupHashType());
    // The local pointer to the client ends with this method while the caller still has the task to
    // run, so the client is tied to the task. Without a task there is nothing to tie.
    if (request.first)
        ResourceAPI::keepAlive(request.first, client);
    return request;
}

QMap<QString, IndexedVersion> ModrinthPlatform::readLookupVersions(const QJsonDocument& document,
                                                                   const QStringList& keys,
                                                                   QStringList* unknown) const
{
    QMap<QString, IndexedVersion> found;
    // An answer of the wrong shape says nothing about single files, so the keys are not added to
    // unknown and the result is just empty.
    if (!document.isObject()) {
        qDebug() << "The Modrinth version answer is no object:" << document;
        return found;
    }
    const QJsonObject answers = document.object();
    for (const QString& hash : keys) {
        // Modrinth answers only for the files it knows.
        const QJsonValue answer = answers.value(hash);
        if (!answer.isObject()) {
            if (unknown)
                unknown->append(hash);
            continue;
        }
        QJsonObject object = answer.toObject();
        try {
            IndexedVersion version = Modrinth::loadIndexedPackVersion(object, "sha512");
            describeAskedFile(version, object, hash);
            found.insert(hash, version);
        } catch (const Json::JsonException& e) {
            qDebug() << e.cause();
            qDebug() << object;
            if (unknown)
                unknown->append(hash);
        }
    }
    return found;
}

QList<LookedUpProject> ModrinthPlatform::readLookupProjects(const QJsonDocument& document, bool single) const
{
    QJsonArray entries;
    if (single) {
        // A single project comes as a bare object and is wrapped so that the loop serves both
        // shapes. If the document is no object, object() gives an empty one, which loadIndexedPack
        // rejects for lack of an id.
        entries.append(document.object());
    } else if (document.isArray()) {
        entries = document.array();
    } else {
        qDebug() << "The Modrinth projects answer is no array:" << document;
        return {};
    }
    QList<LookedUpProject> projects;
    // A project that does not read is left out: its files fail with the ones nobody knows.
    for (const QJsonValue& value : std::as_const(entries)) {
        IndexedPack pack;
        try {
            QJsonObject entry = Json::requireIsType<QJsonObject>(value, "Project");
            Modrinth::loadIndexedPack(pack, entry);
            // Elements of a braced list are evaluated from left to right, so the id is read before
            // the pack is moved from.
            projects.append({pack.projectId.toString(), std::move(pack)});
        } catch (const Json::JsonException& e) {
            qDebug() << e.cause();
            qDebug() << value;
        }
    }
    return projects;
}

bool ModrinthPlatform::servesModsFor(ModLoaderTypes loaders) const
{
    return ModrinthAPI::validateModLoaders(loaders);
}

std::pair<Task::Ptr, QByteArray*> ModrinthPlatform::modCategories(const Net::Context& net) const
{
    return ModrinthAPI::getModCategories(net);
}

QList<Category> ModrinthPlatform::readModCategories(const QByteArray& reply) const
{
    return ModrinthAPI::loadModCategories(reply);
}
}  // namespace ModPlatform
