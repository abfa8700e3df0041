#pragma once

#include <QDir>
#include <QStringList>
#include <memory>

#include "instances/InstanceQuestions.h"
#include "instances/InstanceTask.h"
#include "tasks/PoolWork.h"

class BaseInstance;

// Base of the tasks that create a pack instance or update one in place: the subclass may finish the job in
// updateInstance(), else it builds the instance in createInstance(); the files of the old pack version
// are then removed and the game files downloaded.
class InstanceCreationTask : public InstanceTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstanceCreationTask)
public:
    // `questions` (not owned, may be null: nobody is asked and saves stay) must outlive the task.
    explicit InstanceCreationTask(InstanceQuestions* questions = nullptr);
    ~InstanceCreationTask() override;

    // Queues a file of the old pack version, given relative to `base`, for removal. Paths that are absolute
    // or lead out of `base` are refused. The first save file met asks once whether saves may go.
    void scheduleToDelete(const QDir& base, const QString& path, bool checkDisabled = false);

    QStringList filesToRemove() const { return m_filesToRemove; }
    BaseInstance* createdInstance() const { return m_createdInstance.get(); }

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
    // Goes on with the built instance: null fails (or ends an aborted run), else old files go and the game
    // files come.
    void finishCreation(std::unique_ptr<BaseInstance> instance);
    // Called on this thread once the old version's files are being removed on the pool, before the game files
    // come: work the created instance still needs can use the wait.
    virtual void whileOldFilesGo() {}

    void setError(const QString& message) { m_errorMessage = message; }

    InstanceQuestions* m_questions;
    bool m_aborted = false;
    QStringList m_filesToRemove;
    DeleteSavesChoice m_deleteSavesChoice = DeleteSavesChoice::NotAsked;
    QString m_errorMessage;
    std::unique_ptr<BaseInstance> m_createdInstance;
    Task::Ptr m_gameFilesTask;

private:
    // Ends the run as aborted unless the abort has ended it already; true when an abort was requested.
    bool stopIfAborted();
    void removeOldFiles();
    void dropOldFilesSetAside();
    void startGameFilesDownload();
    void gameFilesFinished();
    void succeedWithSavedInstance();

    // Where the removal moved the old version's files; they are removed once the task has ended.
    QString m_oldFilesAside;
    // Last: its destructor waits for a removal still running.
    PoolWork m_removal{this};
};
