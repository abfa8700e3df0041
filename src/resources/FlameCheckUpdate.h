#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <functional>

#include "modplatform/flame/FlameAPI.h"
#include "resources/CheckUpdateTask.h"

// The update check of resources whose metadata names CurseForge: the file list of each resource's project (one
// request each, all in one job), the newest suitable file of it, then the changelogs of the offered files, then
// the project pages of the resources whose newest file CurseForge does not let the launcher download. Digests are
// compared only when both name the same algorithm, file ids otherwise. Every resource it cannot settle is
// reported; the rows keep the order of the resources.
class FlameCheckUpdate final : public CheckUpdateTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlameCheckUpdate)
public:
    FlameCheckUpdate(const Net::Context& net,
                     const QList<Resource*>& resources,
                     const std::vector<Version>& gameVersions,
                     QList<ModPlatform::ModLoaderType> loaders,
                     ResourceFolderModel* resourceModel);

    bool canAbort() const override { return true; }

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    void getLatestVersionCallback(int index, const QByteArray& response);
    // Asks for an offered file's changelog in the job that still fetches the other files' lists.
    void requestChangelog(int index, const ModPlatform::IndexedVersion& file);
    void reportRequestFailures();
    void collectBlockedMods();
    void readBlockedProjects(const QByteArray& response, const QMap<QString, QList<Resource*>>& byProject);
    // Blocked resources not reported yet, reported without an address.
    void reportUnreachedBlocked();
    static QString blockedReason();
    void runJob(Task::Ptr job, std::function<void()> next);

    FlameAPI m_api;
    Task::Ptr m_currentJob;
    // Resources whose newest file has no download address, with that file's id.
    QMap<Resource*, QString> m_blockedFiles;
    // Offered rows by the resource's position, so they come out in the order of the resources.
    QMap<int, Update> m_offers;
    // Why a resource's request failed, until the job has ended.
    QMap<int, QString> m_requestFailures;
};
