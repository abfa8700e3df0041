/*
 * Connects CurseForge to the launcher's general platform interface. The request methods go through
 * FlameAPI and hand back a job with the buffer for its answer; the read methods turn such answers
 * into records, with FlameMod reading the project and file objects. Looking up local files takes
 * lookupKey, lookupVersions and readLookupVersions in that order, joined by the decimal text of
 * the fingerprint. The look-up and linked-file readers catch Json::JsonException themselves, so a
 * malformed answer shows as a shorter or reduced result.
 */
#include "FlamePlatform.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include "base/BuildConfig.h"
#include "modplatform/ManagedPackFormat.h"
#include "modplatform/ProjectLinks.h"
#include "modplatform/flame/FlameAPI.h"
#include "modplatform/flame/FlameHostRules.h"
#include "modplatform/flame/FlameModIndex.h"
#include "util/Json.h"

namespace ModPlatform {
QString FlamePlatform::projectPage(const QVariant& projectId)
{
    // One path segment, whatever the id holds.
    return BuildConfig.curseForgeSiteUrl + "/projects/" +
           QString::fromLatin1(QUrl::toPercentEncoding(projectId.toString()));
}

void FlamePlatform::registerHosts(Net::Context& context, const SettingsObject* settings) const
{
    // The address override is read here, once per registration, while the key is read at each
    // request. A changed address therefore takes effect when the hosts are registered again.
    Flame::registerHosts(context, settings, Flame::Hosts::fromSettings(settings));
}

std::shared_ptr<ResourceAPI> FlamePlatform::createClient(const Net::Context& net) const
{
    return std::make_shared<FlameAPI>(net);
}

// Accepts decimal text from 0 to 4294967295 and returns it in plain form, so "007" becomes "7".
// That form matters because readLookupVersions compares against QString::number output. The first
// character must be a digit, since toULongLong alone would also take a leading plus sign or space.
std::optional<QString> FlamePlatform::lookupKey(const QString& key) const
{
    bool ok = false;
    const qulonglong value = key.toULongLong(&ok);
    if (!ok || value > 0xFFFFFFFFULL || key.isEmpty() || !key.front().isDigit())
        return std::nullopt;
    return QString::number(value);
}

std::pair<Task::Ptr, QByteArray*> FlamePlatform::lookupVersions(const Net::Context& net, const QStringList& keys) const
{
    QList<uint> fingerprints;
    for (const QString& key : keys) {
        bool ok = false;
        const qulonglong value = key.toULongLong(&ok);
        // A key that is no 32-bit number is sent as 0 and not skipped, so the request holds one
        // fingerprint per key, in key order.
        fingerprints.append(ok && value <= 0xFFFFFFFFULL ? uint(value) : 0U);
    }
    auto client = std::make_shared<FlameAPI>(net);
    auto request = client->matchFingerprints(fingerprints);
    // The local shared pointer would release the client when this function returns, before the job
    // has finished, so the client is tied to the job. A null job has nothing to tie it to.
    if (request.first)
        ResourceAPI::keepAlive(request.first, client);
    return request;
}

QMap<QString, IndexedVersion> FlamePlatform::readLookupVersions(const QJsonDocument& document,
                                                                const QStringList& keys,
                                                                QStringList*) const
{
    // CurseForge says nothing of the fingerprints it has no match for; they fail with the leftovers. Reading
    // stops at an empty match or a malformed answer; what was read before stays.
    const QSet<QString> pending(keys.cbegin(), keys.cend());
    QMap<QString, IndexedVersion> found;
    try {
        const QJsonObject data = Json::requireIsType<QJsonObject>(Json::requireObject(document, "Document"), "data");
        const QJsonArray matches = Json::requireIsType<QJsonArray>(data, "exactMatches");
        if (matches.isEmpty()) {
            qWarning() << "No matches found for fingerprint search!";
            return found;
        }
        for (const QJsonValue& value : matches) {
            const QJsonObject match = value.toObject();
            QJsonObject file = match.value("file").toObject();
            if (match.isEmpty() || file.isEmpty()) {
                qWarning() << "Fingerprint match is empty!";
                return found;
            }
            // Read as a 64-bit integer because a fingerprint may exceed the range of int:
            // 3000000000 would come out of toInt() as the default 0 and match the wrong key or
            // none.
            const QString fingerprint = QString::number(file.value("fileFingerprint").toInteger());
            // A fingerprint outside the requested keys is skipped and reading goes on, whereas an
            // empty entry above ends it.
            if (!pending.contains(fingerprint)) {
                qWarning() << "Invalid fingerprint from the API response.";
                continue;
            }
            // Two matches with the same fingerprint share one map entry, and the later one
            // replaces the earlier.
            found.insert(fingerprint, FlameMod::loadIndexedPackVersion(file));
        }
    } catch (const Json::JsonException& e) {
        qDebug() << e.cause();
        qDebug() << document;
    }
    return found;
}

// With `single`, "data" is one project object; otherwise it is an array of them. The single object
// is wrapped in an array so that both shapes run through the same loop.
QList<LookedUpProject> FlamePlatform::readLookupProjects(const QJsonDocument& document, bool single) const
{
    // Reading stops at an entry that is no object or has no integer id; the entries before it stay.
    QList<LookedUpProject> projects;
    try {
        const QJsonObject root = Json::requireObject(document, "Document");
        QJsonArray entries;
        if (single)
            entries.append(Json::requireIsType<QJsonObject>(root, "data"));
        else
            entries = Json::requireIsType<QJsonArray>(root, "data");
        for (const QJsonValue& value : std::as_const(entries)) {
            QJsonObject entry = Json::requireIsType<QJsonObject>(value, "Project");
            // The id is read outside the inner try, because an entry without one cannot be
            // assigned to a project. If only the details fail, the project is still listed with
            // its id and no pack.
            LookedUpProject project{QString::number(Json::requireIsType<int>(entry, "id")), std::nullopt};
            try {
                IndexedPack pack;
                FlameMod::loadIndexedPack(pack, entry);
                // Moved in only after loading succeeded, so a half-filled pack is not handed out.
                project.pack = std::move(pack);
            } catch (const Json::JsonException& e) {
                qDebug() << e.cause();
                qDebug() << entry;
            }
            projects.append(std::move(project));
        }
    } catch (const Json::JsonException& e) {
        qDebug() << e.cause();
        qDebug() << document;
    }
    return projects;
}

// One shared flag is enough: Fabric with LiteLoader passes, while LiteLoader alone or no loader at
// all does not. The four are those FlameAPI::getModLoaderStrings has numbers for.
bool FlamePlatform::servesModsFor(ModLoaderTypes loaders) const
{
    return loaders & (NeoForge | Forge | Fabric | Quilt);
}

std::pair<Task::Ptr, QByteArray*> FlamePlatform::modCategories(const Net::Context& net) const
{
    return FlameAPI::getModCategories(net);
}

QList<Category> FlamePlatform::readModCategories(const QByteArray& reply) const
{
    return FlameAPI::loadModCategories(reply);
}

// Only a link without a scheme whose query starts with "remoteUrl=" is unwrapped; others come back
// unchanged. The target is encoded twice, so query() undoes one layer and fromPercentEncoding the
// other: "%253A" becomes "%3A" and then ":". The 10 in mid() is the length of "remoteUrl=".
QUrl FlamePlatform::followedLink(const QUrl& link) const
{
    const QString query = link.query(QUrl::FullyDecoded);
    if (!link.scheme().isEmpty() || !query.startsWith("remoteUrl="))
        return link;
    const QByteArray target = QByteArray::fromPercentEncoding(query.mid(10).toUtf8());
    return QUrl(QString::fromUtf8(target), QUrl::TolerantMode);
}

bool FlamePlatform::hasRequiredKey(const SettingsObject* settings) const
{
    // Null settings also give an empty key, and so count as having none.
    return !Flame::apiKey(settings).isEmpty();
}

QList<OverrideDep> FlamePlatform::overrideDeps() const
{
    return {
        {"634179", "306612", "API"},
        {"720410", "308769", "KotlinLibraries"},
    };
}

Platform::SecretField FlamePlatform::secretField() const
{
    return {QT_TRANSLATE_NOOP("APIPage", "&CurseForge"), QT_TRANSLATE_NOOP("APIPage", "Use Default"),
            QT_TRANSLATE_NOOP("APIPage", "Note: you probably don't need to set this if CurseForge already works.")};
}

const ManagedPackFormat* FlamePlatform::managedPack() const
{
    // Built once at the first call and kept until the program ends, so callers may hold the
    // pointer but must not delete it.
    static const ManagedPackFormat format = [] {
        ManagedPackFormat pack;
        pack.type = "flame";
        pack.helpPage = "curseforge-managed-pack";
        pack.projectPage = BuildConfig.curseForgeSiteUrl + "/projects/";
        pack.updateFileKind = QT_TRANSLATE_NOOP("PlatformManagedPackPage", "CurseForge pack");
        pack.updateFilePatterns = "(*.zip)";
        // The instance keeps the file's id; not a number (or too big) is 0, which names no file.
        pack.isInstalled = [](const IndexedVersion& version, const QString& installedId, const QString&) {
            return version.fileId.toInt() == installedId.toInt();
        };
        pack.requestChangelog = [](const ResourceAPI& api, const IndexedPack& project, const IndexedVersion& version,
                                   ResourceAPI::Callback<QString> callbacks) -> Task::Ptr {
            // A project id that is no number makes no request: the caller gets a null task and the
            // callbacks are not invoked.
            bool projectIsNumber = false;
            const int projectId = project.projectId.toInt(&projectIsNumber);
            if (!projectIsNumber)
                return nullptr;
            // The platform's client is a FlameAPI.
            return static_cast<const FlameAPI&>(api).getModFileChangelog(projectId, version.fileId.toInt(),
                                                                         std::move(callbacks));
        };
        return pack;
    }();
    return &format;
}

std::optional<PackExportFormat> FlamePlatform::packExportFormat() const
{
    PackExportFormat format;
    // QT_TRANSLATE_NOOP only marks the text for the translation files and stores it untranslated.
    // Whoever shows it must translate it with the same context name, so context and text have to
    // stay in step.
    format.title = QT_TRANSLATE_NOOP("ExportPackDialog", "Export CurseForge Pack");
    format.menuEntry = QT_TRANSLATE_NOOP("MainWindow", "CurseForge (zip)");
    format.fileType = QT_TRANSLATE_NOOP("ExportPackDialog", "CurseForge pack");
    format.suffix = ".zip";
    format.suffixes = {".zip"};
    format.asksAuthorAndMemory = true;
    format.snapshotRefusal =
        QT_TRANSLATE_NOOP("InstanceActions", "Snapshots are currently not supported by CurseForge modpacks.");
    return format;
}

// Each pattern must match the whole link and captures its last path segment, the project's slug or
// id. A Mod link ending in "/minecraft/mc-mods/example" yields "example", with or without a final
// slash, but a deeper path such as "/example/files" does not match. DataPack gives three patterns:
// the older host and its two paths.
QStringList FlamePlatform::projectLinkPatterns(ResourceType type) const
{
    // The site's project paths of each type; data packs are also filed as texture packs.
    QStringList paths;
    switch (type) {
        case ResourceType::Mod:
            paths = {"mc-mods"};
            break;
        case ResourceType::ResourcePack:
            paths = {"texture-packs"};
            break;
        case ResourceType::DataPack:
            paths = {"texture-packs", "data-packs"};
            break;
        case ResourceType::ShaderPack:
            paths = {"customization"};
            break;
        default:
            // Other types get no pattern at all, not even the one for the older host.
            return {};
    }
    const QString host = siteHostPattern(BuildConfig.curseForgeSiteUrl);
    // The older project host: the site under the game's own subdomain, whatever the kind.
    QStringList patterns{QRegularExpression::anchoredPattern("minecraft\\." + host + "\\/projects\\/([^\\/]+)\\/?")};
    for (const QString& path : paths)
        patterns.append(
            QRegularExpression::anchoredPattern("(?:www\\.)?" + host + "\\/minecraft\\/" + path + "\\/([^\\/]+)\\/?"));
    return patterns;
}

std::pair<Task::Ptr, QByteArray*> FlamePlatform::lookUpLinkedFile(const Net::Context& net, const LinkedFile& file) const
{
    const auto client = std::dynamic_pointer_cast<FlameAPI>(createClient(net));
    // Without both ids there is no file to ask for, so no request is made and the job is null.
    if (!client || file.projectId.isEmpty() || file.fileId.isEmpty())
        return {nullptr, nullptr};
    return client->getFile(file.projectId, file.fileId);
}

std::optional<IndexedVersion> FlamePlatform::readLinkedFile(const QByteArray& reply, QString* error) const
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(reply, &parseError);
    // Valid JSON that is an array parses without an error, so the object check is needed as well;
    // in that case the parser has no message and the log gets its own.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning() << "Unreadable linked file answer:"
                   << (parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                    : QStringLiteral("not a JSON object"));
        // The text is written only on this path and only if the caller passed a pointer; a reply
        // read as an object leaves it untouched.
        if (error)
            *error = QCoreApplication::translate("FlamePlatform", "CurseForge answered with something unreadable.");
        return std::nullopt;
    }
    QJsonObject data = document.object().value("data").toObject();
    try {
        return FlameMod::loadIndexedPackVersion(data);
    } catch (const Json::JsonException& e) {
        // A file without its full record still names its name and address; it is then installed without one.
        qDebug() << "The linked file has no full record:" << e.cause();
    }
    // Only these three texts are filled, each empty when missing. Project id, file id and hash
    // stay unset, which is how a caller can tell this record from a full one.
    IndexedVersion file;
    file.fileName = data.value("fileName").toString();
    file.displayName = data.value("displayName").toString();
    file.downloadUrl = data.value("downloadUrl").toString();
    return file;
}

}  // namespace ModPlatform
