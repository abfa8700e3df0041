#include "ResourceDownloadTask.h"

#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <memory>

#include "filesystem/ConfinedPath.h"
#include "filesystem/FileOperations.h"
#include "gamefiles/GameFilesOwner.h"
#include "instances/BaseInstance.h"
#include "net/ApiDownload.h"
#include "net/ChecksumValidator.h"
#include "net/FailureText.h"
#include "net/NetContext.h"
#include "net/WebAddress.h"
#include "resources/LocalResourceUpdateTask.h"
#include "resources/ResourceFolderModel.h"
#include "resources/ShaderPackFolderModel.h"
#include "tasks/FunctionStep.h"
#include "versionmodel/PackProfile.h"

namespace {
// Why the platform's file is downloaded, for the hosts that are told; empty without a game instance.
Net::DownloadPurpose purposeOf(const ResourceFolderModel* model, const QString& reason)
{
    const auto* game = model ? dynamic_cast<const GameFilesOwner*>(model->instance()) : nullptr;
    const PackProfile* profile = game ? game->getPackProfile() : nullptr;
    if (!profile)
        return {};
    const QList<ModPlatform::ModLoaderType> loaders = profile->getModLoadersList();
    return {reason, profile->getComponentVersion("net.minecraft"),
            loaders.isEmpty() ? QString() : ModPlatform::getModLoaderAsString(loaders.first())};
}

std::optional<QCryptographicHash::Algorithm> checkableAlgorithm(const QString& name)
{
    static const QHash<QString, QCryptographicHash::Algorithm> s_algorithms{
        {"md4", QCryptographicHash::Md4},       {"md5", QCryptographicHash::Md5},
        {"sha1", QCryptographicHash::Sha1},     {"sha256", QCryptographicHash::Sha256},
        {"sha512", QCryptographicHash::Sha512},
    };
    const auto found = s_algorithms.constFind(name);
    return found == s_algorithms.cend() ? std::nullopt : std::optional(*found);
}
}  // namespace

ResourceDownloadTask::ResourceDownloadTask(const Net::Context& net,
                                           ModPlatform::IndexedPack::Ptr pack,
                                           ModPlatform::IndexedVersion version,
                                           ResourceFolderModel* folderModel,
                                           bool withMetadata,
                                           QString reason)
    : m_pack(std::move(pack)), m_version(std::move(version)), m_folderModel(folderModel)
{
    if (!folderModel || !m_pack) {
        m_refusal = tr("There is no resource folder to download %1 into.").arg(m_version.fileName);
        return;
    }
    const QUrl url(m_version.downloadUrl);
    const FS::ConfinedPath target(folderModel->dir().absolutePath(), m_version.fileName, FS::ConfinedPath::OneName);
    if (!target.isValid()) {
        m_refusal = tr("Refusing to download a file named \"%1\": %2").arg(m_version.fileName, target.reason());
        return;
    }
    if (!Net::isWebAddress(url)) {
        m_refusal = tr("Refusing to download %1 from an address that is not http(s): %2")
                        .arg(m_version.fileName, m_version.downloadUrl);
        return;
    }
    m_targetPath = target.path();
    // The record's writes and their undoing go on the folder's queue, so an undo always follows the write.
    m_diskChanges = folderModel->diskChanges();
    m_indexDir = folderModel->indexDir();
    // Downloaded beside the target under a name the folder does not list; it takes the target's place only once
    // its metadata is written, so a failure leaves the old file under its own record.
    m_stagingPath = QFileInfo(m_targetPath).dir().filePath(QStringLiteral(".%1.download").arg(m_version.fileName));

    m_downloadJob = makeShared<NetJob>(tr("Resource download"), net);
    m_downloadJob->setStatus(tr("Downloading resource:\n%1").arg(m_version.downloadUrl));
    auto download = Net::ApiDownload::makeFile(url, m_stagingPath, Net::NetRequest::Option::NoOptions,
                                               purposeOf(folderModel, reason));
    const std::optional<QCryptographicHash::Algorithm> algorithm = checkableAlgorithm(m_version.hashAlgorithm);
    if (algorithm && !m_version.hash.isEmpty())
        download->addValidator(new Net::ChecksumValidator(*algorithm, m_version.hash));
    else
        qWarning() << "Downloading" << m_version.fileName << "without a digest to check it against";
    m_downloadJob->addNetAction(download);
    connect(m_downloadJob.get(), &Task::succeeded, this, &ResourceDownloadTask::downloadSucceeded);
    connect(m_downloadJob.get(), &Task::progress, this, &Task::setProgress);
    connect(m_downloadJob.get(), &Task::stepProgress, this, &ResourceDownloadTask::propagateStepProgress);
    connect(m_downloadJob.get(), &Task::failed, this, &ResourceDownloadTask::downloadFailed);
    addTask(m_downloadJob);

    if (withMetadata) {
        m_metadataTask = makeShared<LocalResourceUpdateTask>(m_indexDir, *m_pack, m_version,
                                                             folderModel->platformsCopy(), m_diskChanges);
        connect(m_metadataTask.get(), &LocalResourceUpdateTask::hasOldResource, this,
                &ResourceDownloadTask::hasOldResource);
        addTask(m_metadataTask);
    }
    addTask(placeStep());
}

Task::Ptr ResourceDownloadTask::placeStep()
{
    return makeShared<FunctionStep>([this](FunctionStep& step) {
        // On the folder's queue: behind the record's write, ahead of the replaced file's removal. The replaced
        // file is looked at there, right before the new one would take its place.
        QPointer<FunctionStep> guard(&step);
        auto replacedChanged = std::make_shared<bool>(false);
        m_diskChanges.run(
            this,
            [staging = m_stagingPath, target = m_targetPath,
             replaced = m_candidate ? m_candidate->fileFacts() : FileFacts(), replacedChanged] {
                if (replaced.changedOnDisk()) {
                    *replacedChanged = true;
                    return false;
                }
                return FS::move(staging, target);
            },
            [this, guard, replacedChanged](bool moved) {
                if (!guard)
                    return;
                if (*replacedChanged) {
                    failPlacement(*guard, tr("%1 changed on disk during the update and was left as it is.")
                                              .arg(m_candidate->fileinfo().fileName()));
                    return;
                }
                if (!moved) {
                    failPlacement(*guard, tr("Could not put %1 in place.").arg(m_version.fileName));
                    return;
                }
                m_placed = true;
                removeReplaced();
                guard->succeed();
            });
    });
}

void ResourceDownloadTask::failPlacement(FunctionStep& step, const QString& refusal)
{
    removeStaged();
    // The new record would describe a file that is not there: the kept one goes back before the task fails.
    QPointer<FunctionStep> guard(&step);
    m_diskChanges.run(
        this,
        [index = m_indexDir, kept = m_metadataTask ? m_metadataTask->keptRecord() : std::nullopt, slug = m_pack->slug] {
            return !kept || Packwiz::V1::restoreRecord(index, *kept, slug);
        },
        [guard, refusal](bool restored) {
            if (!restored)
                qWarning() << "Could not put the metadata back after:" << refusal;
            if (guard)
                guard->fail(refusal);
        });
}

void ResourceDownloadTask::emitFailed(QString reason)
{
    removeStaged();
    SequentialTask::emitFailed(std::move(reason));
}

void ResourceDownloadTask::subTaskFailed(Task::Ptr task, const QString& msg)
{
    if (!qobject_cast<NetJob*>(task.get()) || task->wasAborted()) {
        SequentialTask::subTaskFailed(std::move(task), msg);
        return;
    }
    SequentialTask::subTaskFailed(std::move(task),
                                  Net::doingFailed(tr("Could not download %1").arg(m_pack->name), msg));
}

void ResourceDownloadTask::emitAborted()
{
    removeStaged();
    // Stopped between the new record and the new file: the kept record goes back, behind a write of the new one
    // that may still be under way.
    if (m_metadataTask && m_metadataTask->keptRecord() && !m_placed) {
        m_diskChanges.run(nullptr, [index = m_indexDir, kept = *m_metadataTask->keptRecord(), slug = m_pack->slug] {
            if (Packwiz::V1::restoreRecord(index, kept, slug))
                return true;
            qWarning() << "Could not put the metadata of" << slug << "back";
            return false;
        });
    }
    SequentialTask::emitAborted();
}

void ResourceDownloadTask::executeTask()
{
    if (!m_refusal.isEmpty()) {
        emitFailed(m_refusal);
        return;
    }
    SequentialTask::executeTask();
}

void ResourceDownloadTask::replacedGone(bool removed)
{
    if (!std::exchange(m_removingReplaced, false))
        return;
    // Both versions in the folder make the game fail to start: that is no finished update.
    if (!removed)
        m_replacedLeft = tr("%1 is in place, but the version it replaces, %2, could not be removed. Remove it by "
                            "hand before starting the game.")
                             .arg(m_version.fileName, m_replaced.second);
    if (std::exchange(m_succeedAfterRemoval, false))
        emitSucceeded();
}

void ResourceDownloadTask::emitSucceeded()
{
    if (m_removingReplaced) {
        m_succeedAfterRemoval = true;
        return;
    }
    if (!m_replacedLeft.isEmpty()) {
        emitFailed(m_replacedLeft);
        return;
    }
    SequentialTask::emitSucceeded();
}

void ResourceDownloadTask::hasOldResource(const QString& name, const QString& fileName)
{
    m_replaced = {name, fileName};
}

void ResourceDownloadTask::downloadSucceeded()
{
    m_downloadJob.reset();
}

void ResourceDownloadTask::downloadFailed(const QString&)
{
    m_downloadJob.reset();
    removeStaged();
}

void ResourceDownloadTask::removeStaged()
{
    if (m_stagingPath.isEmpty())
        return;
    // Behind the placing step that may still be moving it.
    m_diskChanges.run(nullptr, [staging = m_stagingPath] {
        if (FS::deletePath(staging))
            return true;
        qWarning() << "Could not remove" << staging;
        return false;
    });
}

void ResourceDownloadTask::removeReplaced()
{
    const auto& [name, oldFileName] = m_replaced;
    if (name.isEmpty() || oldFileName == m_version.fileName || !m_folderModel)
        return;
    // Queued ahead of the removal, whose end the task's success waits for.
    if (qobject_cast<ShaderPackFolderModel*>(m_folderModel.data()))
        moveShaderConfig(oldFileName);
    m_removingReplaced =
        m_folderModel->uninstallResource(oldFileName, true, this, [this](bool removed) { replacedGone(removed); });
    // A model that goes first never tells; its removal still runs.
    if (m_removingReplaced)
        connect(m_folderModel.data(), &QObject::destroyed, this, [this] { replacedGone(true); });
}

void ResourceDownloadTask::moveShaderConfig(const QString& oldFileName)
{
    // A shader pack's settings sit beside it, named after its file; they follow the pack unless the new
    // version has settings of its own already.
    const QString oldName = oldFileName + ".txt";
    const QString newName = m_version.fileName + ".txt";
    const QString folder = m_folderModel->dir().absolutePath();
    const FS::ConfinedPath oldConfig(folder, oldName, FS::ConfinedPath::OneName);
    const FS::ConfinedPath newConfig(folder, newName, FS::ConfinedPath::OneName);
    if (!oldConfig.isValid() || !newConfig.isValid())
        return;
    m_diskChanges.run(
        this,
        [from = oldConfig.path(), to = newConfig.path()] {
            return !QFileInfo::exists(from) || QFileInfo::exists(to) || FS::move(from, to);
        },
        [this, oldName, newName](bool moved) {
            if (!moved)
                logWarning(tr("Failed to rename shader config from '%1' to '%2'").arg(oldName, newName));
        });
}
