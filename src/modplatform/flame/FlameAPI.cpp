/*
 * Turns questions to CurseForge into web requests and reads some of the answers. The address
 * builders serve the shared client's GET requests and give nothing when a project id is not
 * decimal, while lookups of many ids or fingerprints are POSTs with a JSON body made by
 * flamePostJob(). Jobs that come with a buffer leave the parsing to the caller; textJob() parses
 * the reply itself and reports through a Callback. getLatestVersion() sends nothing and picks one
 * file from versions already loaded.
 */
#include "FlameAPI.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QUrl>
#include <algorithm>
#include <bit>

#include "modplatform/PlatformReplyReader.h"
#include "modplatform/flame/FlameHostRules.h"
#include "modplatform/flame/FlameModIndex.h"
#include "modplatform/flame/FlameProjectInfoTask.h"
#include "net/ApiDownload.h"
#include "net/ApiUpload.h"
#include "net/NetContext.h"
#include "net/NetJob.h"
#include "util/Json.h"

namespace {
// The body is turned into bytes here, so the request is fixed before the job starts. No handlers
// are attached; callers add their own to the returned job.
FlameAPI::JobAndResponse flamePostJob(const Net::Context& net,
                                      const QString& name,
                                      const QString& address,
                                      const QJsonObject& body)
{
    auto job = makeShared<NetJob>(name, net);
    auto [upload, response] = Net::ApiUpload::makeByteArray(QUrl(address, QUrl::TolerantMode),
                                                            QJsonDocument(body).toJson(QJsonDocument::Indented));
    job->addNetAction(upload);
    return {job, response};
}

// Asked before sending modLoaderType, which carries one number: Forge alone has one bit set and
// passes, while Forge with Fabric has two and an empty set has none, so both are refused.
bool isOneFlag(ModPlatform::ModLoaderTypes flags)
{
    return std::popcount(uint(flags.toInt())) == 1;
}

// A GET whose reply is one text under "data": the description and the changelog.
Task::Ptr textJob(const Net::Context& net,
                  const QString& name,
                  const QString& address,
                  ResourceAPI::Callback<QString>&& callbacks)
{
    auto [job, reply] = ResourceAPI::getJob(net, name, address);
    QByteArray* const response = reply;
    const QByteArray context = "Error while parsing JSON response from " + name.toUtf8() + " at";
    // The job is also the receiver, so the handlers go when it is destroyed. They hold copies of
    // the callbacks but no shared pointer to the job, which would sit in the job's own connection
    // and keep it alive for good.
    QObject::connect(job.get(), &Task::succeeded, job.get(), [response, callbacks, context, from = QUrl(address)] {
        QString error;
        const std::optional<QJsonDocument> document =
            PlatformReplyReader::parse(*response, context.constData(), &error, from);
        // The transfer itself succeeded, so there is no failed HTTP status to pass on and -1 is
        // reported with the parser's message.
        if (!document) {
            callbacks.fail(error, -1);
            return;
        }
        // A reply without "data", or with something other than a string there, gives an empty text
        // and still counts as success.
        QString text = document->object().value("data").toString();
        if (callbacks.onSucceed)
            callbacks.onSucceed(text);
    });
    // The connection ends with the job, so the plain pointer cannot outlive it.
    auto* const netJob = qobject_cast<NetJob*>(job.get());
    // When the cast gives null, the failure counts as not answered and goes to onFail.
    QObject::connect(job.get(), &Task::failed, job.get(), [callbacks, netJob](const QString& reason) {
        callbacks.fail(reason, FlameProjectInfoTask::failedStatus(netJob), netJob && netJob->failureAnswered());
    });
    QObject::connect(job.get(), &Task::aborted, job.get(), [callbacks] {
        if (callbacks.onAbort)
            callbacks.onAbort();
    });
    return job;
}

// The handler keeps its own copy of the body, because the caller's object is gone by the time the
// job can fail.
void logBodyOnFailure(const Task::Ptr& job, const QJsonObject& body)
{
    QObject::connect(job.get(), &Task::failed, job.get(), [body] { qDebug() << body; });
}
}  // namespace

QList<ResourceAPI::SortingMethod> FlameAPI::getSortingMethods() const
{
    // getSearchURL() sends the index as sortField and not the name, so these numbers are part of
    // the request and cannot be renumbered to rearrange the user interface.
    return {
        {1, "Featured", QObject::tr("Sort by Featured")},
        {2, "Popularity", QObject::tr("Sort by Popularity")},
        {3, "LastUpdated", QObject::tr("Sort by Last Updated")},
        {4, "Name", QObject::tr("Sort by Name")},
        {5, "Author", QObject::tr("Sort by Author")},
        {6, "TotalDownloads", QObject::tr("Sort by Downloads")},
        {7, "Category", QObject::tr("Sort by Category")},
        {8, "GameVersion", QObject::tr("Sort by Game Version")},
    };
}

// The result goes out as classId in searches and category requests. Mod has no case of its own and
// takes the default.
int FlameAPI::getClassId(ModPlatform::ResourceType type)
{
    switch (type) {
        case ModPlatform::ResourceType::ResourcePack:
            return 12;
        case ModPlatform::ResourceType::ShaderPack:
            return 6552;
        case ModPlatform::ResourceType::Modpack:
            return 4471;
        case ModPlatform::ResourceType::DataPack:
            return 6945;
        default:
            return 6;
    }
}

// Compares the whole set and not single bits: Fabric alone gives 4, but Fabric with Quilt equals
// none of the values and gives 0. Callers therefore pass one flag at a time.
int FlameAPI::getMappedModLoader(ModPlatform::ModLoaderTypes loader)
{
    if (loader == ModPlatform::NeoForge)
        return 6;
    if (loader == ModPlatform::Forge)
        return 1;
    if (loader == ModPlatform::Cauldron)
        return 2;
    if (loader == ModPlatform::LiteLoader)
        return 3;
    if (loader == ModPlatform::Fabric)
        return 4;
    if (loader == ModPlatform::Quilt)
        return 5;
    return 0;
}

QStringList FlameAPI::getModLoaderStrings(ModPlatform::ModLoaderTypes flags)
{
    QStringList numbers;
    // The fixed list decides the order, whatever the flags: NeoForge with Fabric gives "6" and
    // then "4". Flags outside the list add nothing.
    for (const ModPlatform::ModLoaderType loader :
         {ModPlatform::NeoForge, ModPlatform::Forge, ModPlatform::Fabric, ModPlatform::Quilt}) {
        if (flags.testFlag(loader))
            numbers.append(QString::number(getMappedModLoader(loader)));
    }
    return numbers;
}

// Forge with Quilt gives "[1,5]". An empty set would give "[]", so getSearchURL() leaves the
// parameter out in that case.
QString FlameAPI::getModLoaderFilters(ModPlatform::ModLoaderTypes flags)
{
    return QString("[%1]").arg(getModLoaderStrings(flags).join(','));
}

// Accepts one to ten ASCII digits and returns them unchanged: "238222" passes, while "", "-5",
// "12a" and anything of eleven digits do not. The address builders put the result into a path
// without encoding it, so a slash or question mark must not get through here.
std::optional<QString> FlameAPI::decimalId(const QString& id)
{
    if (id.isEmpty() || id.size() > 10)
        return std::nullopt;
    for (const QChar c : id) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    return id;
}

std::optional<QString> FlameAPI::getSearchURL(const SearchArgs& args) const
{
    QList<std::pair<QString, QString>> query{
        {"gameId", QString::number(gameId)},
        {"classId", QString::number(getClassId(args.type))},
        {"index", QString::number(args.offset)},
        {"pageSize", "25"},
    };
    if (args.search)
        query.append({"searchFilter", *args.search});
    if (args.sorting)
        query.append({"sortField", QString::number(args.sorting->index)});
    query.append({"sortOrder", QString("desc")});
    if (args.loaders) {
        // The DataPack flag has no loader number at CurseForge, so it is taken out first. Fabric
        // with DataPack sends "[4]"; DataPack alone leaves nothing, and the search is not limited
        // by loader.
        const ModPlatform::ModLoaderTypes loaders = *args.loaders & ~ModPlatform::ModLoaderTypes(ModPlatform::DataPack);
        if (loaders)
            query.append({"modLoaderTypes", getModLoaderFilters(loaders)});
    }
    if (args.categoryIds && !args.categoryIds->isEmpty())
        query.append({"categoryIds", QString("[%1]").arg(args.categoryIds->join(','))});
    // Only the first version is sent: a list of 1.20.1 and 1.20 searches for 1.20.1 alone.
    if (args.versions && !args.versions->empty())
        query.append({"gameVersion", args.versions->front().toString()});
    return Flame::apiBaseUrl(net()) + "/mods/search?" + encodedQuery(query);
}

std::optional<QString> FlameAPI::getInfoURL(const QString& id) const
{
    const std::optional<QString> project = decimalId(id);
    if (!project)
        return std::nullopt;
    return Flame::apiBaseUrl(net()) + "/mods/" + *project;
}

std::optional<QString> FlameAPI::getVersionsURL(const VersionSearchArgs& args) const
{
    // A missing pack becomes an empty id, which decimalId() refuses, so both cases end without an
    // address.
    const std::optional<QString> project = decimalId(args.pack ? args.pack->projectId.toString() : QString());
    if (!project)
        return std::nullopt;
    QList<std::pair<QString, QString>> query{{"pageSize", "10000"}};
    if (args.mcVersions && !args.mcVersions->empty())
        query.append({"gameVersion", args.mcVersions->front().toString()});
    // With several loaders the filter is left out and the reply covers files for other loaders
    // too. DataPack is a single flag but has no number in getMappedModLoader(), so it is excluded
    // by name.
    if (args.loaders && *args.loaders != ModPlatform::DataPack && isOneFlag(*args.loaders))
        query.append({"modLoaderType", QString::number(getMappedModLoader(*args.loaders))});
    return Flame::apiBaseUrl(net()) + "/mods/" + *project + "/files?" + encodedQuery(query);
}

std::optional<QString> FlameAPI::getDependencyURL(const DependencySearchArgs& args) const
{
    const std::optional<QString> project = decimalId(args.dependency.projectId.toString());
    if (!project)
        return std::nullopt;
    // The arguments carry exactly one game version, so it is sent without the check
    // getVersionsURL() needs.
    QList<std::pair<QString, QString>> query{{"pageSize", "10000"}, {"gameVersion", args.mcVersion.toString()}};
    if (args.loader && isOneFlag(args.loader))
        query.append({"modLoaderType", QString::number(getMappedModLoader(args.loader))});
    return Flame::apiBaseUrl(net()) + "/mods/" + *project + "/files?" + encodedQuery(query);
}

void FlameAPI::loadIndexedPack(ModPlatform::IndexedPack& pack, QJsonObject& object) const
{
    FlameMod::loadIndexedPack(pack, object);
}

ModPlatform::IndexedVersion FlameAPI::loadIndexedPackVersion(QJsonObject& object, ModPlatform::ResourceType type) const
{
    ModPlatform::IndexedVersion file = FlameMod::loadIndexedPackVersion(object);
    if (type != ModPlatform::ResourceType::TexturePack)
        return file;
    // Texture packs ended with 1.6; CurseForge files newer ones under the same class as resource packs.
    static const Version s_lastTexturePackVersion("1.6");
    // One old version is enough: a file for 1.5.2 and 1.7.10 is kept, one for 1.7.10 alone is
    // replaced by an empty record. That record has no id or download address, so it does not count
    // as a usable version.
    const bool forOldGame = std::any_of(file.gameVersions.cbegin(), file.gameVersions.cend(),
                                        [](const QString& name) { return Version(name) <= s_lastTexturePackVersion; });
    return forOldGame ? file : ModPlatform::IndexedVersion();
}

QJsonArray FlameAPI::documentToArray(QJsonDocument& document) const
{
    return document.object().value("data").toArray();
}

// Adds nothing, so the pack stays as loadIndexedPack() filled it; getProjectInfo() is overridden
// below with a task of its own.
void FlameAPI::loadExtraPackInfo(ModPlatform::IndexedPack&, QJsonObject&) const {}

Task::Ptr FlameAPI::getProjectInfo(ProjectInfoArgs&& args,
                                   Callback<ModPlatform::IndexedPack::Ptr>&& callbacks,
                                   bool askRetry) const
{
    // The address is built here only as a test, so that a missing pack or an id that is not
    // decimal yields no task instead of one that cannot ask anything.
    if (!args.pack || !getInfoURL(args.pack->projectId.toString()))
        return nullptr;
    return makeShared<FlameProjectInfoTask>(*this, args.pack, std::move(callbacks), askRetry);
}

FlameAPI::JobAndResponse FlameAPI::getProjects(QStringList ids) const
{
    QJsonObject body;
    // These ids travel in the body and not in the path, so they do not pass through decimalId().
    Json::writeStringList(body, "modIds", ids);
    auto result = flamePostJob(net(), "Flame::GetProjects", Flame::apiBaseUrl(net()) + "/mods", body);
    logBodyOnFailure(result.first, body);
    return result;
}

FlameAPI::JobAndResponse FlameAPI::matchFingerprints(const QList<uint>& fingerprints) const
{
    // The numbers become decimal texts because writeStringList() takes a list of strings.
    QStringList values;
    for (const uint fingerprint : fingerprints)
        values.append(QString::number(fingerprint));
    QJsonObject body;
    Json::writeStringList(body, "fingerprints", values);
    return flamePostJob(net(), "Flame::MatchFingerprints", Flame::apiBaseUrl(net()) + "/fingerprints", body);
}

FlameAPI::JobAndResponse FlameAPI::getFiles(const QStringList& ids) const
{
    QJsonObject body;
    Json::writeStringList(body, "fileIds", ids);
    auto result = flamePostJob(net(), "Flame::GetFiles", Flame::apiBaseUrl(net()) + "/mods/files", body);
    logBodyOnFailure(result.first, body);
    return result;
}

FlameAPI::JobAndResponse FlameAPI::getFile(const QString& projectId, const QString& fileId) const
{
    const std::optional<QString> project = decimalId(projectId);
    const std::optional<QString> file = decimalId(fileId);
    // Both ids become parts of the path, so one bad id refuses the request. The caller then gets
    // two null pointers and must check the job before starting it.
    if (!project || !file) {
        qWarning() << "Not asking CurseForge about a file whose ids are not decimal:" << projectId << fileId;
        return {nullptr, nullptr};
    }
    auto result = getJob(net(), "Flame::GetFile", Flame::apiBaseUrl(net()) + "/mods/" + *project + "/files/" + *file);
    QObject::connect(result.first.get(), &Task::failed, result.first.get(),
                     [projectId, fileId] { qDebug() << "Flame API file failure" << projectId << fileId; });
    return result;
}

// The id is an int and can only print as a number, so it needs no decimalId() check.
Task::Ptr FlameAPI::getModDescription(int projectId, Callback<QString>&& callbacks) const
{
    return textJob(net(), "Flame::ModDescription",
                   Flame::apiBaseUrl(net()) + QString("/mods/%1/description").arg(projectId), std::move(callbacks));
}

Task::Ptr FlameAPI::getModFileChangelog(int projectId, int fileId, Callback<QString>&& callbacks) const
{
    return textJob(net(), "Flame::FileChangelog", modFileChangelogUrl(projectId, fileId), std::move(callbacks));
}

QString FlameAPI::modFileChangelogUrl(int projectId, int fileId) const
{
    // The numbers are filled in before the base address is put in front, so a percent sign in that
    // address is not mistaken for a placeholder.
    return Flame::apiBaseUrl(net()) + QString("/mods/%1/files/%2/changelog").arg(projectId).arg(fileId);
}

// Static, so it can run without a client; this is why the network context comes as an argument.
FlameAPI::JobAndResponse FlameAPI::getCategories(const Net::Context& net, ModPlatform::ResourceType type)
{
    auto result =
        getJob(net, "Flame::GetCategories",
               Flame::apiBaseUrl(net) + "/categories?" +
                   encodedQuery({{"gameId", QString::number(gameId)}, {"classId", QString::number(getClassId(type))}}));
    QObject::connect(result.first.get(), &Task::failed, result.first.get(),
                     [](const QString& reason) { qDebug() << "Flame failed to get categories:" << reason; });
    return result;
}

FlameAPI::JobAndResponse FlameAPI::getModCategories(const Net::Context& net)
{
    return getCategories(net, ModPlatform::ResourceType::Mod);
}

QList<ModPlatform::Category> FlameAPI::loadModCategories(const QByteArray& response)
{
    const std::optional<QJsonDocument> document =
        PlatformReplyReader::parse(response, "Error while parsing JSON response from categories at", nullptr);
    // An unreadable reply gives the same empty list as a reply without categories; callers cannot
    // tell the two apart.
    if (!document)
        return {};
    QList<ModPlatform::Category> categories;
    try {
        const QJsonObject object = Json::requireObject(*document, "Document");
        const QJsonArray data = Json::requireIsType<QJsonArray>(object, "data");
        for (const QJsonValue& entry : data) {
            const QJsonObject category = Json::requireIsType<QJsonObject>(entry, "Category");
            const int id = Json::requireIsType<int>(category, "id");
            // An entry is added only after both its fields were read. If the third entry lacks a
            // name, the exception ends the loop and the first two are still returned.
            categories.append({QString::number(id), Json::requireIsType<QString>(category, "name")});
        }
    } catch (const Json::JsonException& e) {
        qCritical() << "Failed to parse the CurseForge categories.";
        qCritical() << e.cause();
        qDebug() << *document;
    }
    return categories;
}

// Loader preference comes before date: the first loader in the order that has a file decides, even
// if a later one has a newer file. The one exception is a newer file for no loader.
std::optional<ModPlatform::IndexedVersion> FlameAPI::getLatestVersion(
    QList<ModPlatform::IndexedVersion> versions,
    QList<ModPlatform::ModLoaderType> preferredLoaders,
    ModPlatform::ModLoaderTypes fallbackLoaders,
    bool checkLoaders)
{
    const auto newer = [](const ModPlatform::IndexedVersion& a, const ModPlatform::IndexedVersion& b) {
        return a.date > b.date;
    };
    if (!checkLoaders) {
        std::optional<ModPlatform::IndexedVersion> newest;
        for (const ModPlatform::IndexedVersion& version : versions) {
            // The comparison is strict, so of two versions with the same date the one earlier in
            // the list stays.
            if (!newest || newer(version, *newest))
                newest = version;
        }
        return newest;
    }

    // The newest version of each loader; 0 keys the versions for no loader.
    QMap<int, ModPlatform::IndexedVersion> byLoader;
    for (const ModPlatform::IndexedVersion& version : versions) {
        QList<int> keys;
        for (const ModPlatform::ModLoaderType loader : ModPlatform::modLoaderTypesToList(version.loaders))
            keys.append(loader);
        if (keys.isEmpty())
            keys.append(0);
        // A version for several loaders competes under each of them: one for Fabric and Quilt is
        // entered under both keys.
        for (const int key : keys) {
            if (!byLoader.contains(key) || newer(version, byLoader[key]))
                byLoader.insert(key, version);
        }
    }

    // Preferred loaders come first, then the fallbacks, then files for no loader. A loader named
    // in both lists appears twice, which changes nothing because its first place already decides.
    QList<int> order;
    for (const ModPlatform::ModLoaderType loader : preferredLoaders)
        order.append(loader);
    for (const ModPlatform::ModLoaderType loader : ModPlatform::modLoaderTypesToList(fallbackLoaders))
        order.append(loader);
    order.append(0);
    for (const int key : order) {
        if (!byLoader.contains(key))
            continue;
        // Suppose Fabric is preferred and its file is from March, with a file for no loader from
        // May. If these are the only two entries, the May file is returned; with a Forge entry as
        // well, the map has three and the Fabric file wins.
        const ModPlatform::IndexedVersion& candidate = byLoader[key];
        // A file for no loader suits every loader: when it is the only other choice and newer, it wins.
        if (key != 0 && byLoader.size() == 2 && byLoader.contains(0) && newer(byLoader[0], candidate))
            return byLoader[0];
        return candidate;
    }
    // Reached when there are no versions, or when all of them are for loaders in neither list.
    return std::nullopt;
}
