/*
 * Gives the update checks their shared inputs, one way to abort, and the texts for an installed
 * version and for a resource without a suitable file. The constructor keeps references to the
 * context, the resources and the game versions, and copies only the loaders.
 */
#include "CheckUpdateTask.h"

#include "resources/Mod.h"
#include "resources/Resource.h"
#include "tasks/PoolWork.h"

CheckUpdateTask::CheckUpdateTask(const Net::Context& net,
                                 const QList<Resource*>& resources,
                                 const std::vector<Version>& gameVersions,
                                 QList<ModPlatform::ModLoaderType> loaders,
                                 ResourceFolderModel* resourceModel)
    : Task(true)
    , m_net(net)
    , m_resources(resources)
    , m_gameVersions(gameVersions)
    , m_loaderList(std::move(loaders))
    , m_resourceModel(resourceModel)
{}

bool CheckUpdateTask::abortCheck(PoolWork& reading)
{
    // A check that is not running has nothing to end, and must not announce an abort.
    if (!isRunning())
        return true;
    // The answer covers the job alone; the reading is merely asked to stop.
    const bool stopped = m_currentJob.abort();
    reading.requestStop();
    emitAborted();
    return stopped;
}

QString CheckUpdateTask::oldVersionOf(const Resource& resource)
{
    const auto metadata = resource.metadata();
    if (metadata && !metadata->versionNumber.isEmpty())
        return metadata->versionNumber;
    return resource.status() == ResourceStatus::NOT_INSTALLED ? tr("Not installed") : tr("Unknown");
}

QString CheckUpdateTask::noValidVersionReason(const Resource& resource)
{
    // Only mods get the text that also names the loader.
    if (qobject_cast<const Mod*>(&resource))
        return tr(
            "No valid version found for this resource. It's probably unavailable for the current game "
            "version / mod loader.");
    return tr("No valid version found for this resource. It's probably unavailable for the current game version.");
}
