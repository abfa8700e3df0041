#include "InstanceCreationTask.h"

#include <QDebug>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThreadPool>
#include <utility>

#include "filesystem/ConfinedPath.h"
#include "filesystem/FileOperations.h"
#include "instances/BaseInstance.h"
#include "instances/RemoveAfterCommit.h"
#include "platform/WorkPool.h"
#include "tasks/FunctionStep.h"
#include "tasks/PoolWork.h"
#include "tasks/SequentialTask.h"
#include "tasks/SerialPoolQueue.h"

namespace {
// Undoes what the record in `aside` names, left by a commit that could not undo all of its own moves, and removes
// the folder once all is back; false when the folder stays. Nothing moves before the commit.
bool putBackAsRecorded(const QString& aside)
{
    if (!QFileInfo::exists(aside))
        return true;
    bool readable = true;
    const OldFilesAside::Record all = OldFilesAside::readRecord(aside, &readable);
    // A record the commit could not open again stays as the commit left it, kept.
    if (!readable || all.final)
        return false;
    // The commit's own undo has failed once: what stands in the instance now is checked before it goes.
    const OldFilesAside::PutBack back =
        OldFilesAside::putBack(aside, all.moves, all.instance, OldFilesAside::Undo::Later);
    if (OldFilesAside::finishPutBack(aside, back) != OldFilesAside::PutBackEnd::Done)
        return false;
    // All is back: a folder left without its record goes at the next start.
    FS::deletePath(aside);
    return true;
}
}  // namespace

InstanceCreationTask::InstanceCreationTask(InstanceQuestions* questions) : m_questions(questions) {}

InstanceCreationTask::~InstanceCreationTask() = default;

QStringList InstanceCreationTask::oldFilesToTakeOut() const
{
    return m_overrideExisting ? m_filesToRemove : QStringList();
}

void InstanceCreationTask::scheduleToDelete(const QDir& base, const QString& path, bool checkDisabled)
{
    if (path.isEmpty())
        return;
    // The list of old files comes from a pack: it must never reach outside the instance or name it whole.
    const FS::ConfinedPath confined(base.absolutePath(), path);
    if (!confined.isValid()) {
        qWarning() << "Refusing to schedule" << path << "for removal:" << confined.reason();
        return;
    }
    const QString cleaned = confined.relativePath();
    if (cleaned.startsWith("saves/")) {
        if (m_deleteSavesChoice == DeleteSavesChoice::NotAsked)
            m_deleteSavesChoice = askIfShouldDeleteSaves(m_questions);
        if (m_deleteSavesChoice == DeleteSavesChoice::Keep)
            return;
    }
    qDebug() << "Scheduling" << cleaned << "for removal";
    m_filesToRemove.append(confined.path());
    if (!checkDisabled)
        return;
    if (cleaned.endsWith(".disabled"))
        m_filesToRemove.append(confined.path().chopped(9));
    else
        m_filesToRemove.append(confined.path() + ".disabled");
}

QString InstanceCreationTask::linkedGameFolderRefusal(const BaseInstance& instance)
{
    const QString root = instance.instanceRoot();
    const QString relative = QDir(root).relativeFilePath(instance.gameRoot());
    if (relative == ".")
        return {};
    QString folder = root;
    for (const QString& part : relative.split('/')) {
        folder += '/' + part;
        const QFileInfo info(folder);
        if (info.isSymLink())
            return tr("The game folder of the instance is a link (%1 leads to %2). An update in place would change "
                      "the folder it leads to; copy the instance, or put a folder in place of the link, and "
                      "update then.")
                .arg(folder, info.symLinkTarget());
    }
    return {};
}

bool InstanceCreationTask::stopIfAborted()
{
    if (!m_aborted)
        return false;
    if (isRunning())
        emitAborted();
    return true;
}

void InstanceCreationTask::executeTask()
{
    setAbortable(true);
    if (updateInstance()) {
        emitSucceeded();
        return;
    }
    if (stopIfAborted())
        return;
    // An update it refused ends the run: a new instance is not what was asked for.
    if (!m_errorMessage.isEmpty()) {
        finishCreation(nullptr);
        return;
    }
    startCreation();
}

void InstanceCreationTask::startCreation()
{
    finishCreation(createInstance());
}

void InstanceCreationTask::finishCreation(std::unique_ptr<BaseInstance> instance)
{
    m_createdInstance = std::move(instance);
    if (!m_createdInstance) {
        if (stopIfAborted())
            return;
        qWarning() << "Instance creation failed!";
        if (!m_errorMessage.isEmpty()) {
            qWarning() << "Reason:" << m_errorMessage;
            setFailureAnswered(m_errorAnswered);
            emitFailed(tr("Error while creating new instance:\n%1").arg(m_errorMessage));
        } else {
            emitFailed(tr("Error while creating new instance."));
        }
        return;
    }

    // An abort that came while the instance was being built must not cost the old instance its files.
    if (stopIfAborted())
        return;

    startGameFilesDownload();
}

void InstanceCreationTask::startGameFilesDownload()
{
    setAbortable(true);
    setAbortButtonText(tr("Cancel"));
    m_ownWorkEnded = true;
    qDebug() << "Downloading game files";
    beforeGameFiles();
    // The update's folder is claimed while the game files come: neither needs the other.
    if (m_overrideExisting)
        startClaim();
    startGameFiles(true);
}

void InstanceCreationTask::startGameFiles(bool reports)
{
    const QList<Task::Ptr> updateTasks = m_createdInstance->createUpdateTask();
    if (updateTasks.isEmpty()) {
        gameFilesFinished();
        return;
    }
    auto gameFiles = makeShared<SequentialTask>();
    if (Task::Ptr loadAndCheck = m_createdInstance->createLoadAndCheckTask())
        gameFiles->addTask(loadAndCheck);
    for (const Task::Ptr& task : updateTasks)
        gameFiles->addTask(task);
    connect(gameFiles.get(), &Task::finished, this, &InstanceCreationTask::gameFilesFinished);
    // Beside the task's own downloads, their progress is the one shown.
    m_gameFilesTask.set(gameFiles, reports ? Task::ChildSlot::Forward::Reports : Task::ChildSlot::Forward::Nothing);
    if (reports)
        setDetails(tr("Downloading game files"));
    gameFiles->start();
}

void InstanceCreationTask::startGameFilesBeside(std::unique_ptr<BaseInstance> instance)
{
    m_createdInstance = std::move(instance);
    qDebug() << "Downloading game files beside the task's own";
    beforeGameFiles();
    startGameFiles(false);
}

void InstanceCreationTask::awaitStagedFiles(FunctionStep& step)
{
    // The import may leave its start to the task, which may leave the files to its commit instead.
    if (m_stagedFilesSync)
        step.endAs(*m_stagedFilesSync);
    else
        step.succeed();
}

void InstanceCreationTask::startClaimBeside()
{
    if (m_overrideExisting && !m_claimStarted)
        startClaim();
}

void InstanceCreationTask::finishBeside()
{
    if (m_ownWorkEnded)
        return;
    m_ownWorkEnded = true;
    setAbortable(true);
    setAbortButtonText(tr("Cancel"));
    startClaimBeside();
    if (!m_gameFilesEnded)
        setDetails(tr("Downloading game files"));
    concludeOnceAllEnded();
}

void InstanceCreationTask::endBeside(std::function<void(const QString& kept)> then)
{
    if (m_ownWorkEnded)
        return;
    m_ownWorkEnded = true;
    m_endBeside = std::move(then);
    // Their end comes back through gameFilesFinished().
    if (!m_gameFilesEnded && m_gameFilesTask.get())
        m_gameFilesTask.abortAndAwaitEnd();
    else
        m_gameFilesEnded = true;
    concludeOnceAllEnded();
}

void InstanceCreationTask::gameFilesFinished()
{
    m_gameFilesEnded = true;
    concludeOnceAllEnded();
}

namespace {
struct Claimed
{
    OldFilesAside::Earlier earlier;
    std::shared_ptr<UpdateClaim> claim;
};
}  // namespace

void InstanceCreationTask::startClaim()
{
    qDebug() << "Claiming the update's folder";
    m_claimStarted = true;
    // On the instances' file system, outside the staging area that start-up clears: the commit keeps its record and
    // the files it replaces there, not away, so that a commit that fails, or a run that ends half-way, gets them back.
    const QString aside = asidePath();
    m_oldFilesAside = aside;
    m_claiming = true;
    // The update's folder lies in the kept folder of the instances folder, beside the records of earlier runs.
    const QString keptRoot = QFileInfo(aside).path();
    const QString instances = QFileInfo(keptRoot).path();
    const QString instance = m_overrideInstanceId.isEmpty() ? QString() : instances + '/' + m_overrideInstanceId;
    // On the pool: settling an earlier update moves its files back. The staging folder's removal waits for it,
    // even for that of a task that went.
    auto claim = [aside, keptRoot, instances, instance, held = SerialPoolQueue::ofFolder(stagingPath()).hold()](
                     std::stop_token, PoolReporter&) mutable {
        const auto moving = qScopeGuard([&held] { held.letGo(); });
        Claimed result;
        result.claim = std::make_shared<UpdateClaim>(aside);
        // Where nothing can be claimed, the commit could not record its moves either.
        if (!result.claim->isTaken())
            return result;
        // An earlier update whose record still names the instance is taken back first: laid over what it left,
        // this one would be taken back with it at the next start. The instance this one was planned on is gone
        // then, so it ends there.
        if (!instance.isEmpty())
            result.earlier = OldFilesAside::settleRecordsOf(keptRoot, instances, instance, aside);
        return result;
    };
    m_asideWork.start(std::move(claim), [this](const PoolOutcome<Claimed>& outcome) {
        m_claiming = false;
        m_claim = outcome.value.claim;
        const bool taken = m_claim && m_claim->isTaken();
        const OldFilesAside::Earlier& earlier = outcome.value.earlier;
        if (!taken && !m_oldFilesAside.isEmpty())
            m_claimRefusal = tr("Could not claim the folder %1 for the old version's files.").arg(m_oldFilesAside);
        else if (!earlier.kept.isEmpty())
            m_claimRefusal = tr("An earlier update of this instance could not be undone; its files are kept in %1. "
                                "Put them back, or start the launcher again, before you update the instance.")
                                 .arg(earlier.kept.join(", "));
        else if (!earlier.undone.isEmpty())
            m_claimRefusal =
                tr("An earlier update of this instance had not ended; it is undone now. Start the update again.");
        m_claimFailed =
            outcome.end != PoolEnd::Returned || !taken || !earlier.kept.isEmpty() || !earlier.undone.isEmpty();
        if (m_claimFailed && m_gameFilesTask.get() && m_gameFilesTask.get()->isRunning())
            m_gameFilesTask.abortAndAwaitEnd();
        if (m_claimFailed && !m_ownWorkEnded)
            claimRefused(claimFailure());
        concludeOnceAllEnded();
    });
}

QString InstanceCreationTask::claimFailure() const
{
    return m_claimRefusal.isEmpty() ? tr("Could not claim a folder for the old version's files.") : m_claimRefusal;
}

void InstanceCreationTask::concludeOnceAllEnded()
{
    if (!m_ownWorkEnded || !m_gameFilesEnded || m_concluding)
        return;
    if (m_claiming) {
        // Only the claim is left, and an earlier update's put-back does not stop half-way.
        setAbortable(false);
        setStatus(tr("Settling earlier updates of the instance..."));
        return;
    }
    if (m_endBeside) {
        m_concluding = true;
        putOldFilesBack(std::exchange(m_endBeside, {}));
        return;
    }
    const Task* gameFiles = m_gameFilesTask.get();
    QString failure;
    if (m_claimFailed)
        failure = claimFailure();
    else if (gameFiles && !gameFiles->wasSuccessful())
        failure = tr("Could not download game files: %1").arg(gameFiles->failReason());
    // Both ends lead here, and the one that comes second may be within the first.
    m_concluding = true;
    if (!m_aborted && failure.isEmpty()) {
        succeedWithSavedInstance();
        return;
    }
    // Only a commit takes the old files: a run that ends without one leaves them in place. A cancelled creation
    // leaves no instance: the staging folder goes with the abort.
    const bool answered = !m_claimFailed && gameFiles && gameFiles->failureAnswered();
    putOldFilesBack([this, failure, answered](const QString& kept) {
        setFailureAnswered(answered);
        if (kept.isEmpty() && m_aborted)
            emitAborted();
        else if (kept.isEmpty() || failure.isEmpty())
            emitFailed(kept.isEmpty() ? failure : kept);
        else
            emitFailed(failure + '\n' + kept);
    });
}

void InstanceCreationTask::succeedWithSavedInstance()
{
    // The commit moves the staging folder right after: a component save still waiting on its timer would be
    // lost with the old path.
    m_createdInstance->saveNow();
    emitSucceeded();
}

void InstanceCreationTask::afterCommit(bool committed, std::function<void(const QString& kept)> then)
{
    if (!committed) {
        putOldFilesBack(std::move(then));
        return;
    }
    // The commit has taken the old files with it.
    m_oldFilesAside.clear();
    m_claim.reset();
    // Nothing waits for it: the instance is whole already.
    RemoveAfterCommit::startRemoving(RemoveAfterCommit::committedFolder(stagingPath()), m_removeAfterCommit);
    then({});
}

void InstanceCreationTask::putOldFilesBack(std::function<void(const QString& kept)> then)
{
    const QString aside = std::exchange(m_oldFilesAside, {});
    if (aside.isEmpty()) {
        m_claim.reset();
        then({});
        return;
    }
    m_asideWork.start(
        // The claim goes with the work, even that of a task that went first.
        [aside, claim = m_claim, held = SerialPoolQueue::ofFolder(stagingPath()).hold()](std::stop_token,
                                                                                         PoolReporter&) mutable {
            const auto moving = qScopeGuard([&held] { held.letGo(); });
            return putBackAsRecorded(aside);
        },
        [this, aside, then = std::move(then)](const PoolOutcome<bool>& outcome) {
            // The update is undone, or its record is left to the next start.
            m_claim.reset();
            // Kept with their record, the files come back at the next start.
            if (outcome.end == PoolEnd::Returned && outcome.value)
                then({});
            else
                then(tr("The old version's files that could not be put back are kept in %1.").arg(aside));
        });
}

bool InstanceCreationTask::abort()
{
    if (!canAbort())
        return false;
    m_aborted = true;
    if (const std::optional<bool> stopped = m_gameFilesTask.abortAndAwaitEnd())
        return *stopped;
    return Task::abort();
}
