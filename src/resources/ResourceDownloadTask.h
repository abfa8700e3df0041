#pragma once

#include <QDir>
#include <QPointer>
#include <QString>
#include <utility>

#include "modplatform/ModIndex.h"
#include "net/NetJob.h"
#include "resources/Resource.h"
#include "tasks/SequentialTask.h"
#include "tasks/SerialPoolQueue.h"

class FunctionStep;
class LocalResourceUpdateTask;
namespace Net {
class Context;
}  // namespace Net
class ResourceFolderModel;

// Installs one platform version of a project into a resource folder: downloads and verifies the file beside
// the target, then (when asked) keeps the project's record and writes the new one, then puts the file in place
// and removes the file the new one replaces. A file name that is not one plain name, or an address that is not
// http(s), fails the task before any request. A failed download, metadata write or placement, or an abort,
// leaves the old file and its record as they were and no downloaded file behind.
class ResourceDownloadTask final : public SequentialTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResourceDownloadTask)
public:
    // The network context (not owned) must outlive the task.
    ResourceDownloadTask(const Net::Context& net,
                         ModPlatform::IndexedPack::Ptr pack,
                         ModPlatform::IndexedVersion version,
                         ResourceFolderModel* folderModel,
                         bool withMetadata = true,
                         QString reason = QString());

    const ModPlatform::IndexedPack::Ptr& getPack() const { return m_pack; }
    const ModPlatform::IndexedVersion& getVersion() const { return m_version; }
    // The installed resource this download replaces, as the player saw it: when its file has changed by the time
    // the new file would take its place, nothing is replaced and the task fails.
    void setReplaced(Resource::Ptr candidate) { m_candidate = std::move(candidate); }

public Q_SLOTS:
    void hasOldResource(const QString& name, const QString& fileName);

protected:
    void executeTask() override;
    // Waits for the replaced file to be gone.
    void emitSucceeded() override;
    void emitFailed(QString reason = "") override;
    void emitAborted() override;
    // A failed download names the project the player asked for.
    void subTaskFailed(Task::Ptr task, const QString& msg) override;

private:
    void downloadSucceeded();
    void downloadFailed(const QString& reason);
    void removeStaged();
    // Renames the downloaded file over the target on the folder's queue, after the new record when there is one:
    // the record the metadata step found before it wrote goes back when the new file does not take its place.
    Task::Ptr placeStep();
    // Removes the download and puts the kept record back, then fails the step.
    void failPlacement(FunctionStep& step, const QString& refusal);
    void removeReplaced();
    void replacedGone(bool removed);
    void moveShaderConfig(const QString& oldFileName);

    ModPlatform::IndexedPack::Ptr m_pack;
    ModPlatform::IndexedVersion m_version;
    QPointer<ResourceFolderModel> m_folderModel;
    NetJob::Ptr m_downloadJob;
    shared_qobject_ptr<LocalResourceUpdateTask> m_metadataTask;
    // Name and file name of the resource the new file replaces; empty until the metadata step reports one.
    std::pair<QString, QString> m_replaced;
    QString m_targetPath;
    QString m_stagingPath;
    // Why the task cannot run at all; it then fails when started, before any request.
    QString m_refusal;
    // The replaced file is being removed on the pool; the success waits for it.
    bool m_removingReplaced = false;
    bool m_succeedAfterRemoval = false;
    // Why the task fails though the new file is in place: the one it replaces is still there.
    QString m_replacedLeft;
    Resource::Ptr m_candidate;
    bool m_placed = false;
    // The resource folder's queue of disk changes and its index folder, kept for an undo after the folder went.
    SerialPoolQueue m_diskChanges;
    QDir m_indexDir;
};
