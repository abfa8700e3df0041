#include "ModrinthPackIndex.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonArray>
#include <QUrl>

#include "base/BuildConfig.h"
#include "filesystem/ConfinedPath.h"
#include "filesystem/PathUtils.h"
#include "modplatform/modrinth/ModrinthAPI.h"
#include "util/Json.h"

namespace {
// Members other than the required ones read as empty when absent or not text.
QString text(const QJsonObject& object, const QString& key)
{
    return object.value(key).toString();
}

bool isWebAddress(const QString& address)
{
    const QUrl url(address, QUrl::TolerantMode);
    return url.isValid() && (url.scheme() == "https" || url.scheme() == "http") && !url.host().isEmpty();
}

QString withoutTrailingSlash(QString address)
{
    if (address.endsWith('/'))
        address.chop(1);
    return address;
}

// The suffix of the logo's file name, kept only when it is plain letters and digits: it ends up in a file
// name of the icon cache.
QString logoSuffix(const QString& logoUrl)
{
    const QString fileName = QUrl(logoUrl, QUrl::TolerantMode).fileName(QUrl::FullyDecoded);
    const QString suffix = QFileInfo(fileName).suffix();
    for (const QChar c : suffix) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            return {};
    }
    return suffix;
}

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
    static const std::pair<const char*, ModPlatform::ModLoaderType> s_names[] = {
        {"neoforge", ModPlatform::NeoForge},     {"forge", ModPlatform::Forge},   {"cauldron", ModPlatform::Cauldron},
        {"liteloader", ModPlatform::LiteLoader}, {"fabric", ModPlatform::Fabric}, {"quilt", ModPlatform::Quilt},
    };
    ModPlatform::ModLoaderTypes flags;
    for (const QJsonValue& loader : loaders) {
        for (const auto& [name, flag] : s_names) {
            if (loader == QJsonValue(QLatin1String(name))) {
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
    for (qsizetype i = 0; i < files.size() - 1; ++i) {
        const QJsonObject file = files.at(i).toObject();
        const QString name = Json::requireIsType<QString>(file, "filename");
        if (!hint.isEmpty() && name.contains(hint))
            return file;
        if (Json::requireIsType<bool>(file, "primary"))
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
    pack.projectId = text(object, "project_id");
    if (pack.projectId.toString().isEmpty())
        pack.projectId = Json::requireIsType<QString>(object, "id");
    pack.provider = ModPlatform::ResourceProvider::MODRINTH;
    pack.name = Json::requireIsType<QString>(object, "title");

    const QString slug = text(object, "slug");
    if (!slug.isEmpty() && !FS::ConfinedPath::isOneName(slug))
        throw Json::JsonException(QString("'slug' is not a plain file name: %1").arg(slug));
    pack.slug = slug;
    pack.websiteUrl = slug.isEmpty() ? QString() : BuildConfig.modrinthSiteUrl + "/mod/" + slug;
    pack.description = text(object, "description");

    const QString logoUrl = text(object, "icon_url");
    pack.logoUrl = isWebAddress(logoUrl) ? logoUrl : QString();
    const QString logoName = QString("%1.%2").arg(slug, logoSuffix(pack.logoUrl));
    // Without slug and suffix only the dot would be left, which names no file.
    pack.logoName = FS::ConfinedPath::isOneName(logoName) ? logoName : QString();

    if (object.contains("author")) {
        const QString author = text(object, "author");
        pack.authors = {{author, BuildConfig.modrinthSiteUrl + "/user/" + author}};
    }

    const bool client = shouldDownloadOnSide(text(object, "client_side"));
    const bool server = shouldDownloadOnSide(text(object, "server_side"));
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
    extra.issuesUrl = withoutTrailingSlash(text(object, "issues_url"));
    extra.sourceUrl = withoutTrailingSlash(text(object, "source_url"));
    extra.wikiUrl = withoutTrailingSlash(text(object, "wiki_url"));
    extra.discordUrl = withoutTrailingSlash(text(object, "discord_url"));

    const QJsonArray donations = object.value("donation_urls").toArray();
    for (const QJsonValue& entry : donations) {
        const QJsonObject donation = Json::requireIsType<QJsonObject>(entry, "Value");
        extra.donations.append({text(donation, "id"), text(donation, "platform"), text(donation, "url")});
    }

    extra.status = text(object, "status");
    extra.body = text(object, "body").remove("<br>");
    pack.extraDataLoaded = true;
}

ModPlatform::IndexedVersion loadIndexedPackVersion(QJsonObject& object,
                                                   const QString& preferredHashType,
                                                   const QString& preferredFileName)
{
    ModPlatform::IndexedVersion file;
    file.projectId = Json::requireIsType<QString>(object, "project_id");
    file.fileId = Json::requireIsType<QString>(object, "id");
    file.date = Json::requireIsType<QString>(object, "date_published");

    const QJsonArray gameVersions = Json::requireIsType<QJsonArray>(object, "game_versions");
    if (gameVersions.isEmpty())
        return {};
    for (const QJsonValue& gameVersion : gameVersions) {
        const QString id = gameVersion.toString();
        file.gameVersions.append(ModrinthAPI::mapMCVersionFromModrinth(id));
        file.gameVersions.append(id);
    }

    file.loaders = versionLoaders(Json::requireIsType<QJsonArray>(object, "loaders"));
    file.displayName = Json::requireIsType<QString>(object, "name");
    file.versionNumber = Json::requireIsType<QString>(object, "version_number");
    file.releaseType =
        ModPlatform::IndexedVersionType::fromString(Json::requireIsType<QString>(object, "version_type"));
    if (object.contains("changelog"))
        file.changelog = Json::requireIsType<QString>(object, "changelog");

    const QJsonArray dependencies = object.value("dependencies").toArray();
    for (const QJsonValue& entry : dependencies) {
        const QJsonObject dependency = entry.toObject();
        ModPlatform::Dependency read;
        read.projectId = text(dependency, "project_id");
        read.versionId = text(dependency, "version_id");
        read.type = dependencyType(Json::requireIsType<QString>(dependency, "dependency_type"));
        file.dependencies.append(read);
    }

    const QJsonArray files = Json::requireIsType<QJsonArray>(object, "files");
    if (files.isEmpty()) {
        qWarning() << "Modrinth returned an unexpected empty list of files:" << object;
        return {};
    }
    const QJsonObject chosen = chooseFile(files, preferredFileName);
    if (!chosen.contains("url"))
        return {};
    const QString url = Json::requireIsType<QString>(chosen, "url");
    const QString fileName = FS::RemoveInvalidFilenameChars(Json::requireIsType<QString>(chosen, "filename"), '-');
    // The address is fetched and the name written to disk: anything else offers nothing to install.
    if (!isWebAddress(url) || !FS::ConfinedPath::isOneName(fileName))
        return {};
    file.downloadUrl = url;
    file.fileName = fileName;
    const bool primary = Json::requireIsType<bool>(chosen, "primary");
    file.preferred = primary || files.size() == 1;

    const QJsonObject hashes = Json::requireIsType<QJsonObject>(chosen, "hashes");
    QStringList algorithms{preferredHashType};
    algorithms += ModPlatform::ProviderCapabilities::hashType(ModPlatform::ResourceProvider::MODRINTH);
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
