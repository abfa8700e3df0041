#pragma once

#include <QDir>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>

#include "modplatform/ModIndex.h"
#include "modplatform/Platform.h"
#include "tasks/ChildSlot.h"
#include "tasks/PoolWork.h"
#include "tasks/SerialPoolQueue.h"
#include "tasks/Task.h"

class PackwizWriteTask;
class Resource;
class ResourceAPI;
namespace Net {
class Context;
}  // namespace Net

// Gives local resource files their packwiz metadata by looking each file up by a hash of its contents on one
// platform: the version a hash belongs to, then that version's project, then the metadata file in the index
// folder. Every resource pending when the look-up starts hears exactly one of metadataReady or metadataFailed,
// and the task ends once: aborted when asked, succeeded otherwise. A request that fails, or an answer that does
// not read, fails the resources it was about and is told by lookupFailed, so the others and the caller's other
// look-ups still run. A file that cannot be hashed, or that went or changed since it was hashed, fails alone
// and gets no record. After an abort no listener hears of a resource again.
class EnsureMetadataTask final : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EnsureMetadataTask)
public:
    enum class RemoveFromList { Remove, Keep };

    // At most this many project ids per request whose ids go into the address.
    static constexpr int projectBatchSize = ModPlatform::addressProjectBatch;
    using PlatformPtr = std::shared_ptr<const ModPlatform::Platform>;

    // The network context (not owned) must outlive the task. The forms with a hashing task leave it to the
    // caller, who runs it to the end before starting the look-up; that task fails only when aborted.
    EnsureMetadataTask(const Net::Context& net, Resource* resource, QDir indexFolder, PlatformPtr platform);
    EnsureMetadataTask(const Net::Context& net,
                       const QList<Resource*>& resources,
                       QDir indexFolder,
                       PlatformPtr platform,
                       int concurrency);
    // Keys in the platform's form (Modrinth: SHA-512 hex digests); a key not in that form fails its resource.
    EnsureMetadataTask(const Net::Context& net,
                       const QHash<QString, Resource*>& resources,
                       QDir indexFolder,
                       PlatformPtr platform);
    ~EnsureMetadataTask() override;

    Task::Ptr hashingTask() const { return m_hashing; }
    // The resource folder's queue of disk changes: the records are written and removed in line with the
    // folder's own removals and restores. Without one the task keeps a queue of its own.
    void setDiskChanges(SerialPoolQueue diskChanges) { m_diskChanges = std::move(diskChanges); }

    // Abortable whenever it runs: an abort stops the request in flight.
    bool canAbort() const override { return true; }

public Q_SLOTS:
    bool abort() override;

Q_SIGNALS:
    void metadataReady(Resource* resource);
    void metadataFailed(Resource* resource);
    // Why these resources failed together: a request, an answer or a write, not the files. Emitted after each
    // of them heard metadataFailed.
    void lookupFailed(QString reason, QList<Resource*> resources);

protected:
    void executeTask() override;

private:
    EnsureMetadataTask(const Net::Context& net, QDir indexFolder, PlatformPtr platform);
    // Without a platform every resource fails when the look-up starts; true then.
    bool refuseWithoutPlatform(const QList<Resource*>& resources);
    static bool isHashable(const Resource* resource);
    QString getExistingHash(Resource* resource) const;
    void emitReady(Resource* resource, QString key = {}, RemoveFromList remove = RemoveFromList::Remove);
    void emitFail(Resource* resource, QString key = {}, RemoveFromList remove = RemoveFromList::Remove);
    // Takes the resource out of the pending hashes; false when nothing more may be said about it (null, or the
    // task was aborted).
    bool settle(Resource* resource, QString key, RemoveFromList remove);

    void precheck();
    // Reads the version answer on the pool, then asks for the projects.
    void versionsStage();
    void projectStage();
    void finishLeftovers();
    // Every pending resource fails, the reason is told, and the task ends.
    void failAll(const QString& reason);
    // The resources still pending under these hashes fail, and the reason is told.
    void failRequest(const QStringList& hashes, const QString& reason);
    // Whether a failed step fails every pending resource, or its parts failed their own already.
    enum class StepFailure { FailsAll, FailsItsOwn };
    void runStep(Task::Ptr step, void (EnsureMetadataTask::*next)(), StepFailure onFailure = StepFailure::FailsAll);

    Task::Ptr versionsTask();
    Task::Ptr projectsTask();
    // Reads the next projects answer on the pool, then queues its records here; one answer at a time.
    void readNextProjects();
    void applyProjects(const QList<ModPlatform::LookedUpProject>& projects,
                       const QMap<QString, QString>& hashOfProject);

    // Queues the metadata of one of the copies (files of equal bytes) pending under the hash, for the writer to
    // give to the first that has not changed; each project is written once per run.
    void updateMetadata(const ModPlatform::IndexedPack& pack,
                        const ModPlatform::IndexedVersion& version,
                        const QList<Resource*>& copies,
                        const QString& hash);
    // Hands the queued metadata not handed yet to a writer, which writes and reads it back, unless one is running:
    // its end hands over what came meanwhile.
    void handOverWrites();
    void stopWriters();
    void projectsAnswered();
    // Once every project answer is in and every writer done: settles each resource, then what is left.
    void finishWritesWhenDone();
    // A record whose file went or changed during its write is removed again, and its resource fails.
    void applyWrites();

    struct PendingWrite
    {
        // The platform's id followed by the project id.
        QString key;
        ModPlatform::IndexedPack pack;
        ModPlatform::IndexedVersion version;
        QList<Resource*> copies;
        // The key the copies are pending under.
        QString hash;
    };
    // A projects answer waiting for the pool, in the order the answers came.
    struct ProjectsReply
    {
        QByteArray body;
        bool single = false;
        QMap<QString, QString> hashOfProject;
        // Those the answer's resources are pending under.
        QStringList hashes;
    };
    // One writer and the writes it was handed, in the order of its records.
    struct WriterSlot
    {
        shared_qobject_ptr<PackwizWriteTask> writer;
        QList<PendingWrite> writes;
    };

    const Net::Context& m_net;
    // Null for a provider byte no platform is built in under: every resource fails.
    const PlatformPtr m_platform;
    std::shared_ptr<const ResourceAPI> m_client;
    // Every resource still waiting, under its hash; files with equal bytes share one key.
    QMap<QString, QList<Resource*>> m_pendingByHash;
    // Resources that are not valid, and map-form keys not in the provider's form; they fail when the look-up starts.
    QList<Resource*> m_refused;
    QDir m_indexFolder;
    SerialPoolQueue m_diskChanges;
    QMap<QString, ModPlatform::IndexedVersion> m_foundVersions;
    Task::Ptr m_hashing;
    Task::ChildSlot m_currentStep{this};
    QList<PendingWrite> m_pendingWrites;
    // Where each key's write stands in m_pendingWrites.
    QHash<QString, qsizetype> m_pendingWriteOf;
    // How many of m_pendingWrites went to writers.
    qsizetype m_handedWrites = 0;
    // The version answer, until the pool reads it.
    QByteArray m_versionReply;
    bool m_aborted = false;
    // The writers of the queued metadata, the last of them still running while m_writing.
    QList<WriterSlot> m_writers;
    bool m_writing = false;
    QList<ProjectsReply> m_projectReplies;
    // The projects step ended; its answers may still be read.
    bool m_projectsStepEnded = false;
    bool m_projectsAnswered = false;
    // The reading uses nothing above; a task that goes leaves it to end alone.
    PoolWork m_reading{this};
};
