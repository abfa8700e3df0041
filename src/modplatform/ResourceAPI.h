#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "modplatform/ModIndex.h"
#include "modplatform/ResourceType.h"
#include "tasks/Task.h"
#include "util/Version.h"

namespace Net {
class Context;
}  // namespace Net

// The asynchronous client of a mod platform. The requests every platform shares are built here; each
// platform gives their addresses and the readers of its JSON. Operations build a network job and return it
// unstarted: the caller starts and keeps it, and the client object must outlive it. Results arrive through a
// Callback on the GUI thread, and every request that made a job ends in exactly one of its functions.
class ResourceAPI
{
    Q_DECLARE_TR_FUNCTIONS(ResourceAPI)
public:
    // How the log and the job names call the shared requests, whichever platform answers them.
    static inline const QString apiName = QStringLiteral("External resource API");

    struct SortingMethod
    {
        // The order's identity in the user interface.
        int index = 0;
        // The value sent to the platform.
        QString name;
        QString readableName;
    };

    template <typename T>
    struct Callback
    {
        std::function<void(T&)> onSucceed;
        // The reason and the HTTP status of the failed request; -1 without one, 0 for a reply without status.
        std::function<void(const QString&, int)> onFail;
        // May stay empty.
        std::function<void()> onAbort;
        // In place of onFail for a failure the player has already answered (asked whether to try again, they
        // said no), so that it is not reported twice; when empty, onFail hears of those too.
        std::function<void(const QString&, int)> onAnsweredFail;

        void fail(const QString& reason, int status, bool answered = false) const
        {
            if (answered && onAnsweredFail)
                onAnsweredFail(reason, status);
            else if (onFail)
                onFail(reason, status);
        }
    };

    struct SearchArgs
    {
        ModPlatform::ResourceType type = ModPlatform::ResourceType::Mod;
        int offset = 0;
        std::optional<QString> search;
        std::optional<SortingMethod> sorting;
        std::optional<ModPlatform::ModLoaderTypes> loaders;
        std::optional<std::vector<Version>> versions;
        std::optional<ModPlatform::Side> side;
        std::optional<QStringList> categoryIds;
        bool openSource = false;
    };

    struct VersionSearchArgs
    {
        ModPlatform::IndexedPack::Ptr pack;
        std::optional<std::vector<Version>> mcVersions;
        std::optional<ModPlatform::ModLoaderTypes> loaders;
        ModPlatform::ResourceType resourceType = ModPlatform::ResourceType::Mod;
        bool includeChangelog = false;
    };

    struct ProjectInfoArgs
    {
        // Filled in place by the reply.
        ModPlatform::IndexedPack::Ptr pack;
    };

    struct DependencySearchArgs
    {
        ModPlatform::Dependency dependency;
        Version mcVersion;
        ModPlatform::ModLoaderTypes loader;
        bool includeChangelog = false;
    };

    // The network context (not owned) must outlive the client and every job it makes.
    explicit ResourceAPI(const Net::Context& net) : m_net(net) {}
    virtual ~ResourceAPI() = default;
    Q_DISABLE_COPY_MOVE(ResourceAPI)

    virtual QList<SortingMethod> getSortingMethods() const = 0;

    // Without an address: onFail("Failed to create search URL", -1) at once and no job.
    virtual Task::Ptr searchProjects(SearchArgs&& args,
                                     Callback<QList<ModPlatform::IndexedPack::Ptr>>&& callbacks) const;
    // A job without handlers; the caller reads the buffer once it succeeded. No address: no job, no buffer.
    virtual std::pair<Task::Ptr, QByteArray*> getProject(QString id, bool askRetry = true) const;
    virtual std::pair<Task::Ptr, QByteArray*> getProjects(QStringList ids) const = 0;
    // Fills the record of the arguments. No address: no job and no callback.
    virtual Task::Ptr getProjectInfo(ProjectInfoArgs&& args,
                                     Callback<ModPlatform::IndexedPack::Ptr>&& callbacks,
                                     bool askRetry = true) const;
    // The newest version satisfying the dependency, or a fresh record when none does. No address: no job and
    // no callback.
    virtual Task::Ptr getDependencyVersion(DependencySearchArgs&& args,
                                           Callback<ModPlatform::IndexedVersion>&& callbacks) const;

    // No address: the platform cannot serve the request.
    virtual std::optional<QString> getSearchURL(const SearchArgs& args) const = 0;
    virtual std::optional<QString> getInfoURL(const QString& id) const = 0;
    virtual std::optional<QString> getVersionsURL(const VersionSearchArgs& args) const = 0;
    virtual std::optional<QString> getDependencyURL(const DependencySearchArgs& args) const = 0;

    // The readers throw Json::JsonException on malformed JSON.
    virtual void loadIndexedPack(ModPlatform::IndexedPack& pack, QJsonObject& object) const = 0;
    virtual ModPlatform::IndexedVersion loadIndexedPackVersion(QJsonObject& object,
                                                               ModPlatform::ResourceType type) const = 0;
    virtual QJsonArray documentToArray(QJsonDocument& document) const = 0;
    virtual void loadExtraPackInfo(ModPlatform::IndexedPack& pack, QJsonObject& object) const = 0;

    // The changelog of a version the platform sends apart from its versions; no job (and no callback) when the
    // version carries its own.
    virtual Task::Ptr getVersionChangelog(const ModPlatform::IndexedVersion& version,
                                          Callback<QString>&& callbacks) const
    {
        Q_UNUSED(version)
        Q_UNUSED(callbacks)
        return nullptr;
    }

    // Usable versions only (an id and a download address), newest first. No address: no job and no callback.
    // The job's reading on the pool shares the client, so the job needs no keepAlive().
    static Task::Ptr getProjectVersions(const std::shared_ptr<const ResourceAPI>& client,
                                        VersionSearchArgs&& args,
                                        Callback<QList<ModPlatform::IndexedVersion>>&& callbacks);

    // Keeps the client alive until the job is destroyed: a job may read its reply on the pool with the client's
    // readers after the one who asked for it has gone.
    static void keepAlive(const Task::Ptr& job, std::shared_ptr<const ResourceAPI> client);

    // Each version in Modrinth's notation as a JSON string, joined by commas: the inside of a JSON array.
    static QString getGameVersionsString(std::vector<Version> versions);
    // "1.14 Pre-Release 1" becomes "1.14-pre1"; other spaces become hyphens.
    static QString mapMCVersionToModrinth(Version version);
    // A job that fetches the address into a byte array, with the headers its host's rules add.
    static std::pair<Task::Ptr, QByteArray*> getJob(const Net::Context& net,
                                                    const QString& name,
                                                    const QString& address);

protected:
    // A query of key and value pairs, each value percent-encoded whole, so no text of a value can start
    // another parameter or end the query.
    static QString encodedQuery(const QList<std::pair<QString, QString>>& items);
    // The value as one percent-encoded path segment; nothing for a value that is empty, "." or "..".
    static std::optional<QString> pathSegment(const QString& value);
    // The texts as JSON strings, joined by commas.
    static QString jsonStrings(const QStringList& values);

protected:
    const Net::Context& net() const { return m_net; }

private:
    const Net::Context& m_net;
};
