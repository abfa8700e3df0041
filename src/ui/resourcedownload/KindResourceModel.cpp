/*
 * Serves every kind of resource with one search model, driven by the values in a ResourceKind. For
 * kinds limited to older game versions, the constructor starts loading the list of Minecraft
 * versions, and search() holds the first query back until that load ends or a timer runs out. The
 * query arguments then take their versions from a cache shared by the process, or go without a
 * version filter if the list is not there.
 */
#include "KindResourceModel.h"

#include <map>

#include "meta/Index.h"
#include "meta/MetaContext.h"
#include "meta/VersionList.h"
#include "minecraft/MinecraftInstance.h"
#include "versionmodel/PackProfile.h"

namespace ResourceDownload {

namespace {
// Per newest game version, shared by every model of the process; filled once.
std::map<QString, std::vector<Version>>& availableVersionsCache()
{
    static std::map<QString, std::vector<Version>> cache;
    return cache;
}

QString gameVersionOf(const BaseInstance& instance)
{
    const auto* game = dynamic_cast<const MinecraftInstance*>(&instance);
    return game && game->getPackProfile() ? game->getPackProfile()->getComponentVersion("net.minecraft") : QString();
}
}  // namespace

KindResourceModel::KindResourceModel(const ResourceKind& kind,
                                     const BaseInstance& instance,
                                     std::shared_ptr<ResourceAPI> api,
                                     QString debugName,
                                     QString metaEntryBase,
                                     const Net::Context& net,
                                     Meta::Context* metadata,
                                     bool oneGameVersion)
    : ResourceModel(std::move(api), net)
    , m_kind(kind)
    , m_instance(instance)
    , m_debugName(debugName + " (Model)")
    , m_metaEntryBase(std::move(metaEntryBase))
    , m_pinsGameVersion(oneGameVersion && restrictsGameVersions())
{
    m_listWait.setSingleShot(true);
    m_listWait.setTimerType(Qt::CoarseTimer);
    connect(&m_listWait, &QTimer::timeout, this, &KindResourceModel::listWaitEnded);
    // Without a restriction or metadata, `m_versionList` stays null and search() never waits.
    if (!restrictsGameVersions() || !metadata || !metadata->metadataIndex())
        return;
    m_versionList = metadata->metadataIndex()->get("net.minecraft");
    if (m_versionList && !m_versionList->isLoaded()) {
        qDebug() << "Loading version list...";
        m_versionListLoadTask = m_versionList->getLoadTask();
        if (m_versionListLoadTask) {
            // Connected before the start, so even a load that ends at once is noticed. A task
            // already running is joined, not started again.
            connect(m_versionListLoadTask.get(), &Task::finished, this, &KindResourceModel::listWaitEnded);
            if (!m_versionListLoadTask->isRunning())
                m_versionListLoadTask->start();
        }
    }
}

// Waits only while the list could still help: it is not cached, no wait has ended before, and its
// load is still running.
void KindResourceModel::search()
{
    const auto& cache = availableVersionsCache();
    const bool mayWait = !cache.count(m_kind.download.newestGameVersion) && !m_waitedForList && m_versionList &&
                         !m_versionList->isLoaded() && m_versionListLoadTask && m_versionListLoadTask->isRunning();
    if (mayWait) {
        // Further searches during the wait are folded into one and do not restart the timer, so
        // the delay is at most about 4 seconds from the first.
        if (!m_waitingForList) {
            m_waitingForList = true;
            m_listWait.start(4000);
        }
        return;
    }
    ResourceModel::search();
}

// Reached from the timer or from the finished load, whichever is first. If the load ends before
// any search, only the flag is set and the next search goes straight through.
void KindResourceModel::listWaitEnded()
{
    m_listWait.stop();
    // Set before search() is called below; otherwise a load still running after the timeout would
    // start another wait.
    m_waitedForList = true;
    if (!m_waitingForList)
        return;
    m_waitingForList = false;
    search();
}

std::optional<std::vector<Version>> KindResourceModel::availableVersions()
{
    auto& cache = availableVersionsCache();
    const QString& newest = m_kind.download.newestGameVersion;
    // Once filled, the entry is used for the rest of the process, even if the version list changes
    // later.
    if (const auto found = cache.find(newest); found != cache.end())
        return found->second;
    if (!m_versionList || !m_versionList->isLoaded()) {
        qCritical() << "The version list could not be loaded. Falling back to showing all entries.";
        // No value means no version filter, unlike an empty list, which is a filter without
        // entries.
        return std::nullopt;
    }
    const Version last(newest);
    std::vector<Version> versions;
    for (const auto& version : m_versionList->versions()) {
        // Keeps versions up to and including the newest: with 1.6 as the limit, 1.7 is dropped
        // while 1.6 and 1.5 stay.
        if (!(version->toComparableVersion() > last))
            versions.push_back(version->toComparableVersion());
    }
    // An empty list is not kept: the next search reads the list again.
    if (versions.empty())
        return versions;
    return cache[newest] = std::move(versions);
}

ResourceAPI::SearchArgs KindResourceModel::createSearchArguments()
{
    auto args = basicSearchArguments(m_kind.download.searchType);
    // A kind with no loader flags leaves the loader argument as it was, so no loader filter is
    // added here.
    if (m_kind.download.loaders.toInt() != 0)
        args.loaders = m_kind.download.loaders;
    // A pinned model searches the instance's own version and never consults the version list here.
    if (m_pinsGameVersion)
        args.versions = std::vector<Version>{Version(gameVersionOf(m_instance))};
    else if (restrictsGameVersions())
        args.versions = availableVersions();
    return args;
}

ResourceAPI::VersionSearchArgs KindResourceModel::createVersionsArguments(const QModelIndex& index)
{
    ResourceAPI::VersionSearchArgs args;
    args.pack = at(index.row());
    args.resourceType = m_kind.download.versionType;
    if (m_kind.download.loaders.toInt() != 0)
        args.loaders = m_kind.download.loaders;
    // A pinned model sets no version filter for files, so a project found through one game version
    // still lists its files for the others.
    if (restrictsGameVersions() && !m_pinsGameVersion)
        args.mcVersions = availableVersions();
    return args;
}

ResourceAPI::ProjectInfoArgs KindResourceModel::createInfoArguments(const QModelIndex& index)
{
    return {at(index.row())};
}

}  // namespace ResourceDownload
