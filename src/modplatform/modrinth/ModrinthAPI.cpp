/*
 * Turns search filters, ids and file digests into Modrinth addresses, JSON bodies and unstarted
 * jobs, and reads the category reply. Loader flags go through one table of supported loaders,
 * which also decides whether a search is possible at all. Searches, project information and
 * version lists yield only an address, while look-ups by digest yield a job and a pointer to its
 * reply bytes. Digests are checked before a job is built, and ids meant for a path before an
 * address is returned.
 */
#include "ModrinthAPI.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QUrl>

#include "modplatform/modrinth/ModrinthHostRules.h"
#include "modplatform/modrinth/ModrinthPackIndex.h"
#include "net/ApiDownload.h"
#include "net/ApiUpload.h"
#include "net/NetContext.h"
#include "net/NetJob.h"
#include "util/Json.h"
#include "util/StringUtils.h"

namespace {
// Modrinth's loaders in the order their names are listed.
constexpr ModPlatform::ModLoaderType s_modrinthLoaders[] = {
    ModPlatform::NeoForge,     ModPlatform::Forge,    ModPlatform::Fabric, ModPlatform::Quilt,
    ModPlatform::LiteLoader,   ModPlatform::DataPack, ModPlatform::Babric, ModPlatform::BTA,
    ModPlatform::LegacyFabric, ModPlatform::Ornithe,  ModPlatform::Rift,
};

QString changelogFlag(bool includeChangelog)
{
    return includeChangelog ? "true" : "false";
}

// The body of the look-ups by digest; each member only when there is something to say.
QByteArray hashBody(const QStringList& hashes,
                    const QString& algorithm,
                    const std::optional<std::vector<Version>>& gameVersions,
                    const std::optional<ModPlatform::ModLoaderTypes>& loaders)
{
    QJsonObject body;
    Json::writeStringList(body, "hashes", hashes);
    Json::writeString(body, "algorithm", algorithm);
    // An absent optional means no filter. A set without any Modrinth loader is still present, but
    // gives an empty list of names.
    if (loaders)
        Json::writeStringList(body, "loaders", ModrinthAPI::getModLoaderStrings(*loaders));
    if (gameVersions) {
        QStringList names;
        for (const Version& version : *gameVersions)
            names.append(ResourceAPI::mapMCVersionToModrinth(version));
        Json::writeStringList(body, "game_versions", names);
    }
    return QJsonDocument(body).toJson(QJsonDocument::Indented);
}

bool allHex(const QStringList& hashes)
{
    // One bad digest refuses the whole batch, so a caller never gets a partial answer without
    // knowing. An empty list passes.
    for (const QString& hash : hashes) {
        if (!ModrinthAPI::isHexDigest(hash)) {
            qWarning() << "Not asking Modrinth about a digest that is not hexadecimal:" << hash;
            return false;
        }
    }
    return true;
}

ModrinthAPI::JobAndResponse modrinthPostJob(const Net::Context& net,
                                            const QString& name,
                                            const QString& address,
                                            const QByteArray& body)
{
    // The job is returned unstarted, so the caller can still change it or connect to it;
    // currentVersions() relies on that.
    auto job = makeShared<NetJob>(name, net);
    auto [upload, response] = Net::ApiUpload::makeByteArray(QUrl(address, QUrl::TolerantMode), body);
    job->addNetAction(upload);
    return {job, response};
}
}  // namespace

QList<ResourceAPI::SortingMethod> ModrinthAPI::getSortingMethods() const
{
    // The middle text is Modrinth's own name for the order and stays untranslated, because the
    // search sends such a name as "index". Only the last text is for display.
    return {
        {1, "relevance", QObject::tr("Sort by Relevance")},  {2, "downloads", QObject::tr("Sort by Downloads")},
        {3, "follows", QObject::tr("Sort by Follows")},      {4, "newest", QObject::tr("Sort by Newest")},
        {5, "updated", QObject::tr("Sort by Last Updated")},
    };
}

std::optional<QString> ModrinthAPI::getSearchURL(const SearchArgs& args) const
{
    // An empty set counts as no filter and passes. A set of Cauldron alone is refused, while Forge
    // with Cauldron goes on and searches for Forge only; without this test the loader group would
    // be empty.
    if (args.loaders && *args.loaders && !validateModLoaders(*args.loaders)) {
        qWarning() << "Modrinth - or our interface - does not support any the provided mod loaders!";
        return std::nullopt;
    }
    // A page holds 25 hits, so the second page starts at offset 25.
    QList<std::pair<QString, QString>> query{{"offset", QString::number(args.offset)}, {"limit", "25"}};
    if (args.search)
        query.append({"query", *args.search});
    if (args.sorting)
        query.append({"index", args.sorting->name});
    // Sent with every search, since the facets hold at least the project type.
    query.append({"facets", createFacets(args)});
    return Modrinth::apiBaseUrl(net()) + "/search?" + encodedQuery(query);
}

QString ModrinthAPI::createFacets(const SearchArgs& args) const
{
    // Modrinth requires a match in every group, but any entry within a group will do. Open-source
    // mods for 1.20.1 give [["versions:1.20.1"],["open_source:true"],["project_type:mod"]].
    // Filters that are absent or empty add no group.
    QStringList groups;
    if (args.loaders && *args.loaders)
        groups.append(QString("[%1]").arg(getModLoaderFilters(*args.loaders)));
    if (args.versions && !args.versions->empty())
        groups.append(QString("[%1]").arg(getGameVersionsArray(*args.versions)));
    if (args.side) {
        const QString side = getSideFilters(*args.side);
        // NoSide gives an empty text, which would otherwise become an empty group.
        if (!side.isEmpty())
            groups.append(QString("[%1]").arg(side));
    }
    if (args.categoryIds && !args.categoryIds->isEmpty())
        groups.append(QString("[%1]").arg(getCategoriesFilters(*args.categoryIds)));
    if (args.openSource)
        groups.append(R"(["open_source:true"])");
    groups.append(QString("[%1]").arg(jsonStrings({"project_type:" + resourceTypeParameter(args.type)})));
    return QString("[%1]").arg(groups.join(','));
}

QStringList ModrinthAPI::getModLoaderStrings(ModPlatform::ModLoaderTypes types)
{
    QStringList names;
    // Walks the table and not the flags, so the result has a fixed order and a flag missing from
    // the table is dropped silently. A loader added here becomes available to the search, the
    // version lists and the look-ups by digest at once.
    for (const ModPlatform::ModLoaderType loader : s_modrinthLoaders) {
        if (types.testFlag(loader))
            names.append(ModPlatform::getModLoaderAsString(loader));
    }
    return names;
}

QString ModrinthAPI::getModLoaderFilters(ModPlatform::ModLoaderTypes types)
{
    QStringList entries;
    // Modrinth files loaders under its categories, hence the same prefix as in
    // getCategoriesFilters(). The two stay in separate groups, so a project must match a loader
    // and a category.
    for (const QString& name : getModLoaderStrings(types))
        entries.append("categories:" + name);
    return jsonStrings(entries);
}

QString ModrinthAPI::getGameVersionsArray(const std::vector<Version>& versions) const
{
    QStringList entries;
    for (const Version& version : versions)
        entries.append("versions:" + mapMCVersionToModrinth(version));
    return jsonStrings(entries);
}

QString ModrinthAPI::getSideFilters(ModPlatform::Side side)
{
    // The outer brackets are left to createFacets(), which wraps the text once. For Client this
    // gives
    // ["client_side:required","client_side:optional"],["server_side:optional","server_side:unsupported"]:
    // the project works on the client and the server does not need it. Both demands "required" on
    // each side, so a project optional on either one is not found.
    switch (side) {
        case ModPlatform::Side::Client:
            return R"("client_side:required","client_side:optional"],["server_side:optional","server_side:unsupported")";
        case ModPlatform::Side::Server:
            return R"("server_side:required","server_side:optional"],["client_side:optional","client_side:unsupported")";
        case ModPlatform::Side::Both:
            return R"("client_side:required"],["server_side:required")";
        case ModPlatform::Side::NoSide:
            break;
    }
    return {};
}

QString ModrinthAPI::getCategoriesFilters(const QStringList& categoryIds)
{
    // The ids share one group, so a project in any of the chosen categories matches.
    QStringList entries;
    for (const QString& id : categoryIds)
        entries.append("categories:" + id);
    return jsonStrings(entries);
}

QString ModrinthAPI::resourceTypeParameter(ModPlatform::ResourceType type)
{
    switch (type) {
        case ModPlatform::ResourceType::Mod:
            return "mod";
        case ModPlatform::ResourceType::ResourcePack:
            return "resourcepack";
        case ModPlatform::ResourceType::ShaderPack:
            return "shader";
        case ModPlatform::ResourceType::Modpack:
            return "modpack";
        case ModPlatform::ResourceType::DataPack:
            return "datapack";
        default:
            break;
    }
    qWarning() << "Invalid resource type for Modrinth API!";
    return {};
}

bool ModrinthAPI::validateModLoaders(ModPlatform::ModLoaderTypes loaders)
{
    // False for an empty set too, so getSearchURL() tests for that case first.
    return !getModLoaderStrings(loaders).isEmpty();
}

QString ModrinthAPI::mapMCVersionFromModrinth(QString version)
{
    static const QString s_preString(" Pre-Release ");
    // Remembered before the replacements, because "-pre" is gone afterwards. "1.19-pre1" first
    // becomes "1.19 Pre-Release 1", then "1.19 Pre Release 1" when all hyphens turn into spaces,
    // and the last step puts the hyphen back. "1.19-rc1" skips both extra steps and becomes "1.19
    // rc1".
    const bool preRelease = version.contains("-pre");
    if (preRelease)
        version.replace("-pre", s_preString);
    version.replace('-', ' ');
    // The hyphen of " Pre-Release " went with the others.
    if (preRelease)
        version.replace(" Pre Release ", s_preString);
    return version;
}

QJsonArray ModrinthAPI::documentToArray(QJsonDocument& document) const
{
    return document.object().value("hits").toArray();
}

ModrinthAPI::JobAndResponse ModrinthAPI::getModCategories(const Net::Context& net)
{
    auto [job, response] = getJob(net, "Modrinth::GetCategories", Modrinth::apiBaseUrl(net) + "/tag/category");
    // Only logs the failure; a caller that must react connects to the job itself. With the job as
    // context object, the connection goes away together with the job.
    QObject::connect(job.get(), &Task::failed, job.get(),
                     [](const QString& reason) { qDebug() << "Modrinth failed to get categories:" << reason; });
    return {job, response};
}

QList<ModPlatform::Category> ModrinthAPI::loadCategories(const QByteArray& response, const QString& projectType)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(response, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qWarning() << "Error while parsing JSON response from categories at" << parseError.offset
                   << "reason:" << parseError.errorString();
        qWarning() << response;
        return {};
    }
    // Declared outside the try block so that entries read before an error survive. If the third of
    // five elements has no name, matches among the first two are returned and the last two are not
    // read.
    QList<ModPlatform::Category> categories;
    try {
        const QJsonArray array = Json::requireArray(document, "Document");
        for (const QJsonValue& element : array) {
            const QJsonObject category = Json::requireIsType<QJsonObject>(element, "Value");
            // Read before the project type is compared, so a nameless category of another type
            // also ends the reading.
            const QString name = Json::requireIsType<QString>(category, "name");
            // A missing project type reads as an empty text and does not raise an error.
            if (category.value("project_type").toString() == projectType)
                categories.append({name, name});
        }
    } catch (const Json::JsonException& e) {
        qCritical() << e.cause();
        qDebug() << document;
    }
    return categories;
}

QList<ModPlatform::Category> ModrinthAPI::loadModCategories(const QByteArray& response)
{
    return loadCategories(response, "mod");
}

ModrinthAPI::JobAndResponse ModrinthAPI::getProjects(QStringList ids) const
{
    return getJob(net(), "Modrinth::GetProjects", getMultipleModInfoURL(ids));
}

QString ModrinthAPI::getMultipleModInfoURL(const QStringList& ids) const
{
    // An empty list still asks for an array of one (empty) id rather than a malformed one.
    const QString array = QString("[%1]").arg(jsonStrings(ids.isEmpty() ? QStringList{QString()} : ids));
    // The ids travel in the encoded query and not in the path, so they need no check as path
    // segments.
    return Modrinth::apiBaseUrl(net()) + "/projects?" + encodedQuery({{"ids", array}});
}

ModrinthAPI::JobAndResponse ModrinthAPI::currentVersion(const QString& hash, const QString& algorithm) const
{
    // The digest becomes part of the path. On refusal both pointers are null, so the caller must
    // test the job before using it.
    if (!allHex({hash}))
        return {nullptr, nullptr};
    return getJob(
        net(), "Modrinth::GetCurrentVersion",
        Modrinth::apiBaseUrl(net()) + "/version_file/" + hash + "?" + encodedQuery({{"algorithm", algorithm}}));
}

ModrinthAPI::JobAndResponse ModrinthAPI::currentVersions(const QStringList& hashes, QString algorithm) const
{
    if (!allHex(hashes))
        return {nullptr, nullptr};
    // No game versions or loaders are given, because the question is which version a file is, not
    // which would suit.
    auto result = modrinthPostJob(net(), "Modrinth::GetCurrentVersions", Modrinth::apiBaseUrl(net()) + "/version_files",
                                  hashBody(hashes, algorithm, std::nullopt, std::nullopt));
    // The pair holds the job as a plain task, so it is cast back. The cast holds because
    // modrinthPostJob() always creates a NetJob.
    qobject_cast<NetJob*>(result.first.get())->setAskRetry(false);
    return result;
}

ModrinthAPI::JobAndResponse ModrinthAPI::latestVersion(const QString& hash,
                                                       const QString& algorithm,
                                                       const std::optional<std::vector<Version>>& gameVersions,
                                                       const std::optional<ModPlatform::ModLoaderTypes>& loaders) const
{
    if (!allHex({hash}))
        return {nullptr, nullptr};
    // The digest and its algorithm are already in the address, so the body gets an empty list and
    // a null text and carries only the filters.
    return modrinthPostJob(
        net(), "Modrinth::GetLatestVersion",
        Modrinth::apiBaseUrl(net()) + "/version_file/" + hash + "/update?" + encodedQuery({{"algorithm", algorithm}}),
        hashBody({}, QString(), gameVersions, loaders));
}

ModrinthAPI::JobAndResponse ModrinthAPI::latestVersions(const QStringList& hashes,
                                                        const QString& algorithm,
                                                        const std::optional<std::vector<Version>>& gameVersions,
                                                        const std::optional<ModPlatform::ModLoaderTypes>& loaders) const
{
    if (!allHex(hashes))
        return {nullptr, nullptr};
    // Unlike latestVersion(), the digests and their algorithm go in the body, so one request
    // covers all files.
    return modrinthPostJob(net(), "Modrinth::GetLatestVersions", Modrinth::apiBaseUrl(net()) + "/version_files/update",
                           hashBody(hashes, algorithm, gameVersions, loaders));
}

std::optional<QString> ModrinthAPI::getInfoURL(const QString& id) const
{
    // An id that is not a single path segment could change which address is asked, so it gives no
    // address.
    const std::optional<QString> segment = pathSegment(id);
    if (!segment)
        return std::nullopt;
    return Modrinth::apiBaseUrl(net()) + "/project/" + *segment;
}

std::optional<QString> ModrinthAPI::getVersionsURL(const VersionSearchArgs& args) const
{
    // A missing pack is treated as an empty id, which is refused like any other unusable one.
    const std::optional<QString> project = pathSegment(args.pack ? args.pack->projectId.toString() : QString());
    if (!project)
        return std::nullopt;
    QList<std::pair<QString, QString>> query;
    if (args.mcVersions)
        query.append({"game_versions", QString("[%1]").arg(getGameVersionsString(*args.mcVersions))});
    if (args.loaders) {
        const QStringList names = getModLoaderStrings(*args.loaders);
        // An absent filter leaves the parameter out, but a set without Modrinth names is sent as
        // [""], so it is not mistaken for no filter.
        query.append({"loaders", QString("[%1]").arg(jsonStrings(names.isEmpty() ? QStringList{QString()} : names))});
    }
    query.append({"include_changelog", changelogFlag(args.includeChangelog)});
    return Modrinth::apiBaseUrl(net()) + "/project/" + *project + "/version?" + encodedQuery(query);
}

std::optional<QString> ModrinthAPI::getDependencyURL(const DependencySearchArgs& args) const
{
    // An exact version wins over the project: its address names one version, and the game version
    // and loader are not applied. Without one, the project's version list is asked for, narrowed
    // to the single game version and the loaders.
    if (!args.dependency.versionId.isEmpty()) {
        const std::optional<QString> version = pathSegment(args.dependency.versionId);
        if (!version)
            return std::nullopt;
        return Modrinth::apiBaseUrl(net()) + "/version/" + *version;
    }
    const std::optional<QString> project = pathSegment(args.dependency.projectId.toString());
    if (!project)
        return std::nullopt;
    const QStringList names = getModLoaderStrings(args.loader);
    const QList<std::pair<QString, QString>> query{
        {"game_versions", QString("[%1]").arg(jsonStrings({mapMCVersionToModrinth(args.mcVersion)}))},
        {"loaders", QString("[%1]").arg(jsonStrings(names.isEmpty() ? QStringList{QString()} : names))},
        {"include_changelog", changelogFlag(args.includeChangelog)},
    };
    return Modrinth::apiBaseUrl(net()) + "/project/" + *project + "/version?" + encodedQuery(query);
}

void ModrinthAPI::loadIndexedPack(ModPlatform::IndexedPack& pack, QJsonObject& object) const
{
    Modrinth::loadIndexedPack(pack, object);
}

ModPlatform::IndexedVersion ModrinthAPI::loadIndexedPackVersion(QJsonObject& object, ModPlatform::ResourceType) const
{
    return Modrinth::loadIndexedPackVersion(object, "sha512");
}

void ModrinthAPI::loadExtraPackInfo(ModPlatform::IndexedPack& pack, QJsonObject& object) const
{
    Modrinth::loadExtraPackData(pack, object);
}

bool ModrinthAPI::isHexDigest(const QString& hash)
{
    return StringUtils::isHexDigits(hash);
}
