/*
 * Restricts searches and version lists to game versions up to 1.6. The constructor starts loading
 * the version list if needed, and search() holds back until listWaitEnded runs, called by
 * whichever comes first of the load's end and the timer. Both argument builders then take the
 * versions from availableVersions(), whose result is kept for the whole process.
 */
#include "TexturePackResourceModel.h"

#include "meta/Index.h"
#include "meta/MetaContext.h"
#include "meta/VersionList.h"

namespace ResourceDownload {

namespace {
// Shared by every texture-pack model of the process; filled once.
std::vector<Version> s_availableVersions;
}  // namespace

TexturePackResourceModel::TexturePackResourceModel(const BaseInstance& instance,
                                                   ResourceAPI* api,
                                                   QString debugName,
                                                   QString metaEntryBase,
                                                   const Net::Context& net,
                                                   Meta::Context* metadata)
    : ResourcePackResourceModel(instance, api, std::move(debugName), std::move(metaEntryBase), net)
{
    m_listWait.setSingleShot(true);
    m_listWait.setTimerType(Qt::CoarseTimer);
    connect(&m_listWait, &QTimer::timeout, this, &TexturePackResourceModel::listWaitEnded);
    // Without metadata m_versionList stays null, so search() goes ahead at once and
    // availableVersions() returns no restriction.
    if (!metadata || !metadata->metadataIndex())
        return;
    m_versionList = metadata->metadataIndex()->get("net.minecraft");
    if (m_versionList && !m_versionList->isLoaded()) {
        qDebug() << "Loading version list...";
        m_versionListLoadTask = m_versionList->getLoadTask();
        if (m_versionListLoadTask) {
            // Connected before the start, so an early finish is not missed. A load that is already
            // running is joined rather than started again.
            connect(m_versionListLoadTask.get(), &Task::finished, this, &TexturePackResourceModel::listWaitEnded);
            if (!m_versionListLoadTask->isRunning())
                m_versionListLoadTask->start();
        }
    }
}

void TexturePackResourceModel::search()
{
    // Waiting makes sense just while the versions are still unknown, this model has not waited
    // before and a load is in progress; otherwise the search runs right away.
    const bool mayWait = s_availableVersions.empty() && !m_waitedForList && m_versionList &&
                         !m_versionList->isLoaded() && m_versionListLoadTask && m_versionListLoadTask->isRunning();
    if (mayWait) {
        // Further searches during the wait do not restart the 4 s, and all of them end in the
        // single search that listWaitEnded issues.
        if (!m_waitingForList) {
            m_waitingForList = true;
            m_listWait.start(4000);
        }
        return;
    }
    ResourcePackResourceModel::search();
}

void TexturePackResourceModel::listWaitEnded()
{
    m_listWait.stop();
    // Set before search() is called below, so that call cannot begin a second wait even if the
    // list is still loading after the timeout.
    m_waitedForList = true;
    // The list may finish before anyone has searched; then there is no postponed search to run.
    if (!m_waitingForList)
        return;
    m_waitingForList = false;
    search();
}

std::optional<std::vector<Version>> TexturePackResourceModel::availableVersions()
{
    if (!s_availableVersions.empty())
        return s_availableVersions;
    if (!m_versionList || !m_versionList->isLoaded()) {
        qCritical() << "The version list could not be loaded. Falling back to showing all entries.";
        // No value means no restriction, unlike an empty vector. Nothing is cached here, so a
        // later call can still pick up a list that loaded late.
        return std::nullopt;
    }
    const Version last("1.6");
    for (const auto& version : m_versionList->versions()) {
        // Keeps 1.6 itself: 1.5.2 and 1.6 are not greater than the limit and stay, 1.7.10 is
        // dropped.
        if (!(version->toComparableVersion() > last))
            s_availableVersions.push_back(version->toComparableVersion());
    }
    return s_availableVersions;
}

ResourceAPI::SearchArgs TexturePackResourceModel::createSearchArguments()
{
    auto args = ResourcePackResourceModel::createSearchArguments();
    args.versions = availableVersions();
    return args;
}

ResourceAPI::VersionSearchArgs TexturePackResourceModel::createVersionsArguments(const QModelIndex& index)
{
    auto args = ResourcePackResourceModel::createVersionsArguments(index);
    // Replaces the type chosen by the resource pack base, so the request asks for texture pack
    // versions.
    args.resourceType = ModPlatform::ResourceType::TexturePack;
    args.mcVersions = availableVersions();
    return args;
}

}  // namespace ResourceDownload
