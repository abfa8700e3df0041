/*
 * Turns reply bytes into JSON and JSON into projects and versions, leaving the meaning of single
 * fields to the client's load functions. Callers run parse first and pass its document to the
 * reader for their kind of request. The load functions refuse an entry by throwing
 * Json::JsonException, and where the try block stands decides the cost: inside the loop one entry
 * is lost, around it the rest of the list.
 */
#include "PlatformReplyReader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonParseError>
#include <algorithm>

#include "net/FailureText.h"
#include "util/Json.h"

namespace {
void sortNewestFirst(QList<ModPlatform::IndexedVersion>& versions)
{
    // A greater date goes first. std::sort is not stable, so versions with equal dates end up in
    // no promised order.
    std::sort(
        versions.begin(), versions.end(),
        [](const ModPlatform::IndexedVersion& a, const ModPlatform::IndexedVersion& b) { return a.date > b.date; });
}

bool sharesLoader(const ModPlatform::IndexedVersion& version, ModPlatform::ModLoaderTypes loader)
{
    // A version that names no loader suits every one. Otherwise one common flag is enough: a
    // version for Fabric and Quilt passes when Quilt is asked for.
    return !version.loaders || (version.loaders & loader);
}
}  // namespace

std::optional<QJsonDocument> PlatformReplyReader::parse(const QByteArray& reply,
                                                        const char* context,
                                                        QString* error,
                                                        const QUrl& from)
{
    QJsonParseError parseError{};
    QJsonDocument document = QJsonDocument::fromJson(reply, &parseError);
    if (parseError.error == QJsonParseError::NoError)
        return document;
    qWarning() << context << parseError.offset << "reason:" << parseError.errorString();
    qWarning() << reply;
    // The caller may pass null when it has no use for the text. Without a `from` address the
    // default QUrl is invalid, which picks the general sentence.
    if (error)
        *error = from.isValid() ? Net::unreadableAnswer(from)
                                : QCoreApplication::translate("PlatformReplyReader", "The answer could not be read.");
    return std::nullopt;
}

QList<ModPlatform::IndexedPack::Ptr> PlatformReplyReader::searchHits(QJsonDocument& document) const
{
    QList<ModPlatform::IndexedPack::Ptr> packs;
    const QJsonArray hits = m_api.documentToArray(document);
    for (const QJsonValue& hit : hits) {
        auto pack = std::make_shared<ModPlatform::IndexedPack>();
        // An element that is not an object becomes an empty object here without throwing; whether
        // that is refused is up to the client's reader.
        QJsonObject object = hit.toObject();
        // Caught per hit, so the list may be shorter than the reply but keeps its order.
        try {
            m_api.loadIndexedPack(*pack, object);
            packs.append(pack);
        } catch (const Json::JsonException& e) {
            qWarning().noquote()
                << QString("Error while loading resource from %1: %2").arg(ResourceAPI::apiName, e.cause());
        }
    }
    return packs;
}

QList<ModPlatform::IndexedVersion> PlatformReplyReader::versions(const QJsonDocument& document,
                                                                 const QVariant& packId,
                                                                 ModPlatform::ResourceType type,
                                                                 std::stop_token stop) const
{
    // Takes both reply shapes, a bare array or an object with the array under "data". A missing
    // "data" gives an empty array and so an empty list, not an error.
    const QJsonArray array = document.isObject() ? document.object().value("data").toArray() : document.array();
    QList<ModPlatform::IndexedVersion> versions;
    try {
        for (const QJsonValue& element : array) {
            // Looked at once per version, so a stop waits for one element at most. This return and
            // the one after a refused version come before the sort, so their lists are still in
            // reply order.
            if (stop.stop_requested())
                return versions;
            QJsonObject object = element.toObject();
            ModPlatform::IndexedVersion version = m_api.loadIndexedPackVersion(object, type);
            if (!version.projectId.isValid())
                version.projectId = packId;
            // A version without an id or a file address cannot be installed.
            if (version.fileId.isValid() && !version.downloadUrl.isEmpty())
                versions.append(std::move(version));
        }
    } catch (const Json::JsonException& e) {
        qDebug() << document;
        qWarning() << "Error while reading" << ResourceAPI::apiName << "resource version:" << e.cause();
        return versions;
    }
    sortNewestFirst(versions);
    return versions;
}

void PlatformReplyReader::projectInfo(const QJsonDocument& document, ModPlatform::IndexedPack& pack) const
{
    try {
        QJsonObject object = Json::requireObject(document, "Document");
        // `object` is replaced by its own "data" member, so the two loads below see the project
        // itself in either shape.
        if (object.contains("data"))
            object = Json::requireIsType<QJsonObject>(object, "data");
        // The basic fields are loaded before the extra ones, so an exception from the second load
        // leaves the basic ones filled in.
        m_api.loadIndexedPack(pack, object);
        m_api.loadExtraPackInfo(pack, object);
    } catch (const Json::JsonException& e) {
        qDebug() << document;
        qWarning() << "Error while reading" << ResourceAPI::apiName << "resource info:" << e.cause();
    }
}

ModPlatform::IndexedVersion PlatformReplyReader::dependencyVersion(const QJsonDocument& document,
                                                                   const ResourceAPI::DependencySearchArgs& args) const
{
    QJsonArray candidates;
    // A request for one version id is answered with that version as the whole object, so it
    // becomes the only candidate. In the other cases the reply is a list, wrapped or bare.
    if (!args.dependency.versionId.isEmpty() && document.isObject())
        candidates.append(document.object());
    else if (document.isObject())
        candidates = document.object().value("data").toArray();
    else
        candidates = document.array();

    QList<ModPlatform::IndexedVersion> versions;
    for (const QJsonValue& candidate : candidates) {
        QJsonObject object = candidate.toObject();
        try {
            ModPlatform::IndexedVersion version = m_api.loadIndexedPackVersion(object, ModPlatform::ResourceType::Mod);
            if (!version.projectId.isValid())
                version.projectId = args.dependency.projectId;
            // The loader is tested here because the reply may hold versions for others. Only the
            // file id is required; the download address is not looked at.
            if (version.fileId.isValid() && sharesLoader(version, args.loader))
                versions.append(std::move(version));
        } catch (const Json::JsonException& e) {
            // One unreadable candidate does not hide the others.
            qWarning() << "Error while reading" << ResourceAPI::apiName << "dependency version:" << e.cause();
        }
    }
    sortNewestFirst(versions);
    return versions.isEmpty() ? ModPlatform::IndexedVersion() : versions.first();
}
