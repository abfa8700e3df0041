#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "modpacks/legacyftb/LegacyFTBModpack.h"
#include "net/NetJob.h"

namespace Net {
class Context;
}  // namespace Net

namespace LegacyFTB {

// Downloads and reads the legacy FTB pack lists: the public and third party lists together, and the private
// list of each pack code on its own. Jobs still running when it goes are aborted without reporting.
class PackFetchTask final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PackFetchTask)
public:
    // `network` (not owned) outlives the object.
    explicit PackFetchTask(const Net::Context& network);
    ~PackFetchTask() override;

    // Ends in exactly one of finished, failed or aborted.
    void fetch();
    // Per code: privateFileDownloadFinished for each pack of its list, privateFileDownloadFailed, or aborted.
    // A code that is not one plain name is never sent.
    void fetchPrivate(const QStringList& codes);

    // Appends the packs of one XML list; false, appending nothing, when the data is not well-formed.
    static bool parseAndAddPacks(const QByteArray& data, PackType type, ModpackList& list);

Q_SIGNALS:
    void finished(LegacyFTB::ModpackList publicPacks, LegacyFTB::ModpackList thirdPartyPacks);
    // `answered`: the player has seen the failure already, asked whether to try again (Task::failureAnswered).
    void failed(QString reason, bool answered);
    void aborted();
    void privateFileDownloadFinished(LegacyFTB::Modpack modpack);
    void privateFileDownloadFailed(QString reason, QString packCode);

private Q_SLOTS:
    void fileDownloadFinished(QByteArray* publicResponse, QByteArray* thirdPartyResponse);
    void fileDownloadFailed(QString reason);
    void fileDownloadAborted();

private:
    void forgetPrivateJob(NetJob* job);

    const Net::Context& m_network;
    NetJob::Ptr m_listJob;
    QList<NetJob::Ptr> m_privateJobs;
    ModpackList m_publicPacks;
    ModpackList m_thirdPartyPacks;
};

}  // namespace LegacyFTB
