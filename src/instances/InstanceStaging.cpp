#include "InstanceStaging.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <utility>

#include "instances/InstanceList.h"
#include "tasks/DurableWrites.h"

InstanceStaging::InstanceStaging(InstanceList* parent, InstanceTask* child, SettingsObject* globalSettings)
    : Task(true), m_parent(parent), m_child(child)
{
    m_child->setGlobalSettings(globalSettings);

    connect(child, &Task::succeeded, this, &InstanceStaging::childSucceeded);
    connect(child, &Task::failed, this, &InstanceStaging::childFailed);
    connect(child, &Task::aborted, this, &InstanceStaging::childAborted);
    connect(child, &Task::abortStatusChanged, this, &Task::setAbortable);
    connect(child, &Task::abortButtonTextChanged, this, &Task::setAbortButtonText);
    connect(child, &Task::status, this, &Task::setStatus);
    connect(child, &Task::details, this, &Task::setDetails);
    connect(child, &Task::progress, this, &Task::setProgress);
    connect(child, &Task::stepProgress, this, &InstanceStaging::propagateStepProgress);
    // The waits between commit attempts are part of the contract; a coarse timer may end them early.
    m_backoffTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_backoffTimer, &QTimer::timeout, this, &InstanceStaging::childSucceeded);
}

InstanceStaging::~InstanceStaging()
{
    // Held for a commit that never came.
    if (m_writesHeld)
        m_parent->releaseWrites(m_child->originalInstanceID(), false);
    // Whatever is still written into the folder puts itself on disk.
    if (!m_stagingPath.isEmpty())
        DurableWrites::takeUnsynced(m_stagingPath);
}

QStringList InstanceStaging::warnings() const
{
    return m_child->warnings() + Task::warnings();
}

bool InstanceStaging::canAbort() const
{
    if (m_backoffTimer.isActive())
        return true;
    return m_child && m_child->canAbort();
}

bool InstanceStaging::abort()
{
    // The child has not started while its folder is made: the stop is passed on once it has.
    if (m_preparing) {
        m_stopAsked = true;
        return false;
    }
    if (!canAbort())
        return false;
    // Between commit attempts the child is done: giving up means dropping its result.
    if (m_backoffTimer.isActive()) {
        m_backoffTimer.stop();
        m_parent->destroyStagingPath(m_stagingPath, this, [this](bool) {
            m_child->afterCommit(false, [this](const QString& kept) {
                if (kept.isEmpty())
                    emitAborted();
                else
                    emitFailed(kept);
            });
        });
        return true;
    }
    return m_child->abort();
}

void InstanceStaging::executeTask()
{
    m_preparing = true;
    // Made on the instances folder's queue: creating a folder waits for the disk's journal.
    m_parent->makeStagingFolders(this, [this](const InstanceList::StagingFolders& folders) {
        m_preparing = false;
        if (folders.staging.isEmpty()) {
            emitFailed(tr("Could not create staging folder"));
            return;
        }
        m_stagingPath = folders.staging;
        m_child->setStagingPath(m_stagingPath);
        m_child->setAsidePath(folders.aside);
        m_child->start();
        if (std::exchange(m_stopAsked, false) && m_child->isRunning())
            m_child->abort();
    });
}

void InstanceStaging::childSucceeded()
{
    // The instance an update replaces writes nothing more into its folder from here on: a write that landed
    // after the new files would bring the old settings or components back.
    if (m_child->shouldOverride() && !std::exchange(m_writesHeld, true))
        m_parent->holdWrites(m_child->originalInstanceID());
    // The instance's files (its settings, say) may still be on their way to disk, into the folder the commit
    // moves; the instances folder holds the staging folder and the instance an update replaces.
    DurableWrites::whenLanded(m_parent->instancesFolder(), this, [this] { commit(); });
}

void InstanceStaging::commit()
{
    // An update's commit puts what the task wrote unsynced on disk, in its first wait. A write that began since the
    // wait for the folder's writes puts itself on disk, and the commit waits for it too.
    if (m_child->shouldOverride())
        m_child->takeUnsyncedWrites();
    DurableWrites::whenLanded(m_stagingPath, this, [this] { commitLanded(); });
}

void InstanceStaging::commitLanded()
{
    // A staged settings or component file that did not land would be committed as an instance without it.
    if (const QStringList unlanded = DurableWrites::takeUnlanded(m_stagingPath); !unlanded.isEmpty()) {
        failUnlanded(unlanded);
        return;
    }
    // The commit lets the held writes go, whatever its end.
    m_writesHeld = false;
    m_parent->commitStagedInstance(m_stagingPath, *m_child, m_child->group(), *m_child, this,
                                   [this](const InstanceList::CommitResult& result) { committedOrNot(result); });
}

void InstanceStaging::failUnlanded(const QStringList& unlanded)
{
    if (std::exchange(m_writesHeld, false))
        m_parent->releaseWrites(m_child->originalInstanceID(), false);
    const QDir staging(m_stagingPath);
    QStringList names;
    for (const QString& path : unlanded)
        names << staging.relativeFilePath(path);
    const QString reason = tr("Could not save the instance's files: %1").arg(names.join(", "));
    m_parent->destroyStagingPath(m_stagingPath, this, [this, reason](bool) {
        m_child->afterCommit(
            false, [this, reason](const QString& kept) { emitFailed(kept.isEmpty() ? reason : reason + '\n' + kept); });
    });
}

void InstanceStaging::committedOrNot(const InstanceList::CommitResult& result)
{
    if (result.committed) {
        m_committedInstanceId = result.instanceId;
        m_backoffTimer.stop();
        // The new version stands; an old file beside it may still be loaded by the game.
        if (!result.oldFilesLeft.isEmpty())
            logWarning(tr("Could not remove these files of the old version; they are still in the instance: %1")
                           .arg(result.oldFilesLeft.join(", ")));
        m_child->afterCommit(true, [this](const QString&) { emitSucceeded(); });
        return;
    }
    // A commit that could not undo itself is not tried again: a second one would lay its moves over the files
    // that the first left aside, and its end could not tell what the instance holds.
    const bool undoFailed = !result.keptIn.isEmpty();
    const quint32 backoff = result.clash || undoFailed ? maxBackoff : m_backoff();
    if (backoff == maxBackoff) {
        m_backoffTimer.stop();
        QString reason =
            result.clash || undoFailed
                ? tr("Failed to commit instance: %1").arg(result.problem)
                : tr("Failed to commit instance, even after multiple retries. It is being blocked by something.");
        // The last try's own words say what blocks it.
        if (!result.clash && !undoFailed && !result.problem.isEmpty())
            reason += '\n' + result.problem;
        m_child->afterCommit(false, [this, reason, keptIn = result.keptIn](const QString& kept) {
            QStringList words{reason};
            // A commit that could not undo itself says where the files are, unless the task has put them back.
            if (!kept.isEmpty())
                words << kept;
            else if (!keptIn.isEmpty() && QFileInfo::exists(keptIn))
                words << tr("The files that could not be put back are kept in %1.").arg(keptIn);
            else if (!keptIn.isEmpty())
                words << tr("All of the old version's files have been put back since.");
            emitFailed(words.join('\n'));
        });
        return;
    }
    qDebug() << "Failed to commit instance" << m_child->name() << "Initiating backoff:" << backoff;
    m_backoffTimer.start(int(backoff) * 500);
}

void InstanceStaging::childFailed(const QString& reason)
{
    m_backoffTimer.stop();
    // A write still on its way into the folder would leave it behind.
    const bool answered = m_child->failureAnswered();
    DurableWrites::whenLanded(m_stagingPath, this, [this, reason, answered] {
        // Told only once the folder is gone: a retry may stage the same files again.
        m_parent->destroyStagingPath(m_stagingPath, this, [this, reason, answered](bool) {
            setFailureAnswered(answered);
            emitFailed(reason);
        });
    });
}

void InstanceStaging::childAborted()
{
    m_backoffTimer.stop();
    DurableWrites::whenLanded(m_stagingPath, this, [this] {
        m_parent->destroyStagingPath(m_stagingPath, this, [this](bool) { emitAborted(); });
    });
}
