/*
 * Builds the generic platform requests: each operation asks the client for an address, puts one
 * download into a job, connects the caller's callbacks and returns the job unstarted. No address
 * means a null job. Search, project and dependency replies are read in the job's success handler
 * through a bare `this`, so the client has to outlive those jobs, which keepAlive can arrange.
 * Version lists are read on the thread pool instead and share ownership of the client. The helpers
 * at the end encode values for the addresses.
 */
#include "ResourceAPI.h"

#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>
#include <QWeakPointer>

#include "modplatform/PlatformReadJob.h"
#include "modplatform/PlatformReplyReader.h"
#include "net/ApiDownload.h"
#include "net/NetContext.h"
#include "net/NetJob.h"

namespace {
template <typename T>
void succeed(const ResourceAPI::Callback<T>& callbacks, T& result)
{
    // A caller may leave this callback unset; the result is then dropped.
    if (callbacks.onSucceed)
        callbacks.onSucceed(result);
}

// The HTTP status of the job's first failed request; -1 when the job is gone or none is listed.
int failedStatus(const QWeakPointer<Task>& job)
{
    // Held until the return, so the job cannot go while its failed requests are read. The cast
    // below gives null for a job that is gone and for a task that is no NetJob alike.
    const QSharedPointer<Task> strong = job.toStrongRef();
    const auto* netJob = qobject_cast<const NetJob*>(strong.data());
    if (!netJob)
        return -1;
    const QList<Net::NetRequest*> failed = netJob->getFailedActions();
    return !failed.isEmpty() && failed.first() ? failed.first()->replyStatusCode() : -1;
}

// The failure and abort ends of a request; the success end is each operation's own.
template <typename T>
void connectFailureAndAbort(const Task::Ptr& job, const ResourceAPI::Callback<T>& callbacks)
{
    // Only a weak reference: the job owns its connections, so a strong one would keep it alive for ever.
    const QWeakPointer<Task> weak = job;
    // The job is also the context object, so the handler goes with it. The callbacks are copied
    // in, as the caller's own may be gone by the time the request ends.
    QObject::connect(job.get(), &Task::failed, job.get(), [weak, callbacks](const QString& reason) {
        const Task::Ptr failed = weak.toStrongRef();
        callbacks.fail(reason, failedStatus(weak), failed && failed->failureAnswered());
    });
    QObject::connect(job.get(), &Task::aborted, job.get(), [callbacks] {
        if (callbacks.onAbort)
            callbacks.onAbort();
    });
}

}  // namespace

std::pair<Task::Ptr, QByteArray*> ResourceAPI::getJob(const Net::Context& net,
                                                      const QString& name,
                                                      const QString& address)
{
    auto job = makeShared<NetJob>(name, net);
    // TolerantMode repairs stray characters, such as a space to "%20", and leaves valid escapes
    // alone. `response` is the download's buffer: read it only after success and while the job
    // lives.
    auto [download, response] = Net::ApiDownload::makeByteArray(QUrl(address, QUrl::TolerantMode));
    job->addNetAction(download);
    return {job, response};
}

Task::Ptr ResourceAPI::searchProjects(SearchArgs&& args,
                                      Callback<QList<ModPlatform::IndexedPack::Ptr>>&& callbacks) const
{
    const std::optional<QString> address = getSearchURL(args);
    if (!address) {
        // This failure is reported before the function returns, so the callback may run while the
        // caller is still waiting for the job. The -1 says that no HTTP status exists.
        callbacks.fail(tr("Failed to create search URL"), -1);
        return nullptr;
    }
    const auto [job, reply] = getJob(net(), QString("%1::Search").arg(ResourceAPI::apiName), *address);
    // A plain variable: lambdas may not capture structured bindings everywhere yet.
    QByteArray* const response = reply;
    QObject::connect(job.get(), &Task::succeeded, job.get(), [this, response, callbacks, from = QUrl(*address)] {
        QString error;
        std::optional<QJsonDocument> document = PlatformReplyReader::parse(
            *response, "Error while parsing JSON response from External resource API at", &error, from);
        // The transfer itself succeeded, so an unreadable body is reported through the failure
        // callback, again without a status. The job still counts as succeeded.
        if (!document) {
            callbacks.fail(error, -1);
            return;
        }
        QList<ModPlatform::IndexedPack::Ptr> packs = PlatformReplyReader(*this).searchHits(*document);
        succeed(callbacks, packs);
    });
    connectFailureAndAbort(job, callbacks);
    return job;
}

std::pair<Task::Ptr, QByteArray*> ResourceAPI::getProject(QString id, bool askRetry) const
{
    const std::optional<QString> address = getInfoURL(id);
    // Both parts are null together, so callers test the job before they touch the buffer.
    if (!address)
        return {nullptr, nullptr};
    auto [job, response] = getJob(net(), QString("%1::GetProject").arg(id), *address);
    // getJob returns the base type, but what it makes is a NetJob, so the cast holds.
    qobject_cast<NetJob*>(job.get())->setAskRetry(askRetry);
    return {job, response};
}

Task::Ptr ResourceAPI::getProjectInfo(ProjectInfoArgs&& args,
                                      Callback<ModPlatform::IndexedPack::Ptr>&& callbacks,
                                      bool askRetry) const
{
    if (!args.pack)
        return nullptr;
    const auto [job, reply] = getProject(args.pack->projectId.toString(), askRetry);
    QByteArray* const response = reply;
    if (!job)
        return nullptr;
    // The caller's own record is filled in place, not a copy. The handler's reference keeps it
    // alive until the job goes.
    ModPlatform::IndexedPack::Ptr pack = args.pack;
    const QUrl from(getInfoURL(pack->projectId.toString()).value_or(QString()));
    // `mutable` because the success callback is given the captured pointer by non-const reference.
    QObject::connect(job.get(), &Task::succeeded, job.get(), [this, response, callbacks, pack, from]() mutable {
        QString error;
        const std::optional<QJsonDocument> document =
            PlatformReplyReader::parse(*response, "Error while parsing JSON response for mod info at", &error, from);
        if (!document) {
            callbacks.fail(error, -1);
            return;
        }
        PlatformReplyReader(*this).projectInfo(*document, *pack);
        succeed(callbacks, pack);
    });
    connectFailureAndAbort(job, callbacks);
    return job;
}

Task::Ptr ResourceAPI::getProjectVersions(const std::shared_ptr<const ResourceAPI>& client,
                                          VersionSearchArgs&& args,
                                          Callback<QList<ModPlatform::IndexedVersion>>&& callbacks)
{
    // Static with a shared client, unlike its siblings, because the reading may outlast both the
    // job and the caller.
    const std::optional<QString> address = client->getVersionsURL(args);
    if (!address)
        return nullptr;
    // A long-lived project lists thousands of versions, megabytes of JSON: they are read on the pool.
    auto job = makeShared<PlatformReadJob>(QString("%1::Versions").arg(args.pack ? args.pack->name : QString()),
                                           client->net());
    const auto [download, reply] = Net::ApiDownload::makeByteArray(QUrl(*address, QUrl::TolerantMode));
    job->addNetAction(download);

    struct Reading
    {
        // Unset means the reply was not read; a set but empty list is a valid answer with no
        // usable versions.
        std::optional<QList<ModPlatform::IndexedVersion>> versions;
        QString error;
    };
    // Copied out now, so the pool thread never touches the caller's project record. Without a
    // project the id stays invalid, and so does that of a version that names none.
    const QVariant packId = args.pack ? args.pack->projectId : QVariant();
    const ModPlatform::ResourceType type = args.resourceType;
    // The reading shares the client: a dropped job leaves it to end alone, after whoever asked has gone.
    job->setReader(
        reply,
        [client, packId, type, from = QUrl(*address)](QByteArray body, std::stop_token stop) {
            Reading reading;
            const std::optional<QJsonDocument> document = PlatformReplyReader::parse(
                body, "Error while parsing JSON response for getting versions at", &reading.error, from);
            // Parsing a large body takes a while, so the stop is looked at again before the walk
            // starts.
            if (document && !stop.stop_requested())
                reading.versions = PlatformReplyReader(*client).versions(*document, packId, type, stop);
            return reading;
        },
        [callbacks](Reading& reading) {
            // Runs on the job's thread, where the callbacks may be called.
            if (!reading.versions) {
                callbacks.fail(reading.error, -1);
                return;
            }
            succeed(callbacks, *reading.versions);
        });
    // Only failure and abort are connected below. Success needs no handler, as the reader delivers
    // the list just before the job reports it.
    Task::Ptr result = job;
    connectFailureAndAbort(result, callbacks);
    return result;
}

Task::Ptr ResourceAPI::getDependencyVersion(DependencySearchArgs&& args,
                                            Callback<ModPlatform::IndexedVersion>&& callbacks) const
{
    const std::optional<QString> address = getDependencyURL(args);
    if (!address)
        return nullptr;
    const auto [job, reply] =
        getJob(net(), QString("%1::Dependency").arg(args.dependency.projectId.toString()), *address);
    QByteArray* const response = reply;
    // `args` is copied in because the version id, project id and loader are needed again to choose
    // among the candidates once the reply is there.
    QObject::connect(job.get(), &Task::succeeded, job.get(), [this, response, callbacks, args, from = QUrl(*address)] {
        QString error;
        const std::optional<QJsonDocument> document = PlatformReplyReader::parse(
            *response, "Error while parsing JSON response for getting dependency version at", &error, from);
        if (!document) {
            callbacks.fail(error, -1);
            return;
        }
        ModPlatform::IndexedVersion version = PlatformReplyReader(*this).dependencyVersion(*document, args);
        succeed(callbacks, version);
    });
    connectFailureAndAbort(job, callbacks);
    return job;
}

void ResourceAPI::keepAlive(const Task::Ptr& job, std::shared_ptr<const ResourceAPI> client)
{
    // The functor, and the reference it holds, go when the job's destruction disconnects it: after the job's
    // reading has ended.
    QObject::connect(job.get(), &QObject::destroyed, [client = std::move(client)] { Q_UNUSED(client) });
}

QString ResourceAPI::getGameVersionsString(std::vector<Version> versions)
{
    QStringList names;
    for (const Version& version : versions)
        names.append(mapMCVersionToModrinth(version));
    // Versions 1.20.1 and 1.21 give "1.20.1","1.21" with the quotes but without the array's
    // brackets.
    return jsonStrings(names);
}

QString ResourceAPI::mapMCVersionToModrinth(Version version)
{
    static const QString s_preString(" Pre-Release ");
    QString text = version.toString();
    // This has to come before the spaces are replaced, or the marker would no longer be found:
    // "1.14 Pre-Release 1" becomes "1.14-pre1", not "1.14-Pre-Release-1".
    if (text.contains(s_preString))
        text.replace(s_preString, "-pre");
    return text.replace(' ', '-');
}

QString ResourceAPI::encodedQuery(const QList<std::pair<QString, QString>>& items)
{
    // Keys are added as they stand and so have to be plain names; values may hold anything, "a&b"
    // going out as "a%26b". Repeated keys are kept, in the order given.
    QUrlQuery query;
    // Encoded whole beforehand: QUrlQuery alone would take a "%41" in a value for an escaped "A".
    for (const auto& [key, value] : items)
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    // The default form would turn some of the escapes back into characters.
    return query.toString(QUrl::FullyEncoded);
}

std::optional<QString> ResourceAPI::pathSegment(const QString& value)
{
    // Percent-encoding leaves dots alone, so "." and ".." would still act as steps in the path,
    // and an empty value would leave its segment blank. Other values stay one segment: "a/b"
    // becomes "a%2Fb".
    if (value.isEmpty() || value == "." || value == "..")
        return std::nullopt;
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString ResourceAPI::jsonStrings(const QStringList& values)
{
    // The JSON writer escapes quotes and backslashes within the values. The compact form adds no
    // white space, so exactly one bracket stands at each end.
    const QByteArray array = QJsonDocument(QJsonArray::fromStringList(values)).toJson(QJsonDocument::Compact);
    // Drops the two brackets. An empty list is written as "[]", two bytes, which leaves an empty
    // text.
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}
