#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>

#include "modplatform/flame/FlameAPI.h"
#include "net/NetRequest.h"
#include "resources/CheckUpdateTask.h"
#include "tasks/PoolWork.h"

class NetJob;

// The update check of resources whose metadata names CurseForge: the file list of each resource's project (one
// request each, all in one job), the newest suitable file of it, then the changelogs of the offered files, then
// the project pages of the resources whose newest file CurseForge does not let the launcher download. Digests are
// compared only when both name the same algorithm, file ids otherwise. Every resource it cannot settle is
// reported; the rows keep the order of the resources. The lists are read on the pool while the job fetches the
// next ones.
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
    // A file list as it came, with what reading it needs of its resource.
    struct FileList
    {
        int index;
        QByteArray body;
        QString name;
        QString slug;
        QVariant projectId;
        ModPlatform::ModLoaderTypes recordedLoaders;
    };
    // A file list read: false `readable` when the answer was no JSON.
    struct ReadFileList
    {
        int index;
        ModPlatform::IndexedPack::Ptr pack;
        bool readable = false;
        std::optional<ModPlatform::IndexedVersion> latest;
    };

    void addListRequests(NetJob& job, qsizetype count);
    void addNextListRequest();
    void queueFileList(int index, const QByteArray& response);
    // Hands the lists that came meanwhile to the pool in bulk, unless a reading is going.
    void readQueuedLists();
    static QList<ReadFileList> readFileLists(const QList<FileList>& lists,
                                             const QList<ModPlatform::ModLoaderType>& loaders,
                                             const std::stop_token& stop);
    void offerRead(QList<ReadFileList>& read);
    void offerLatest(ReadFileList& read);
    // Asks for an offered file's changelog in the job that still fetches the other files' lists, or keeps it
    // for a job of its own when that one has ended.
    void requestChangelog(int index, const ModPlatform::IndexedVersion& file);
    // Goes on once the lists' job has ended and every list is read.
    void afterListsRead();
    void reportRequestFailures();
    void collectBlockedMods();
    // A blocked resource's project and its page, read on the pool from the projects answer.
    struct BlockedProject
    {
        QString id;
        QString websiteUrl;
    };
    static QList<BlockedProject> readBlockedProjects(const QByteArray& response, bool single);
    // Reports each blocked resource of those projects with the address of its file on the project's page.
    void reportBlocked(const QList<BlockedProject>& projects, const QMap<QString, QList<Resource*>>& byProject);
    // Blocked resources not reported yet, reported without an address.
    void reportUnreachedBlocked();
    static QString blockedReason();
    void runJob(Task::Ptr job, std::function<void()> next);

    FlameAPI m_api;
    // Resources whose newest file has no download address, with that file's id.
    QMap<Resource*, QString> m_blockedFiles;
    // Offered rows by the resource's position, so they come out in the order of the resources.
    QMap<int, Update> m_offers;
    // Why a resource's request failed, until the job has ended.
    QMap<int, QString> m_requestFailures;
    // The file list addresses by resource position, and how many of them are in the job.
    QList<std::pair<int, QString>> m_listAddresses;
    qsizetype m_nextListAddress = 0;
    QList<FileList> m_unreadLists;
    bool m_listsFetched = false;
    bool m_listsSettled = false;
    // Changelogs of files offered after the lists' job had ended.
    QList<Net::NetRequest::Ptr> m_lateChangelogs;
    // The reading uses nothing above; a check that goes leaves it to end alone.
    PoolWork m_reading{this};
};
