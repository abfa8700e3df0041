#pragma once

#include <QList>
#include <QMap>
#include <QPointer>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "launch/ExpandVariables.h"
#include "launch/LaunchStep.h"
#include "launch/WaitingOutput.h"
#include "logs/LogModel.h"
#include "logs/MessageLevel.h"
#include "tasks/Recipe.h"
#include "tasks/SerialPoolQueue.h"
#include "tasks/Task.h"
#include "util/SharedQObjectPtr.h"

class LaunchHost;
class BaseInstance;
class LaunchLogParse;

// One launch of a game instance: runs its steps in order, pauses when a step waits for the go, and owns the
// launch's log, where every line arrives with its private texts replaced. The game's output is parsed off the
// GUI thread, in the order it came: the reads that come while a parse runs wait as one bounded batch behind it,
// and once the log has stopped on overflow the game's lines are not parsed at all. The launch's end comes after the
// last of it is shown.
class LaunchTask : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LaunchTask)
public:
    enum State { NotStarted, Running, Waiting, Aborted, Finished };

    // Marks the instance running; the caller is the task's only owner. An instance deleted during the launch
    // stops the running step unheard and fails the launch.
    // `host` is what the launch reaches of the program around it; null: the built-in host.
    static shared_qobject_ptr<LaunchTask> create(BaseInstance* instance, const LaunchHost* host = nullptr);
    // Why a launch stops whose instance's folder went while it waited for the player.
    static QString instanceWentText(const QString& instanceName);
    ~LaunchTask() override;

    void appendStep(shared_qobject_ptr<LaunchStep> step);
    void prependStep(shared_qobject_ptr<LaunchStep> step);
    const QList<shared_qobject_ptr<LaunchStep>>& steps() const { return m_steps; }
    void setCensorFilter(QMap<QString, QString> filter);
    const QMap<QString, QString>& censorFilter() const { return m_censorFilter; }
    QString censorPrivateInfo(QString text) const;

    shared_qobject_ptr<LogModel> getLogModel();

    // `command` with the variables of the launch environment (or, without `isLaunch`, of the plain instance
    // environment) expanded.
    QString substituteVariables(const QString& command, bool isLaunch) const;

    // Null once the instance has gone.
    BaseInstance* instance() const;
    const LaunchHost& host() const;
    qint64 pid() const { return m_pid; }
    void setPid(qint64 pid) { m_pid = pid; }

    bool canAbort() const override;
    bool wasAborted() const { return Task::m_state == Task::State::AbortedByUser; }

Q_SIGNALS:
    void readyForLaunch();
    void requestProgress(Task* task);

public Q_SLOTS:
    // Passes the go to the step that paused the launch; does nothing unless the launch waits.
    void proceed();
    bool abort() override;

    void onLogLines(const QStringList& lines, MessageLevel defaultLevel = MessageLevel::Launcher);
    void onLogLine(QString line, MessageLevel defaultLevel = MessageLevel::Launcher);
    // Writes out what the game's log readers still hold, so the last words of a crash are not lost.
    void onOutputEnded();
    void onReadyForLaunch();
    void onProgressReportingRequested();

protected:
    LaunchTask(BaseInstance* instance, const LaunchHost* host);

    void executeTask() override;

protected Q_SLOTS:
    void emitSucceeded() override;
    void emitAborted() override;
    void emitFailed(QString reason) override;

private:
    enum class Ending { Succeeded, Failed, Aborted };
    void instanceGone();
    // The launch's steps in order, each starting as soon as the one before has succeeded.
    Recipe::Ptr makeRecipe();
    void stepFailed(const QString& reason);
    void finalizeSteps(Ending ending, const QString& error);
    // Output waiting for its parse: lines of one stream in a row, or the end of the game's streams.
    using PendingRead = WaitingOutput::Read;
    // Into the log behind the lines still being parsed.
    void showLines(const QStringList& lines, MessageLevel level);
    void queueRead(PendingRead read);
    // What may wait for the parse: no more than the log shows, and never much memory.
    WaitingOutput::Limits waitingLimits();
    void startParse(QList<PendingRead> batch);
    void batchParsed(const QList<quint64>& rounds, QList<QList<LogModel::entry>> parsed);
    // The log has stopped on overflow: it shows nothing more.
    bool logStopped() const;
    // Runs `end` once the output before it is shown.
    void afterLog(std::function<void()> end);
    // What is still being parsed is not shown.
    void dropParsing() { ++m_logRound; }

    QPointer<BaseInstance> m_instance;
    const LaunchHost* m_host;
    shared_qobject_ptr<LogModel> m_logModel;
    QList<shared_qobject_ptr<LaunchStep>> m_steps;
    Recipe::Ptr m_recipe;
    QMap<QString, QString> m_censorFilter;
    int m_currentStep = -1;
    // What the current step logged at the error levels, so its fail reason is not shown twice.
    QSet<QString> m_stepErrors;
    State m_launchState = NotStarted;
    qint64 m_pid = -1;
    // Touched by one run of the queue at a time, or here while none is queued.
    std::shared_ptr<LaunchLogParse> m_parse;
    SerialPoolQueue m_parseQueue{QStringLiteral("a launch's output")};
    // At most one parse is queued; what comes meanwhile waits here, so a flooding game costs one batch, not a
    // run per read, and a bounded one.
    bool m_parseRunning = false;
    WaitingOutput m_waiting;
    // A batch of an earlier round was dropped by the time it came.
    quint64 m_logRound = 0;
    // Aborted: what the dying game prints is not shown either.
    bool m_gameOutputDropped = false;
    std::function<void()> m_endAfterLog;
};
