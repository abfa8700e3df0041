/*
 * Builds the rows first, in one pass over the found dependencies, then fetches changelogs as jobs
 * of one group and ends with that group. The jobs write back into m_rows by index, so the list
 * must keep its order and length until the group has finished, and takeRows belongs after that. A
 * failed changelog does not fail the task.
 */
#include "DependencyUpdates.h"

#include "modplatform/ResourceAPI.h"
#include "tasks/ConcurrentTask.h"

DependencyUpdates::DependencyUpdates(const Net::Context& net,
                                     ResourceFolderModel* resourceModel,
                                     QList<std::shared_ptr<GetModDependenciesTask::PackDependency>> found,
                                     QHash<QString, GetModDependenciesTask::PackDependencyExtraInfo> extraInfo,
                                     ModPlatform::PlatformRegistry platforms)
    : m_net(net), m_resourceModel(resourceModel), m_found(std::move(found)), m_extraInfo(std::move(extraInfo))
{
    for (const auto& platform : platforms.all())
        m_clients.insert(platform->provider(), platform->createClient(net));
}

void DependencyUpdates::executeTask()
{
    m_rows.clear();
    auto changelogs = makeShared<ConcurrentTask>("Get dependency changelogs");
    for (const auto& dependency : std::as_const(m_found)) {
        // A dependency without a pack has no name or provider to show, so it gets no row.
        if (!dependency || !dependency->pack)
            continue;
        const ModPlatform::IndexedVersion& version = dependency->version;
        const auto extra = m_extraInfo.value(version.projectId.toString());
        auto download = makeShared<ResourceDownloadTask>(m_net, dependency->pack, version, m_resourceModel, true,
                                                         QStringLiteral("dependency"));
        m_rows.append(
            {{dependency->pack->name, version.hash, tr("Not installed"), version.displayName, version.releaseType,
              version.changelog, dependency->pack->provider, download, !extra.maybeInstalled},
             extra.requiredBy});
        const std::shared_ptr<const ResourceAPI> client = m_clients.value(dependency->pack->provider);
        if (!client)
            continue;
        // The callbacks keep an index, not a reference, because later appends can move the rows in
        // memory.
        const qsizetype row = m_rows.size() - 1;
        ResourceAPI::Callback<QString> callbacks;
        callbacks.onSucceed = [this, row](QString& changelog) { m_rows[row].update.changelog = changelog; };
        callbacks.onFail = [this, row](const QString&, int) { m_rows[row].update.changelog.clear(); };
        if (Task::Ptr job = client->getVersionChangelog(version, std::move(callbacks)))
            changelogs->addTask(job);
    }
    m_changelogs.set(changelogs, Task::ChildSlot::Forward::Nothing);
    connect(changelogs.get(), &Task::progress, this, &Task::setProgress);
    // A changelog that cannot be had leaves its row as it is.
    connect(changelogs.get(), &Task::finished, this, [this] {
        // abort() ends this task itself, so a group that finishes afterwards must not report
        // success on top of it.
        if (isRunning())
            emitSucceeded();
    });
    changelogs->start();
}

bool DependencyUpdates::abort()
{
    if (!isRunning())
        return true;
    m_changelogs.abort();
    emitAborted();
    return true;
}
