#pragma once

#include <QDir>
#include <QStringList>
#include <memory>

#include "instances/InstanceQuestions.h"
#include "instances/InstanceTask.h"
#include "instances/OldFilesAside.h"
#include "instances/UpdateClaim.h"
#include "tasks/ChildSlot.h"
#include "tasks/PoolWork.h"

class BaseInstance;
class FunctionStep;

// Base of the tasks that create a pack instance or update one in place: the subclass may finish the job in
// updateInstance(), else it builds the instance in createInstance(); the game files are then downloaded. An
// update claims its folder beside the instance and settles what an earlier update left; the files of the old pack
// version stay in place until the commit takes them out with its own moves, and come back when it fails.
class InstanceCreationTask : public InstanceTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstanceCreationTask)
public:
    // `questions` (not owned, may be null: nobody is asked and saves stay) must outlive the task.
    explicit InstanceCreationTask(InstanceQuestions* questions = nullptr);
    ~InstanceCreationTask() override;

    // Queues a file of the old pack version, given relative to `base`, for removal. Paths that are absolute
    // or lead out of `base` are refused. The first save file met asks once whether saves may go. The commit
    // takes out only what it reaches from the instance's folder without a link on the way.
    void scheduleToDelete(const QDir& base, const QString& path, bool checkDisabled = false);
    // Why the instance cannot be updated in place: its game folder, or a folder on the way to it, is a link;
    // empty when it can.
    static QString linkedGameFolderRefusal(const BaseInstance& instance);

    QStringList filesToRemove() const { return m_filesToRemove; }
    QStringList oldFilesToTakeOut() const override;
    BaseInstance* createdInstance() const { return m_createdInstance.get(); }

    void afterCommit(bool committed, std::function<void(const QString& kept)> then) override;

    // The files the task starts from, still on their way to disk (an import's extracted files): the task moves
    // none of them before `sync` has ended, and fails as it fails, unless it leaves them to its commit. A sync
    // not started yet is started by the first wait for it. Before the task's first look at the staging folder.
    void setStagedFilesSync(Task::Ptr sync) { m_stagedFilesSync = std::move(sync); }
    // True once the task left those files to its commit, which puts them on disk beside its record: their own
    // sync need not be waited for.
    bool leftStagedFilesToCommit() const { return m_stagedFilesLeftToCommit; }

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

    // True when it has done the whole job itself. To update in place it calls setOverride and
    // scheduleToDelete and returns false.
    virtual bool updateInstance() { return false; }
    // Builds the instance in the staging folder; null with setError() on failure.
    virtual std::unique_ptr<BaseInstance> createInstance() { return nullptr; }
    // Builds the instance and hands it to finishCreation, at once from createInstance() unless a subclass
    // waits for downloads first.
    virtual void startCreation();
    // Goes on with the built instance: null fails (or ends an aborted run), else an update claims its folder and
    // the game files come.
    void finishCreation(std::unique_ptr<BaseInstance> instance);
    // Called on this thread right before the game files come: work the created instance needs before they load.
    virtual void beforeGameFiles() {}

    // For a task whose own files still come once its instance is set up: the game files come now, beside them.
    // The task then ends its own work with finishBeside() or endBeside(), never with finishCreation().
    void startGameFilesBeside(std::unique_ptr<BaseInstance> instance);
    // For an update whose own files are on their way: its folder is claimed now, beside the downloads, instead of
    // after them. At most once; finishBeside() starts it otherwise.
    void startClaimBeside();
    // The claim started beside the task's own downloads failed with `reason`: they are of no use then, and the
    // task ends them with endBeside().
    virtual void claimRefused(const QString& reason) { Q_UNUSED(reason); }
    // The task's own files are all in place: the run ends once the game files and the claim have.
    void finishBeside();
    // The task's own work failed or was stopped: the game files stop and, once they and the claim have ended,
    // the claim is let go; `then` hears what could not come back, in words, or nothing. The task ends in `then`.
    void endBeside(std::function<void(const QString& kept)> then);

    // `answered`: the error is a failure the player has seen already (Task::failureAnswered).
    void setError(const QString& message, bool answered = false)
    {
        m_errorMessage = message;
        m_errorAnswered = answered;
    }
    // Ends `step` once the staged files are on disk, at once when none were on their way. Before the first move
    // of a staged file.
    void awaitStagedFiles(FunctionStep& step);
    // For an update, instead: the task notes where the staged files lie once it moved them
    // (noteUnsyncedStagedFiles), and the commit puts them on disk beside its record.
    void leaveStagedFilesToCommit() { m_stagedFilesLeftToCommit = m_stagedFilesSync != nullptr; }
    // A file outside the staging folder that goes once the instance is committed, and stays otherwise.
    void removeAfterCommit(const QString& path) { m_removeAfterCommit.append(path); }

    InstanceQuestions* m_questions;
    bool m_aborted = false;
    QStringList m_filesToRemove;
    DeleteSavesChoice m_deleteSavesChoice = DeleteSavesChoice::NotAsked;
    QString m_errorMessage;
    bool m_errorAnswered = false;
    std::unique_ptr<BaseInstance> m_createdInstance;
    // Its end ends the run, an aborted one too.
    Task::ChildSlot m_gameFilesTask{this};

private:
    // Ends the run as aborted unless the abort has ended it already; true when an abort was requested.
    bool stopIfAborted();
    void startGameFilesDownload();
    // The game files of the created instance, once beforeGameFiles() came; `reports` forwards their status and
    // progress.
    void startGameFiles(bool reports);
    void gameFilesFinished();
    // Claims the update's folder and settles the records an earlier update of the instance left.
    void startClaim();
    // Ends the run once the game files and the claim have ended.
    void concludeOnceAllEnded();
    QString claimFailure() const;
    void succeedWithSavedInstance();
    // Undoes what a failed commit left recorded, and lets the claim go; `then` hears what could not come back, in
    // words, or nothing.
    void putOldFilesBack(std::function<void(const QString& kept)> then);

    QStringList m_removeAfterCommit;
    Task::Ptr m_stagedFilesSync;
    bool m_stagedFilesLeftToCommit = false;
    // The update's folder, where the commit keeps its record and sets aside the files it replaces; they are removed
    // after it, or put back when it fails.
    QString m_oldFilesAside;
    // Held from before the first record of the update until it is final or undone.
    std::shared_ptr<UpdateClaim> m_claim;
    // Why the update cannot go on: its folder could not be claimed, or an earlier update's record stood in the way.
    QString m_claimRefusal;
    bool m_gameFilesEnded = false;
    // The task's own work has ended: finishCreation(), finishBeside() or endBeside() came.
    bool m_ownWorkEnded = false;
    bool m_claimStarted = false;
    // Set by endBeside(): the run ends there once the game files and the claim have ended.
    std::function<void(const QString& kept)> m_endBeside;
    bool m_claiming = false;
    bool m_claimFailed = false;
    bool m_concluding = false;
    // A claim or put-back still running when the task goes ends alone; the claim record it keeps tells recovery.
    PoolWork m_asideWork{this};
};
