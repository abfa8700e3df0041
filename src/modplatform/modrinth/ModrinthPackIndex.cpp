/*
 * Turns the JSON objects of Modrinth's project and version replies into the program's own records.
 * A project is read in two stages: loadIndexedPack settles identity and texts and leaves
 * extraDataLoaded false, then loadExtraPackData adds links, donations and body and sets the flag
 * last. loadIndexedPackVersion reads a version on its own and takes one file from it through
 * chooseFile. Broken required members surface as Json::JsonException, while a version that offers
 * nothing to install comes back as a default record, so callers have to handle both.
 */
#include "ModrinthPackIndex.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonArray>
#include <QUrl>

#include "base/BuildConfig.h"
#include "filesystem/ConfinedPath.h"
#include "filesystem/PathUtils.h"
#include "modplatform/modrinth/ModrinthAPI.h"
#include "modplatform/modrinth/ModrinthPlatform.h"
#include "net/WebAddress.h"
#include "util/Json.h"
#include "util/StringUtils.h"

using namespace Qt::StringLiterals;

namespace {
// Members other than the required ones read as empty when absent or not text.
QString text(const QJsonObject& object, QLatin1StringView key)
{
    return object.value(key).toString();
}

// The required accessors of the JSON helpers, which build their message only for a member that is wrong: a
// long version list reads some twenty members per version.
QString requiredText(const QJsonObject& object, QLatin1StringView key)
{
    // An absent key gives an undefined value, which is no string either, so a missing member and
    // one of the wrong type, null included, both go to the helper that throws.
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : Json::requireIsType<QString>(object, key);
}

bool requiredBool(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isBool() ? value.toBool() : Json::requireIsType<bool>(object, key);
}

QJsonArray requiredArray(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isArray() ? value.toArray() : Json::requireIsType<QJsonArray>(object, key);
}

QJsonObject requiredObject(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isObject() ? value.toObject() : Json::requireIsType<QJsonObject>(object, key);
}

// The suffix of the logo's file name, kept only when it is plain letters and digits: it ends up in a file
// name of the icon cache.
QString logoSuffix(const QString& logoUrl)
{
    const QString fileName = QUrl(logoUrl, QUrl::TolerantMode).fileName(QUrl::FullyDecoded);
    const QString suffix = QFileInfo(fileName).suffix();
    for (const QChar c : suffix) {
        // isLetterOrNumber also accepts letters outside ASCII, such as é with code 233, hence the
        // second test. One bad character drops the whole suffix.
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            return {};
    }
    return suffix;
}

// The comparison is exact, letter case included. A kind not listed here becomes UNKNOWN instead of
// an exception, so one unfamiliar dependency does not cost the whole version.
ModPlatform::DependencyType dependencyType(const QString& type)
{
    if (type == "required")
        return ModPlatform::DependencyType::REQUIRED;
    if (type == "optional")
        return ModPlatform::DependencyType::OPTIONAL;
    if (type == "incompatible")
        return ModPlatform::DependencyType::INCOMPATIBLE;
    if (type == "embedded")
        return ModPlatform::DependencyType::EMBEDDED;
    return ModPlatform::DependencyType::UNKNOWN;
}

// Only these names are Modrinth loaders a version file is read as being for.
ModPlatform::ModLoaderTypes versionLoaders(const QJsonArray& loaders)
{
    static constexpr std::pair<QLatin1StringView, ModPlatform::ModLoaderType> s_names[] = {
        {"neoforge"_L1, ModPlatform::NeoForge}, {"forge"_L1, ModPlatform::Forge},
        {"cauldron"_L1, ModPlatform::Cauldron}, {"liteloader"_L1, ModPlatform::LiteLoader},
        {"fabric"_L1, ModPlatform::Fabric},     {"quilt"_L1, ModPlatform::Quilt},
    };
    // Flags add up: fabric, quilt and an unlisted name give Fabric and Quilt together, and an
    // empty array gives no flag.
    ModPlatform::ModLoaderTypes flags;
    for (const QJsonValue& loader : loaders) {
        // A value that is no text reads as empty and matches no name.
        const QString name = loader.toString();
        for (const auto& [known, flag] : s_names) {
            if (name == known) {
                flags |= flag;
                break;
            }
        }
    }
    return flags;
}

// Which file of the version is offered: the first primary one, or the first whose name holds the hint,
// else the last. The last file's keys are not read on the way.
QJsonObject chooseFile(const QJsonArray& files, const QString& hint)
{
    // Files are tested in order and the first that fits either way wins. The loop stops before the
    // last entry, so of three files it tests 0 and 1, and of a single file none. The array must
    // not be empty, because last() below needs an element; loadIndexedPackVersion checks that
    // beforehand.
    for (qsizetype i = 0; i < files.size() - 1; ++i) {
        const QJsonObject file = files.at(i).toObject();
        const QString name = requiredText(file, "filename"_L1);
        if (!hint.isEmpty() && name.contains(hint))
            return file;
        if (requiredBool(file, "primary"_L1))
            return file;
    }
    return files.last().toObject();
}
}  // namespace

namespace Modrinth {
bool shouldDownloadOnSide(const QString& side)
{
    return side == "required" || side == "optional";
}

void loadIndexedPack(ModPlatform::IndexedPack& pack, QJsonObject& object)
{
    // Search hits carry the id as project_id and full projects as id, so the second is required
    // when the first is missing or empty.
    pack.projectId = text(object, "project_id"_L1);
    if (pack.projectId.toString().isEmpty()) {
        const QString id = requiredText(object, "id"_L1);
        // Requests and metadata files name the project by its id; an empty one names nothing.
        if (id.isEmpty())
            throw Json::JsonException("'id' is empty");
        pack.projectId = id;
    }
    pack.provider = ModPlatform::ResourceProvider::MODRINTH;
    pack.name = requiredText(object, "title"_L1);

    const QString slug = text(object, "slug"_L1);
    if (!slug.isEmpty() && !FS::ConfinedPath::isOneName(slug))
        throw Json::JsonException(QString("'slug' is not a plain file name: %1").arg(slug));
    pack.slug = slug;
    pack.websiteUrl = slug.isEmpty() ? QString() : BuildConfig.modrinthSiteUrl + "/mod/" + slug;
    pack.description = text(object, "description"_L1);

    const QString logoUrl = text(object, "icon_url"_L1);
    pack.logoUrl = Net::isWebAddress(logoUrl) ? logoUrl : QString();
    // One arg call fills both places in a single pass, so a percent sign with a digit inside the
    // slug is not taken for a placeholder. With slug sodium and a logo ending in .png the name is
    // sodium.png.
    const QString logoName = QString("%1.%2").arg(slug, logoSuffix(pack.logoUrl));
    // Without slug and suffix only the dot would be left, which names no file.
    pack.logoName = FS::ConfinedPath::isOneName(logoName) ? logoName : QString();

    // Without an author member the authors already in the pack stay, so reading a full project
    // over an earlier search hit keeps them.
    if (object.contains("author")) {
        const QString author = text(object, "author"_L1);
        pack.authors = {{author, BuildConfig.modrinthSiteUrl + "/user/" + author}};
    }

    const bool client = shouldDownloadOnSide(text(object, "client_side"_L1));
    const bool server = shouldDownloadOnSide(text(object, "server_side"_L1));
    // With client_side required and server_side unsupported the side is Client. When neither side
    // applies nothing is assigned and the pack keeps the side it had.
    if (client && server)
        pack.side = ModPlatform::Side::Both;
    else if (server)
        pack.side = ModPlatform::Side::Server;
    else if (client)
        pack.side = ModPlatform::Side::Client;

    pack.extraDataLoaded = false;
}

void loadExtraPackData(ModPlatform::IndexedPack& pack, QJsonObject& object)
{
    ModPlatform::ExtraPackData& extra = pack.extraData;
    extra.issuesUrl = StringUtils::withoutTrailingSlash(text(object, "issues_url"_L1));
    extra.sourceUrl = StringUtils::withoutTrailingSlash(text(object, "source_url"_L1));
    extra.wikiUrl = StringUtils::withoutTrailingSlash(text(object, "wiki_url"_L1));
    extra.discordUrl = StringUtils::withoutTrailingSlash(text(object, "discord_url"_L1));

    // A member that is absent or no array reads as an empty list. An entry that is no object
    // throws, which leaves extraDataLoaded as it was although the links above are already stored.
    const QJsonArray donations = object.value("donation_urls").toArray();
    for (const QJsonValue& entry : donations) {
        const QJsonObject donation = Json::requireIsType<QJsonObject>(entry, "Value");
        extra.donations.append({text(donation, "id"_L1), text(donation, "platform"_L1), text(donation, "url"_L1)});
    }

    extra.status = text(object, "status"_L1);
    extra.body = text(object, "body"_L1).remove("<br>");
    pack.extraDataLoaded = true;
}

ModPlatform::IndexedVersion loadIndexedPackVersion(QJsonObject& object,
                                                   const QString& preferredHashType,
                                                   const QString& preferredFileName)
{
    ModPlatform::IndexedVersion file;
    file.projectId = requiredText(object, "project_id"_L1);
    file.fileId = requiredText(object, "id"_L1);
    file.date = requiredText(object, "date_published"_L1);

    const QJsonArray gameVersions = requiredArray(object, "game_versions"_L1);
    if (gameVersions.isEmpty())
        return {};
    for (const QJsonValue& gameVersion : gameVersions) {
        const QString id = gameVersion.toString();
        // Both the translated and the original spelling are stored, so a version may appear twice
        // when they are equal; createModFormat drops repeats through uniqueSortedVersions.
        file.gameVersions.append(ModrinthAPI::mapMCVersionFromModrinth(id));
        file.gameVersions.append(id);
    }

    file.loaders = versionLoaders(requiredArray(object, "loaders"_L1));
    file.displayName = requiredText(object, "name"_L1);
    file.versionNumber = requiredText(object, "version_number"_L1);
    file.releaseType = ModPlatform::IndexedVersionType::fromString(requiredText(object, "version_type"_L1));
    if (object.contains("changelog"))
        file.changelog = requiredText(object, "changelog"_L1);

    const QJsonArray dependencies = object.value("dependencies").toArray();
    for (const QJsonValue& entry : dependencies) {
        const QJsonObject dependency = entry.toObject();
        ModPlatform::Dependency read;
        read.projectId = text(dependency, "project_id"_L1);
        read.versionId = text(dependency, "version_id"_L1);
        // The ids may be absent or null and then read as empty, but the kind is required, so an
        // entry that is no object throws here.
        read.type = dependencyType(requiredText(dependency, "dependency_type"_L1));
        file.dependencies.append(read);
    }

    const QJsonArray files = requiredArray(object, "files"_L1);
    if (files.isEmpty()) {
        qWarning() << "Modrinth returned an unexpected empty list of files:" << object;
        return {};
    }
    const QJsonObject chosen = chooseFile(files, preferredFileName);
    // chooseFile may hand over a last entry it never looked at, so its members are checked from
    // here on: no url gives the default record, a url that is no text throws.
    if (!chosen.contains("url"))
        return {};
    const QString url = requiredText(chosen, "url"_L1);
    const QString fileName = FS::RemoveInvalidFilenameChars(requiredText(chosen, "filename"_L1), '-');
    // The address is fetched and the name written to disk: anything else offers nothing to install.
    if (!Net::isWebAddress(url) || !FS::ConfinedPath::isOneName(fileName))
        return {};
    file.downloadUrl = url;
    file.fileName = fileName;
    const bool primary = requiredBool(chosen, "primary"_L1);
    file.preferred = primary || files.size() == 1;

    const QJsonObject hashes = requiredObject(chosen, "hashes"_L1);
    // The caller's algorithm is tried first, then the platform's own in their order. With sha1
    // preferred the list is sha1, sha512, sha1, and the repeat does no harm since the first one
    // present ends the search. If the file has none of them, hash and hashAlgorithm keep their
    // defaults.
    QStringList algorithms{preferredHashType};
    algorithms += ModPlatform::ModrinthPlatform::digests();
    for (const QString& algorithm : algorithms) {
        if (hashes.contains(algorithm)) {
            file.hash = Json::requireIsType<QString>(hashes, algorithm);
            file.hashAlgorithm = algorithm;
            break;
        }
    }
    return file;
}
}  // namespace Modrinth
