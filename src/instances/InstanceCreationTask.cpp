#include "InstanceCreationTask.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <utility>

#include "filesystem/ConfinedPath.h"
#include "filesystem/FileOperations.h"
#include "instances/BaseInstance.h"
#include "tasks/PoolWork.h"
#include "tasks/SequentialTask.h"

InstanceCreationTask::InstanceCreationTask(InstanceQuestions* questions) : m_questions(questions) {}

InstanceCreationTask::~InstanceCreationTask()
{
    // Files still aside were never committed over: the instance gets them back before they are lost with the
    // staging area.
    if (!m_setAside.isEmpty())
        OldFilesAside::putBack(m_setAside);
}

QStringList InstanceCreationTask::filesToRemove() const
{
    QStringList paths;
    for (const OldFilesAside::OldFile& file : m_filesToRemove)
        paths.append(file.path);
    return paths;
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
    const QString root = base.absolutePath();
    m_filesToRemove.append({root, confined.path()});
    if (!checkDisabled)
        return;
    if (cleaned.endsWith(".disabled"))
        m_filesToRemove.append({root, confined.path().chopped(9)});
    else
        m_filesToRemove.append({root, confined.path() + ".disabled"});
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
    qDebug() << "Downloading game files";
    beforeGameFiles();

    const QList<Task::Ptr> updateTasks = m_createdInstance->createUpdateTask();
    if (updateTasks.isEmpty()) {
        finishWithOldFilesAside();
        return;
    }
    auto gameFiles = makeShared<SequentialTask>();
    if (Task::Ptr loadAndCheck = m_createdInstance->createLoadAndCheckTask())
        gameFiles->addTask(loadAndCheck);
    for (const Task::Ptr& task : updateTasks)
        gameFiles->addTask(task);
    connect(gameFiles.get(), &Task::finished, this, &InstanceCreationTask::gameFilesFinished);
    m_gameFilesTask.set(gameFiles);
    setDetails(tr("Downloading game files"));
    gameFiles->start();
}

void InstanceCreationTask::gameFilesFinished()
{
    // A cancelled creation leaves no instance: the staging folder goes with the abort.
    if (m_aborted)
        emitAborted();
    else if (m_gameFilesTask.get()->wasSuccessful())
        finishWithOldFilesAside();
    else
        emitFailed(tr("Could not download game files: %1").arg(m_gameFilesTask.get()->failReason()));
}

void InstanceCreationTask::finishWithOldFilesAside()
{
    if (!m_overrideExisting) {
        succeedWithSavedInstance();
        return;
    }
    setAbortable(false);
    setStatus(tr("Removing old conflicting files..."));
    qDebug() << "Removing old files";
    // Beside the staging folder, so on the instances' file system and cleared with the staging area. Moved, not
    // removed: a commit that fails gets them back.
    const QString aside = stagingPath().isEmpty() ? QString() : stagingPath() + ".old";
    m_oldFilesAside = aside;
    // On the pool: an update can take out hundreds of files, each a write to the disk's journal.
    auto takeOut = [files = m_filesToRemove, aside](std::stop_token, PoolReporter&) {
        return OldFilesAside::setAside(files, aside);
    };
    m_removal.start(std::move(takeOut), [this](const PoolOutcome<OldFilesAside::Outcome>& outcome) {
        if (outcome.end != PoolEnd::Returned || !outcome.value.ok) {
            emitFailed(tr("Failed to remove old conflicting files."));
            return;
        }
        m_setAside = outcome.value.moved;
        succeedWithSavedInstance();
    });
}

void InstanceCreationTask::succeedWithSavedInstance()
{
    // The commit moves the staging folder right after: a component save still waiting on its timer would be
    // lost with the old path.
    m_createdInstance->saveNow();
    emitSucceeded();
}

void InstanceCreationTask::afterCommit(bool committed, std::function<void()> then)
{
    const QList<OldFilesAside::Move> moved = std::exchange(m_setAside, {});
    const QString aside = std::exchange(m_oldFilesAside, {});
    if (committed) {
        // Nothing waits for it: the instance is whole already.
        PoolHandOff::startDetached(QThreadPool::globalInstance(), [aside, files = m_removeAfterCommit] {
            if (!aside.isEmpty() && QFileInfo::exists(aside))
                FS::deletePath(aside);
            for (const QString& file : files) {
                if (!QFile::remove(file))
                    qWarning() << "Could not remove" << file;
            }
        });
        then();
        return;
    }
    if (moved.isEmpty()) {
        then();
        return;
    }
    m_removal.start(
        [moved, aside](std::stop_token, PoolReporter&) {
            const bool back = OldFilesAside::putBack(moved);
            if (back)
                FS::deletePath(aside);
            return back;
        },
        [then = std::move(then)](const PoolOutcome<bool>&) { then(); });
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
