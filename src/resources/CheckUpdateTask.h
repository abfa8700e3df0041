#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

#include "modplatform/ModIndex.h"
#include "resources/GetModDependenciesTask.h"
#include "resources/ResourceDownloadTask.h"
#include "tasks/ChildSlot.h"
#include "util/Version.h"

class PoolWork;
class Resource;
class ResourceFolderModel;
namespace Net {
class Context;
}  // namespace Net

// What an update check of the resources of one platform works on; all must outlive the check.
struct UpdateCheckArgs
{
    const Net::Context& net;
    const QList<Resource*>& resources;
    const std::vector<Version>& gameVersions;
    QList<ModPlatform::ModLoaderType> loaders;
    ResourceFolderModel* folder;
    // How many files are hashed at once, where the check hashes.
    int concurrency;
};

// The common ground of the platform update checks: installed resources that carry metadata, the game versions
// and loaders a new file must suit, and what a check found: the offered updates, one dependency entry per
// resource resolved to a platform version, and a report per resource it could not settle. A check changes no
// file; the offered download tasks do, when the caller runs them.
class CheckUpdateTask : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckUpdateTask)
public:
    struct Update
    {
        QString name;
        QString oldHash;
        QString oldVersion;
        QString newVersion;
        std::optional<ModPlatform::IndexedVersionType> newVersionType;
        QString changelog;
        // The platform whose check found the update.
        ModPlatform::ResourceProvider provider{};
        shared_qobject_ptr<ResourceDownloadTask> download;
        bool enabled = true;
    };

    // The lists and the model (not owned) must outlive the check, and every resource must carry metadata.
    CheckUpdateTask(const Net::Context& net,
                    const QList<Resource*>& resources,
                    const std::vector<Version>& gameVersions,
                    QList<ModPlatform::ModLoaderType> loaders,
                    ResourceFolderModel* resourceModel);

    std::vector<Update> takeUpdates() { return std::exchange(m_updates, {}); }
    QList<std::shared_ptr<GetModDependenciesTask::PackDependency>> takeDependencies()
    {
        return std::exchange(m_dependencies, {});
    }

Q_SIGNALS:
    // The resource cannot be checked or updated from the platform; a non-empty address is where the user can
    // fetch the file by hand.
    void checkFailed(Resource* failed, QString reason, QUrl recoverUrl = {});

protected:
    // A check's abort: stops the current job and the check's reading, then ends the check as aborted; answers
    // whether the job stopped.
    bool abortCheck(PoolWork& reading);

    // The installed version as the rows show it.
    static QString oldVersionOf(const Resource& resource);
    // The reason for a resource the platform offers no suitable file of.
    static QString noValidVersionReason(const Resource& resource);

    const Net::Context& m_net;
    const QList<Resource*>& m_resources;
    const std::vector<Version>& m_gameVersions;
    QList<ModPlatform::ModLoaderType> m_loaderList;
    ResourceFolderModel* m_resourceModel;
    std::vector<Update> m_updates;
    QList<std::shared_ptr<GetModDependenciesTask::PackDependency>> m_dependencies;
    // The request or job the check waits for now.
    Task::ChildSlot m_currentJob{this};
};
