#include "tasks/Task.h"

#include <QDebug>
#include <QRandomGenerator>

Q_LOGGING_CATEGORY(taskLogC, "launcher.task")

Task::Task(bool logStateChanges) : m_logStateChanges(logStateChanges)
{
    // The records travel through queued connections to listeners on other threads.
    static const int registered = [] {
        qRegisterMetaType<TaskStepProgress>("TaskStepProgress");
        qRegisterMetaType<TaskStepState>("TaskStepState");
        return 0;
    }();
    Q_UNUSED(registered)
}

// A random (version 4) id that only tells tasks apart in progress records and logs. The global generator is
// seeded once from the system; QUuid::createUuid asks the system for every id, and a job makes thousands.
QUuid Task::newUid()
{
    quint32 words[4];
    QRandomGenerator::global()->fillRange(words);
    QByteArray bytes(reinterpret_cast<const char*>(words), sizeof(words));
    bytes[6] = char((bytes[6] & 0x0F) | 0x40);
    bytes[8] = char((bytes[8] & 0x3F) | 0x80);
    return QUuid::fromRfc4122(bytes);
}

Task::~Task()
{
    if (isRunning())
        qCWarning(taskLogC) << "Task" << describe() << "disposed while running!";
}

bool Task::isFinished() const
{
    return m_state == State::Succeeded || m_state == State::Failed || m_state == State::AbortedByUser;
}

QString Task::describe() const
{
    return identity().describe();
}

Task::Identity Task::identity() const
{
    return {metaObject()->className(), objectName(), this, m_uid};
}

QString Task::Identity::describe() const
{
    QString name = objectName;
    if (name.isEmpty())
        name = QStringLiteral("0x") + QString::number(reinterpret_cast<quintptr>(address), 16);
    return QString::fromLatin1(className) + '(' + name + " ID: " + uid.toString(QUuid::WithoutBraces) + ')';
}

void Task::logWarning(const QString& line)
{
    qWarning().noquote() << line;
    m_warnings.append(line);
    emit warningLogged(line);
}

void Task::propagateFromOther(Task* other)
{
    connect(other, &Task::status, this, &Task::setStatus);
    connect(other, &Task::details, this, &Task::setDetails);
    connect(other, &Task::progress, this, &Task::setProgress);
    connect(other, &Task::stepProgress, this, &Task::propagateStepProgress);

    setStatus(other->getStatusText());
    setDetails(other->getDetailsText());
    setProgress(other->getProgressValue(), other->getProgressTotal());
    const TaskStepProgressList records = other->getStepProgress();
    for (const auto& record : records)
        propagateStepProgress(*record);
}

void Task::start()
{
    switch (m_state) {
        case State::Running:
            if (m_logStateChanges)
                qCWarning(taskLogC) << "The launcher tried to start task" << describe()
                                    << "while it was already running!";
            return;
        case State::Inactive:
            if (m_logStateChanges)
                qCDebug(taskLogC) << "Task" << describe() << "starting for the first time";
            break;
        case State::Succeeded:
            if (m_logStateChanges)
                qCDebug(taskLogC) << "Task" << describe() << "restarting for after succeeding at first";
            break;
        case State::Failed:
            if (m_logStateChanges)
                qCDebug(taskLogC) << "Task" << describe() << "restarting for after failing at first";
            break;
        case State::AbortedByUser:
            if (m_logStateChanges)
                qCDebug(taskLogC) << "Task" << describe() << "restarting for after being aborted by user";
            break;
    }
    m_state = State::Running;
    m_failureAnswered = false;
    emit started();
    executeTask();
}

bool Task::abort()
{
    if (canAbort() && isRunning())
        emitAborted();
    return canAbort();
}

void Task::setAbortable(bool can_abort)
{
    m_canAbort = can_abort;
    emit abortStatusChanged(can_abort);
}

void Task::setAbortButtonText(QString text)
{
    emit abortButtonTextChanged(text);
}

void Task::setStatus(const QString& status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit this->status(status);
}

void Task::setDetails(const QString& details)
{
    if (m_details == details)
        return;
    m_details = details;
    emit this->details(details);
}

void Task::setProgress(qint64 current, qint64 total)
{
    if (m_progress == current && m_progressTotal == total)
        return;
    m_progress = current;
    m_progressTotal = total;
    emit progress(current, total);
}

void Task::emitSucceeded()
{
    if (!isRunning()) {
        qCCritical(taskLogC) << "Task" << describe() << "succeeded while not running!!!!";
        return;
    }
    m_state = State::Succeeded;
    if (m_logStateChanges)
        qCDebug(taskLogC) << "Task" << describe() << "succeeded";
    emit succeeded();
    emit finished();
}

void Task::emitAborted()
{
    if (!isRunning()) {
        qCCritical(taskLogC) << "Task" << describe() << "aborted while not running!!!!";
        return;
    }
    m_state = State::AbortedByUser;
    m_failReason = tr("Aborted");
    if (m_logStateChanges)
        qCDebug(taskLogC) << "Task" << describe() << "aborted.";
    emit aborted();
    emit finished();
}

void Task::emitFailed(QString reason)
{
    if (!isRunning()) {
        qCCritical(taskLogC) << "Task" << describe() << "failed while not running!!!!:" << reason;
        return;
    }
    m_state = State::Failed;
    m_failReason = reason;
    qCCritical(taskLogC) << "Task" << describe() << "failed:" << reason;
    emit failed(reason);
    emit finished();
}

void Task::emitFailedAfter(const Task* cause, const QString& reason)
{
    if (isRunning())
        m_failureAnswered = cause && cause->failureAnswered();
    emitFailed(reason);
}

void Task::propagateStepProgress(const TaskStepProgress& task_progress)
{
    emit stepProgress(task_progress);
}
