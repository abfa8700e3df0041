/*
 * Plays a complete mod platform on top of small JSON replies. Two readers turn that JSON into
 * packs and versions, and both the API client and the hash look-up go through them, so the two
 * routes accept the same records. Addresses are looked up in the context under the platform's id,
 * with the constructor's base as the fallback. An update check creates its own client and runs a
 * version request per resource, while a pack export just writes a text file once the event loop
 * turns.
 */
#include "FakePlatform.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include "modplatform/ResourceAPI.h"
#include "net/NetContext.h"
#include "resources/CheckUpdateTask.h"
#include "resources/Resource.h"
#include "resources/ResourceDownloadTask.h"
#include "tasks/ConcurrentTask.h"
#include "util/Json.h"

namespace {
QString baseOf(const Net::Context& net, const char* id, const QString& fallback)
{
    return net.apiHosts().base(QString::fromLatin1(id), fallback);
}

// Throws only after the fields are assigned, so a pack that fails here is already partly filled. A
// missing title or icon is accepted as an empty string; a missing id or slug is not.
void readPack(ModPlatform::IndexedPack& pack, const QJsonObject& object, ModPlatform::ResourceProvider provider)
{
    pack.projectId = object.value("id").toString();
    pack.provider = provider;
    pack.slug = object.value("slug").toString();
    pack.name = object.value("title").toString();
    pack.logoUrl = object.value("icon_url").toString();
    if (pack.projectId.toString().isEmpty() || pack.slug.isEmpty())
        throw Json::JsonException("A fake project needs an id and a slug");
}

// Only the id is mandatory. Other absent fields become empty strings, and an absent "requires"
// gives no dependencies.
ModPlatform::IndexedVersion readVersion(const QJsonObject& object)
{
    ModPlatform::IndexedVersion version;
    version.fileId = object.value("id").toString();
    version.projectId = object.value("project").toString();
    // The JSON has no separate version number, so the id doubles as one: version "v2" is also
    // shown as "v2".
    version.versionNumber = version.fileId.toString();
    version.fileName = object.value("file").toString();
    version.downloadUrl = object.value("url").toString();
    version.hash = object.value("sha1").toString();
    version.hashAlgorithm = QStringLiteral("sha1");
    version.date = object.value("date").toString();
    for (const QJsonValue& id : object.value("requires").toArray())
        version.dependencies.append({id.toString(), ModPlatform::DependencyType::REQUIRED, {}});
    if (version.fileId.toString().isEmpty())
        throw Json::JsonException("A fake version needs an id");
    return version;
}

// Builds addresses below a base fixed at construction. Where pathSegment() yields nothing for an
// id, the method returns no address, so a broken path is never put together.
class FakePlatformApi final : public ResourceAPI
{
public:
    FakePlatformApi(const Net::Context& net, QString base, ModPlatform::ResourceProvider provider)
        : ResourceAPI(net), m_base(std::move(base)), m_provider(provider)
    {}

    QList<SortingMethod> getSortingMethods() const override { return {{0, "relevance", "Relevance"}}; }
    std::pair<Task::Ptr, QByteArray*> getProjects(QStringList ids) const override
    {
        return getJob(net(), "Fake::GetProjects", m_base + "/projects?" + encodedQuery({{"ids", ids.join(',')}}));
    }
    std::optional<QString> getSearchURL(const SearchArgs& args) const override
    {
        return m_base + "/search?" + encodedQuery({{"q", args.search.value_or(QString())}});
    }
    std::optional<QString> getInfoURL(const QString& id) const override
    {
        const auto segment = pathSegment(id);
        return segment ? std::optional<QString>(m_base + "/project/" + *segment) : std::nullopt;
    }
    std::optional<QString> getVersionsURL(const VersionSearchArgs& args) const override
    {
        // A null pack becomes an empty id, which leaves the decision to pathSegment() instead of
        // dereferencing the pointer.
        const auto segment = pathSegment(args.pack ? args.pack->projectId.toString() : QString());
        return segment ? std::optional<QString>(m_base + "/project/" + *segment + "/versions") : std::nullopt;
    }
    std::optional<QString> getDependencyURL(const DependencySearchArgs& args) const override
    {
        // Asks for the same list as getVersionsURL(), so the reply for a dependency has the same
        // shape as one for an installed project.
        const auto segment = pathSegment(args.dependency.projectId.toString());
        return segment ? std::optional<QString>(m_base + "/project/" + *segment + "/versions") : std::nullopt;
    }
    void loadIndexedPack(ModPlatform::IndexedPack& pack, QJsonObject& object) const override
    {
        readPack(pack, object, m_provider);
    }
    ModPlatform::IndexedVersion loadIndexedPackVersion(QJsonObject& object, ModPlatform::ResourceType) const override
    {
        return readVersion(object);
    }
    // Replies are bare arrays at the top level; a document holding anything else gives an empty
    // array.
    QJsonArray documentToArray(QJsonDocument& document) const override { return document.array(); }
    void loadExtraPackInfo(ModPlatform::IndexedPack&, QJsonObject&) const override {}

private:
    QString m_base;
    ModPlatform::ResourceProvider m_provider;
};
// Requests the versions of all resources in one concurrent task. The callbacks collect results in
// m_updates and m_dependencies or emit checkFailed() for their resource. They hold raw pointers to
// the resource and to this task, so both must outlive the requests.
class FakeCheckUpdate final : public CheckUpdateTask
{
public:
    FakeCheckUpdate(const UpdateCheckArgs& args, std::shared_ptr<ResourceAPI> client)
        : CheckUpdateTask(args.net, args.resources, args.gameVersions, args.loaders, args.folder)
        , m_client(std::move(client))
    {}

protected:
    void executeTask() override
    {
        auto jobs = makeShared<ConcurrentTask>("Fake::CheckUpdates");
        // The member keeps the jobs alive after this method returns; the local pointer keeps the
        // ConcurrentTask type that the loop adds to.
        m_jobs = jobs;
        for (Resource* resource : m_resources) {
            const auto metadata = resource ? resource->metadata() : nullptr;
            // A null resource or one without metadata is passed over silently: it gets neither an
            // update nor a checkFailed().
            if (!metadata)
                continue;
            auto pack = std::make_shared<ModPlatform::IndexedPack>();
            pack->projectId = metadata->projectId;
            pack->provider = metadata->provider;
            pack->slug = metadata->slug;
            pack->name = resource->name();
            ResourceAPI::Callback<QList<ModPlatform::IndexedVersion>> callbacks;
            callbacks.onSucceed = [this, resource, pack, metadata](QList<ModPlatform::IndexedVersion>& versions) {
                if (versions.isEmpty()) {
                    emit checkFailed(resource, noValidVersionReason(*resource));
                    return;
                }
                // The first entry counts as the latest; dates are not compared here, so the order
                // of the reply decides.
                const ModPlatform::IndexedVersion& latest = versions.first();
                // Tests for a different id, not a higher one. With "v1" installed and "v2" first,
                // an update is offered; with "v2" installed, none is.
                if (latest.fileId != metadata->fileId) {
                    auto download = makeShared<ResourceDownloadTask>(m_net, pack, latest, m_resourceModel, true,
                                                                     QStringLiteral("update"));
                    m_updates.push_back({resource->name(), metadata->hash, oldVersionOf(*resource),
                                         latest.versionNumber, latest.releaseType, latest.changelog, pack->provider,
                                         download, resource->enabled()});
                }
                // Stands outside the condition on purpose of the result: a resource that is
                // already current still contributes its dependencies.
                m_dependencies.append(std::make_shared<GetModDependenciesTask::PackDependency>(pack, latest));
            };
            callbacks.onFail = [this, resource](const QString& reason, int) { emit checkFailed(resource, reason); };
            ResourceAPI::VersionSearchArgs args;
            args.pack = pack;
            // A null job is not added, and the remaining resources are still checked.
            if (Task::Ptr job = ResourceAPI::getProjectVersions(m_client, std::move(args), std::move(callbacks)))
                jobs->addTask(job);
        }
        // Connected before start(), so that jobs which finish at once are noticed too. The check
        // as a whole then succeeds; failures of single resources have been reported through
        // checkFailed().
        connect(m_jobs.get(), &Task::finished, this, [this] { emitSucceeded(); });
        m_jobs->start();
    }

private:
    std::shared_ptr<ResourceAPI> m_client;
    Task::Ptr m_jobs;
};
}  // namespace

namespace {
// Writes its text to the file once the event loop turns, as a real export would finish later.
class FakePackExport final : public Task
{
public:
    FakePackExport(QString output, QByteArray text) : m_output(std::move(output)), m_text(std::move(text)) {}

protected:
    void executeTask() override
    {
        // The queued call runs after executeTask() has returned. With this task as the context
        // object, Qt drops the call if the task is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                QFile file(m_output);
                // A short write counts as a failure, just like a file that cannot be opened. An
                // empty text succeeds, as 0 bytes written equals its size.
                if (file.open(QIODevice::WriteOnly) && file.write(m_text) == m_text.size())
                    emitSucceeded();
                else
                    emitFailed("could not write " + m_output);
            },
            Qt::QueuedConnection);
    }

private:
    QString m_output;
    QByteArray m_text;
};
}  // namespace

Task::Ptr FakePlatform::createPackExport(const ModPlatform::PackExportRequest& request, const Net::Context&) const
{
    if (!m_exportFormat)
        return nullptr;
    // Name "A" and summary "B" give "A", a line break and "B", with no line break at the end.
    return makeShared<FakePackExport>(request.output, (request.name + "\n" + request.summary).toUtf8());
}

shared_qobject_ptr<CheckUpdateTask> FakePlatform::createUpdateCheck(const UpdateCheckArgs& args) const
{
    return makeShared<FakeCheckUpdate>(args, createClient(args.net));
}

void FakePlatform::registerHosts(Net::Context& context, const SettingsObject*) const
{
    context.apiHosts().setBase(QString::fromLatin1(m_id), m_baseUrl);
}

std::shared_ptr<ResourceAPI> FakePlatform::createClient(const Net::Context& net) const
{
    // The address is resolved once, here. A base registered in the context later reaches new
    // clients, not this one.
    return std::make_shared<FakePlatformApi>(net, baseOf(net, m_id, m_baseUrl), m_provider);
}

QStringList FakePlatform::projectLinkPatterns(ModPlatform::ResourceType type) const
{
    if (type == ModPlatform::ResourceType::Unknown)
        return {};
    // The anchoring makes the whole text count: "fake.test/addon/foo" and "fake.test/addon/foo/"
    // both capture "foo", while "fake.test/addon/foo/files" or a leading scheme does not match.
    return {QRegularExpression::anchoredPattern("fake\\.test\\/addon\\/([^\\/]+)\\/?")};
}

// Accepts exactly 40 hexadecimal digits and lowers them, so both spellings of a digest lead to the
// same key. A key of another length gives nothing.
std::optional<QString> FakePlatform::lookupKey(const QString& key) const
{
    static const QRegularExpression sha1(QStringLiteral("^[0-9a-fA-F]{40}$"));
    return sha1.match(key).hasMatch() ? std::optional<QString>(key.toLower()) : std::nullopt;
}

std::pair<Task::Ptr, QByteArray*> FakePlatform::lookupVersions(const Net::Context& net, const QStringList& keys) const
{
    QUrlQuery query;
    query.addQueryItem("hashes", keys.join(','));
    return ResourceAPI::getJob(net, "Fake::Lookup", baseOf(net, m_id, m_baseUrl) + "/lookup?" + query.toString());
}

QMap<QString, ModPlatform::IndexedVersion> FakePlatform::readLookupVersions(const QJsonDocument& document,
                                                                            const QStringList& keys,
                                                                            QStringList* unknown) const
{
    QMap<QString, ModPlatform::IndexedVersion> found;
    // Walks the keys that were asked for, so extra entries in the reply are ignored. If the
    // document is not an object, every key ends up unknown.
    for (const QString& key : keys) {
        const QJsonValue answer = document.object().value(key);
        try {
            if (!answer.isObject())
                throw Json::JsonException("not known");
            found.insert(key, readVersion(answer.toObject()));
        } catch (const Json::JsonException&) {
            if (unknown)
                unknown->append(key);
        }
    }
    return found;
}

QList<ModPlatform::LookedUpProject> FakePlatform::readLookupProjects(const QJsonDocument& document, bool single) const
{
    // A reply for one project is a bare object; wrapping it lets the loop below treat both shapes
    // alike.
    const QJsonArray entries = single ? QJsonArray{document.object()} : document.array();
    QList<ModPlatform::LookedUpProject> projects;
    for (const QJsonValue& entry : entries) {
        // The id is read before the pack is parsed, so an entry that fails still comes back under
        // its id, and the result keeps one item per entry in the reply's order.
        ModPlatform::LookedUpProject project{entry.toObject().value("id").toString(), std::nullopt};
        try {
            ModPlatform::IndexedPack pack;
            readPack(pack, entry.toObject(), m_provider);
            project.pack = std::move(pack);
        } catch (const Json::JsonException&) {
            // Left empty: the project's files fail.
        }
        projects.append(std::move(project));
    }
    return projects;
}

QJsonObject FakePlatform::project(const QString& id, const QString& slug, const QString& title)
{
    return {{"id", id}, {"slug", slug}, {"title", title}};
}

// Every version gets the same date, so tests have to express "newer" through the order of the
// array.
QJsonObject FakePlatform::version(const QString& id,
                                  const QString& projectId,
                                  const QString& file,
                                  const QString& sha1,
                                  const QString& url,
                                  const QStringList& required)
{
    return {{"id", id},
            {"project", projectId},
            {"file", file},
            {"sha1", sha1},
            {"date", "2024-01-10"},
            {"url", url},
            {"requires", QJsonArray::fromStringList(required)}};
}
