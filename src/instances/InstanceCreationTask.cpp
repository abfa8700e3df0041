#include "InstanceCreationTask.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <filesystem>
#include <utility>

#include "filesystem/ConfinedPath.h"
#include "filesystem/FileOperations.h"
#include "filesystem/StdPath.h"
#include "instances/BaseInstance.h"
#include "tasks/SequentialTask.h"

InstanceCreationTask::InstanceCreationTask(InstanceQuestions* questions) : m_questions(questions)
{
    connect(this, &Task::finished, this, &InstanceCreationTask::dropOldFilesSetAside);
}

InstanceCreationTask::~InstanceCreationTask() = default;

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

    if (m_overrideExisting) {
        removeOldFiles();
        return;
    }
    startGameFilesDownload();
}

namespace {
// Whether the file or link at `path` is gone.
bool removeFileOfOldVersion(const QString& path)
{
    qDebug() << "Removing" << path;
    if (!QFile::remove(path)) {
        qCritical() << "Could not remove" << path;
        return false;
    }
    return true;
}

// Takes the files and links of `paths` out of the instance and answers whether every one is gone. Each moves
// into `aside` (made here; empty: none does), which is removed later: a rename is one journal entry, while
// where the file system trims freed blocks as it goes each removal waits for the disk. Those that cannot move
// are removed, several at once, so the waits overlap.
bool takeOutFilesOfOldVersion(const QStringList& paths, const QString& aside)
{
    const bool canMove = !aside.isEmpty() && QDir().mkpath(aside);
    QStringList toRemove;
    int moved = 0;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            continue;
        // Only files and links: a pack's file list must never take a whole folder tree with it.
        if (info.isDir() && !info.isSymLink()) {
            qWarning() << "Not removing" << path << "because it is a folder";
            continue;
        }
        if (canMove) {
            std::error_code error;
            std::filesystem::rename(FS::toStdPath(path), FS::toStdPath(aside + '/' + QString::number(moved)), error);
            if (!error) {
                ++moved;
                continue;
            }
        }
        toRemove.append(path);
    }
    const QList<bool> removed = QtConcurrent::blockingMapped<QList<bool>>(toRemove, removeFileOfOldVersion);
    return !removed.contains(false);
}
}  // namespace

void InstanceCreationTask::removeOldFiles()
{
    setAbortable(false);
    setStatus(tr("Removing old conflicting files..."));
    qDebug() << "Removing old files";
    // Beside the staging folder, so on the instances' file system and cleared with the staging area.
    const QString aside = stagingPath().isEmpty() ? QString() : stagingPath() + ".old";
    m_oldFilesAside = aside;
    // On the pool: an update can take out hundreds of files, each a write to the disk's journal.
    auto takeOut = [paths = m_filesToRemove, aside](std::stop_token, PoolReporter&) {
        return takeOutFilesOfOldVersion(paths, aside);
    };
    m_removal.start(std::move(takeOut), [this](const PoolOutcome<bool>& outcome) {
        if (outcome.end != PoolEnd::Returned || !outcome.value) {
            emitFailed(tr("Failed to remove old conflicting files."));
            return;
        }
        if (stopIfAborted())
            return;
        startGameFilesDownload();
    });
    whileOldFilesGo();
}

void InstanceCreationTask::dropOldFilesSetAside()
{
    // After the task: removing them competes with its last steps for the disk.
    if (const QString aside = std::exchange(m_oldFilesAside, {}); !aside.isEmpty())
        QThreadPool::globalInstance()->start([aside] {
            if (QFileInfo::exists(aside))
                FS::deletePath(aside);
        });
}

void InstanceCreationTask::startGameFilesDownload()
{
    setAbortable(true);
    setAbortButtonText(tr("Cancel"));
    qDebug() << "Downloading game files";

    const QList<Task::Ptr> updateTasks = m_createdInstance->createUpdateTask();
    if (updateTasks.isEmpty()) {
        succeedWithSavedInstance();
        return;
    }
    auto gameFiles = makeShared<SequentialTask>();
    if (Task::Ptr loadAndCheck = m_createdInstance->createLoadAndCheckTask())
        gameFiles->addTask(loadAndCheck);
    for (const Task::Ptr& task : updateTasks)
        gameFiles->addTask(task);
    connect(gameFiles.get(), &Task::finished, this, &InstanceCreationTask::gameFilesFinished);
    propagateFromOther(gameFiles.get());
    setDetails(tr("Downloading game files"));
    m_gameFilesTask = gameFiles;
    m_gameFilesTask->start();
}

void InstanceCreationTask::gameFilesFinished()
{
    // A cancelled creation leaves no instance: the staging folder goes with the abort.
    if (m_aborted)
        emitAborted();
    else if (m_gameFilesTask->wasSuccessful())
        succeedWithSavedInstance();
    else
        emitFailed(tr("Could not download game files: %1").arg(m_gameFilesTask->failReason()));
}

void InstanceCreationTask::succeedWithSavedInstance()
{
    // The commit moves the staging folder right after: a component save still waiting on its timer would be
    // lost with the old path.
    m_createdInstance->saveNow();
    emitSucceeded();
}

bool InstanceCreationTask::abort()
{
    if (!canAbort())
        return false;
    m_aborted = true;
    if (m_gameFilesTask)
        return m_gameFilesTask->abort();
    return Task::abort();
}
