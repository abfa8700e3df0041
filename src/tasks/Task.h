#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include "tasks/TaskStepProgress.h"
#include "util/SharedQObjectPtr.h"

Q_DECLARE_LOGGING_CATEGORY(taskLogC)

// One unit of asynchronous work. Derived tasks implement executeTask() and end each run exactly once
// through emitSucceeded(), emitFailed() or emitAborted(); finished() always follows the specific signal.
// A task lives and ends on its own thread; work it sends to the thread pool goes through PoolWork.
class Task : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Task)
public:
    using Ptr = shared_qobject_ptr<Task>;
    // Holds the child a task is running now (tasks/ChildSlot.h).
    class ChildSlot;

    enum class State { Inactive, Running, Succeeded, Failed, AbortedByUser };

    explicit Task(bool logStateChanges = true);
    ~Task() override;

    bool isRunning() const { return m_state == State::Running; }
    bool isFinished() const;
    bool wasSuccessful() const { return m_state == State::Succeeded; }
    bool wasAborted() const { return m_state == State::AbortedByUser; }
    QString failReason() const { return m_failReason; }
    // Whether the player has seen this failure already: asked whether to try again, they declined. Those who
    // hear of it show no box of their own. A task that fails for a step it ran carries the step's answer.
    bool failureAnswered() const { return m_failureAnswered; }

    virtual bool isMultiStep() const { return false; }
    virtual QStringList warnings() const { return m_warnings; }
    virtual bool canAbort() const { return m_canAbort; }
    virtual TaskStepProgressList getStepProgress() const { return {}; }

    // Class name, then the object name (or the address when unnamed) and the uid; used in every log line.
    QString describe() const;
    // What describe() puts into words, taken without making the text: it may be wanted long after, or never.
    struct Identity
    {
        const char* className = nullptr;
        QString objectName;
        const void* address = nullptr;
        QUuid uid;

        QString describe() const;
    };
    Identity identity() const;

    void logWarning(const QString& line);
    // Mirrors the other task's status, details, progress and step records, now and from then on.
    void propagateFromOther(Task* other);

    QString getStatusText() const { return m_status; }
    QString getDetailsText() const { return m_details; }
    qint64 getProgressValue() const { return m_progress; }
    qint64 getProgressTotal() const { return m_progressTotal; }
    QUuid getUuid() const { return m_uid; }

Q_SIGNALS:
    void started();
    void progress(qint64 current, qint64 total);
    void finished();
    void succeeded();
    void aborted();
    void failed(QString reason);
    void status(QString status);
    void details(QString details);
    void warningLogged(const QString& warning);
    void stepProgress(const TaskStepProgress& task_progress);
    void abortStatusChanged(bool can_abort);
    void abortButtonTextChanged(QString text);

public Q_SLOTS:
    virtual void start();
    virtual bool abort();

    void setAbortable(bool can_abort);
    void setAbortButtonText(QString text);
    void setStatus(const QString& status);
    void setDetails(const QString& details);
    void setProgress(qint64 current, qint64 total);

protected:
    virtual void executeTask() = 0;

    // Ends the task for work it ran on the thread pool.
    friend class PoolWork;

protected Q_SLOTS:
    virtual void emitSucceeded();
    virtual void emitAborted();
    virtual void emitFailed(QString reason = "");
    virtual void propagateStepProgress(const TaskStepProgress& task_progress);

protected:
    // Fails this task because `cause`, a step it ran, failed: the player's answer to that failure holds here too.
    // A null cause carries no answer.
    void emitFailedAfter(const Task* cause, const QString& reason);
    // For a task that asked the player itself, or that failed for steps that all were answered.
    void setFailureAnswered(bool answered) { m_failureAnswered = answered; }

    State m_state = State::Inactive;
    QStringList m_warnings;
    QString m_failReason;
    QString m_status;
    QString m_details;
    // Kept in 64 bits: transfers beyond 2 GiB must never show as negative progress.
    qint64 m_progress = 0;
    qint64 m_progressTotal = 100;

private:
    static QUuid newUid();

    bool m_logStateChanges;
    bool m_canAbort = false;
    bool m_failureAnswered = false;
    QUuid m_uid = newUid();
};
