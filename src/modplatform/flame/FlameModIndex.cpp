/*
 * Turns CurseForge's JSON objects into the launcher's project and file records. A project goes
 * through loadIndexedPack, which ends in loadURLs, while its description arrives separately
 * through loadBody; all three work on the same extraDataLoaded flag. Files go through
 * loadIndexedPackVersion, singly or as a list through loadIndexedPackVersions, and the helpers at
 * the top translate tags, numbers and digests for it.
 */
#include "FlameModIndex.h"

#include <QDebug>
#include <QUrl>
#include <algorithm>

#include "filesystem/ConfinedPath.h"
#include "filesystem/PathUtils.h"
#include "net/WebAddress.h"
#include "util/Json.h"
#include "util/StringUtils.h"

using namespace Qt::StringLiterals;

namespace {
// The value cleaned to one plain file name, or empty when cleaning cannot make one of it.
QString oneFileName(const QString& name)
{
    // Cleaning goes first, so a name with a stray separator such as "a/b.jar" is kept as "a-b.jar"
    // instead of being refused. The check has to look at the cleaned text, because that is what
    // gets used.
    const QString cleaned = FS::RemoveInvalidFilenameChars(name, '-');
    return FS::ConfinedPath::isOneName(cleaned) ? cleaned : QString();
}

// A number outside 1 to 3 gives Unknown instead of an error, so a file of an unfamiliar kind still
// loads.
ModPlatform::IndexedVersionType releaseType(int type)
{
    switch (type) {
        case 1:
            return ModPlatform::IndexedVersionType::Release;
        case 2:
            return ModPlatform::IndexedVersionType::Beta;
        case 3:
            return ModPlatform::IndexedVersionType::Alpha;
        default:
            return ModPlatform::IndexedVersionType::Unknown;
    }
}

// An unlisted number such as 7 becomes UNKNOWN, which keeps the dependency in the file's list
// without claiming that it is required.
ModPlatform::DependencyType relationType(int type)
{
    switch (type) {
        case 1:
            return ModPlatform::DependencyType::EMBEDDED;
        case 2:
            return ModPlatform::DependencyType::OPTIONAL;
        case 3:
            return ModPlatform::DependencyType::REQUIRED;
        case 4:
            return ModPlatform::DependencyType::TOOL;
        case 5:
            return ModPlatform::DependencyType::INCOMPATIBLE;
        case 6:
            return ModPlatform::DependencyType::INCLUDE;
        default:
            return ModPlatform::DependencyType::UNKNOWN;
    }
}

// CurseForge mixes game versions, loaders and sides in one tag list.
void readTags(ModPlatform::IndexedVersion& file, const QJsonArray& tags)
{
    static constexpr std::pair<QLatin1StringView, ModPlatform::ModLoaderType> s_loaders[] = {
        {"neoforge"_L1, ModPlatform::NeoForge}, {"forge"_L1, ModPlatform::Forge},
        {"cauldron"_L1, ModPlatform::Cauldron}, {"liteloader"_L1, ModPlatform::LiteLoader},
        {"fabric"_L1, ModPlatform::Fabric},     {"quilt"_L1, ModPlatform::Quilt},
    };
    // NoSide means that no side tag was seen yet, so it must be set before the loop. With the tags
    // "1.20.1", "Forge", "Client", "Server", the first becomes a game version, the second sets the
    // Forge flag, the third sets the side, and the fourth differs from it, which gives Both.
    file.side = ModPlatform::Side::NoSide;
    for (const QJsonValue& value : tags) {
        const QString tag = value.toString();
        // The dot is what marks a game version; a tag such as "Java 17" has none, matches no
        // loader or side either, and is dropped.
        if (tag.contains('.'))
            file.gameVersions.append(tag);
        const QString lower = tag.toLower();
        for (const auto& [name, flag] : s_loaders) {
            // The whole tag is compared because "neoforge" contains "forge": a substring test
            // would set both flags. Flags add up, so a file may carry several loaders.
            if (lower == name)
                file.loaders |= flag;
        }
        if (lower == "client"_L1 || lower == "server"_L1) {
            const ModPlatform::Side side = ModPlatform::SideUtils::fromString(lower);
            // A repeated tag changes nothing, and once the side is Both it stays so, since a
            // further client or server tag differs from it and sets Both again.
            if (file.side == ModPlatform::Side::NoSide)
                file.side = side;
            else if (file.side != side)
                file.side = ModPlatform::Side::Both;
        }
    }
}

// CurseForge numbers its digest kinds: 1 is SHA-1, 2 is MD5. A record may list them in any order; SHA-1 is the
// stronger and the one the blocked files dialog matches by, so it wins wherever it is. Kinds without a known
// number are left out rather than guessed.
void readHash(ModPlatform::IndexedVersion& file, const QJsonArray& hashes)
{
    constexpr int sha1 = 1;
    constexpr int md5 = 2;
    QString md5Value;
    for (const QJsonValue& entry : hashes) {
        const QJsonObject hash = entry.toObject();
        const int algorithm = hash.value("algo").toInt(0);
        if (algorithm == sha1) {
            // A SHA-1 entry whose value is not text throws, even if a usable MD5 was read before
            // it.
            file.hash = Json::requireIsType<QString>(hash, "value");
            file.hashAlgorithm = "sha1";
            return;
        }
        // An MD5 is only remembered here, since a SHA-1 may still follow: entries numbered 2, 1
        // end with the SHA-1. Of several MD5 entries the first non-empty one counts.
        if (algorithm == md5 && md5Value.isEmpty())
            md5Value = Json::requireIsType<QString>(hash, "value");
    }
    if (!md5Value.isEmpty()) {
        file.hash = md5Value;
        file.hashAlgorithm = "md5";
    }
}
}  // namespace

namespace FlameMod {
void loadIndexedPack(ModPlatform::IndexedPack& pack, QJsonObject& object)
{
    pack.projectId = Json::requireIsType<int>(object, "id");
    pack.provider = ModPlatform::ResourceProvider::FLAME;
    pack.name = Json::requireIsType<QString>(object, "name");
    // Held in a local until it is checked, so a refused slug does not reach the pack. An empty
    // slug is accepted.
    const QString slug = Json::requireIsType<QString>(object, "slug");
    if (!slug.isEmpty() && !FS::ConfinedPath::isOneName(slug))
        throw Json::JsonException(QString("'slug' is not a plain file name: %1").arg(slug));
    pack.slug = slug;

    const QJsonObject links = object.value("links").toObject();
    const QString website = links.value("websiteUrl").toString();
    pack.websiteUrl = Net::isWebAddress(website) ? website : QString();
    // Absent or null says nothing; only an explicit false blocks.
    pack.downloadsBlocked = object.value("allowModDistribution") == QJsonValue(false);
    pack.description = object.value("summary").toString();

    const QJsonObject logo = object.value("logo").toObject();
    // The icon cache files the logo under this name.
    pack.logoName = oneFileName(logo.value("title").toString());
    // The thumbnail is preferred, and the full image stands in when there is none. The address
    // check comes after that choice, so a thumbnail that is not a web address leaves the logo
    // empty and does not fall back to the image.
    QString logoUrl = logo.value("thumbnailUrl").toString();
    if (logoUrl.isEmpty())
        logoUrl = logo.value("url").toString();
    pack.logoUrl = Net::isWebAddress(logoUrl) ? logoUrl : QString();

    const QJsonArray authors = object.value("authors").toArray();
    // A project that lists no authors leaves those already in the pack; otherwise the list is
    // replaced, not extended, so reading the same project twice gives no duplicates.
    if (!authors.isEmpty()) {
        pack.authors.clear();
        for (const QJsonValue& entry : authors) {
            const QJsonObject author = Json::requireIsType<QJsonObject>(entry, "Author");
            pack.authors.append(
                {Json::requireIsType<QString>(author, "name"), Json::requireIsType<QString>(author, "url")});
        }
    }

    // Must come before loadURLs, which sets the flag again when the pack already holds a
    // description. In the other order, a pack read again would lose that state.
    pack.extraDataLoaded = false;
    loadURLs(pack, object);
}

void loadURLs(ModPlatform::IndexedPack& pack, QJsonObject& object)
{
    const QJsonObject links = object.value("links").toObject();
    ModPlatform::ExtraPackData& extra = pack.extraData;
    extra.issuesUrl = StringUtils::withoutTrailingSlash(links.value("issuesUrl").toString());
    extra.sourceUrl = StringUtils::withoutTrailingSlash(links.value("sourceUrl").toString());
    extra.wikiUrl = StringUtils::withoutTrailingSlash(links.value("wikiUrl").toString());
    if (!extra.body.isEmpty())
        pack.extraDataLoaded = true;
}

void loadBody(ModPlatform::IndexedPack& pack, const QString& body)
{
    pack.extraData.body = body;
    pack.extraDataLoaded = true;
}

ModPlatform::IndexedVersion loadIndexedPackVersion(QJsonObject& object)
{
    ModPlatform::IndexedVersion file;
    readTags(file, Json::requireIsType<QJsonArray>(object, "gameVersions"));
    file.projectId = Json::requireIsType<int>(object, "modId");
    file.fileId = Json::requireIsType<int>(object, "id");
    file.date = Json::requireIsType<QString>(object, "fileDate");
    file.displayName = Json::requireIsType<QString>(object, "displayName");

    // A null or missing address reads as empty text and passes without a warning. In both refused
    // cases downloadUrl stays unset and the file is still returned.
    const QString downloadUrl = object.value("downloadUrl").toString();
    if (Net::isWebAddress(downloadUrl))
        file.downloadUrl = downloadUrl;
    else if (!downloadUrl.isEmpty())
        qWarning() << "CurseForge offers a file at an address that is not http(s):" << downloadUrl;

    const QString name = Json::requireIsType<QString>(object, "fileName");
    file.fileName = oneFileName(name);
    if (file.fileName.isEmpty())
        qWarning() << "CurseForge names a file with no usable file name:" << name;

    file.releaseType = releaseType(Json::requireIsType<int>(object, "releaseType"));
    readHash(file, object.value("hashes").toArray());

    // The list as a whole may be missing, but a listed dependency must have both numbers: one
    // malformed entry throws and costs the whole file.
    const QJsonArray dependencies = object.value("dependencies").toArray();
    for (const QJsonValue& entry : dependencies) {
        const QJsonObject dependency = Json::requireIsType<QJsonObject>(entry, "Dependency");
        ModPlatform::Dependency read;
        read.projectId = Json::requireIsType<int>(dependency, "modId");
        read.type = relationType(Json::requireIsType<int>(dependency, "relationType"));
        file.dependencies.append(read);
    }
    return file;
}

void loadIndexedPackVersions(ModPlatform::IndexedPack& pack, QJsonArray& files)
{
    // Collected apart from the pack and moved in at the end, so an exception part way also leaves
    // versionsLoaded as it was.
    QList<ModPlatform::IndexedVersion> versions;
    for (const QJsonValue& entry : files) {
        // An entry that is no object turns into an empty one, and the reader then throws at the
        // first required member.
        QJsonObject object = entry.toObject();
        ModPlatform::IndexedVersion file = loadIndexedPackVersion(object);
        if (!file.projectId.isValid())
            file.projectId = pack.projectId;
        if (file.fileId.isValid())
            versions.append(std::move(file));
    }
    // Dates are compared as text, which gives time order as long as they share one year-first
    // format. std::sort is not stable, so files with equal dates may end up in either order.
    std::sort(
        versions.begin(), versions.end(),
        [](const ModPlatform::IndexedVersion& a, const ModPlatform::IndexedVersion& b) { return a.date > b.date; });
    pack.versions = std::move(versions);
    pack.versionsLoaded = true;
}
}  // namespace FlameMod
