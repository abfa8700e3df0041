#include "LaunchTask.h"

#include <algorithm>
#include <utility>

#include "instances/BaseInstance.h"
#include "instances/ConsoleLimits.h"
#include "launch/CensorFilter.h"
#include "launch/LaunchHost.h"
#include "launch/LaunchLogParse.h"

shared_qobject_ptr<LaunchTask> LaunchTask::create(BaseInstance* instance, const LaunchHost* host)
{
    shared_qobject_ptr<LaunchTask> task(new LaunchTask(instance, host));
    instance->setRunning(true);
    return task;
}

LaunchTask::LaunchTask(BaseInstance* instance, const LaunchHost* host)
    : Task(true), m_instance(instance), m_host(host), m_parse(std::make_shared<LaunchLogParse>())
{
    connect(instance, &QObject::destroyed, this, &LaunchTask::instanceGone);
}

LaunchTask::~LaunchTask() = default;

QString LaunchTask::instanceWentText(const QString& instanceName)
{
    return tr("The instance \"%1\" was removed or moved away from the instances folder during its launch.")
        .arg(instanceName);
}

void LaunchTask::instanceGone()
{
    if (m_launchState == Aborted || m_launchState == Finished)
        return;
    const bool started = isRunning();
    dropParsing();
    if (started && m_currentStep >= 0) {
        // Every step works on the instance: the running one is stopped and not heard again.
        LaunchStep* step = m_steps[m_currentStep].get();
        step->disconnect(this);
        m_recipe->disconnect(this);
        if (step->canAbort())
            m_recipe->abort();
    }
    m_launchState = Finished;
    if (started)
        emitFailed(tr("The instance was deleted during its launch."));
}

BaseInstance* LaunchTask::instance() const
{
    return m_instance;
}

const LaunchHost& LaunchTask::host() const
{
    return m_host ? *m_host : LaunchHost::builtIn();
}

void LaunchTask::appendStep(shared_qobject_ptr<LaunchStep> step)
{
    m_steps.append(std::move(step));
}

void LaunchTask::prependStep(shared_qobject_ptr<LaunchStep> step)
{
    m_steps.prepend(std::move(step));
}

void LaunchTask::setCensorFilter(QMap<QString, QString> filter)
{
    m_censorFilter = std::move(filter);
}

QString LaunchTask::censorPrivateInfo(QString text) const
{
    return censorSecrets(std::move(text), m_censorFilter);
}

QString LaunchTask::substituteVariables(const QString& command, bool isLaunch) const
{
    if (!m_instance)
        return command;
    return expandVariables(command, isLaunch ? m_instance->createLaunchEnvironment() : m_instance->createEnvironment());
}

void LaunchTask::executeTask()
{
    // A launch aborted before it started ends as aborted as soon as it is started.
    if (m_launchState == Aborted) {
        emitAborted();
        return;
    }
    if (!m_instance) {
        emitFailed(tr("The instance was deleted during its launch."));
        return;
    }
    m_instance->setCrashed(false);
    if (m_steps.isEmpty()) {
        m_launchState = Finished;
        emitSucceeded();
        return;
    }
    m_launchState = Running;
    m_recipe = makeRecipe();
    m_recipe->start();
}

Recipe::Ptr LaunchTask::makeRecipe()
{
    auto recipe = makeShared<Recipe>();
    // Steps that need no wait have all run when start() returns.
    recipe->runStepsBackToBack();
    for (int i = 0; i < m_steps.size(); ++i) {
        connect(m_steps[i].get(), &Task::started, this, [this, i] {
            m_currentStep = i;
            m_stepErrors.clear();
        });
        recipe->addTask(m_steps[i]);
    }
    connect(recipe.get(), &Task::succeeded, this, [this] { finalizeSteps(Ending::Succeeded, QString()); });
    connect(recipe.get(), &Task::failed, this, [this, steps = recipe.get()](const QString& reason) {
        setFailureAnswered(steps->failureAnswered());
        stepFailed(reason);
    });
    connect(recipe.get(), &Task::aborted, this, [this] {
        m_launchState = Aborted;
        finalizeSteps(Ending::Aborted, QString());
    });
    return recipe;
}

void LaunchTask::stepFailed(const QString& reason)
{
    // The console must say why the launch stopped, also for steps that only give a fail reason.
    const QString trimmed = reason.trimmed();
    if (!trimmed.isEmpty() && !m_stepErrors.contains(trimmed))
        showLines({trimmed}, MessageLevel::Error);
    finalizeSteps(Ending::Failed, reason);
}

void LaunchTask::finalizeSteps(Ending ending, const QString& error)
{
    for (int i = m_currentStep; i >= 0; --i)
        m_steps[i]->finalize();
    // Ended while its last lines are parsed: the launch no longer stops nor fails when its instance goes.
    if (m_parseRunning && ending != Ending::Aborted)
        m_launchState = Finished;
    // Whoever hears of the end may read the log: the game's exit line is in it by then.
    afterLog([this, ending, error] {
        switch (ending) {
            case Ending::Succeeded:
                emitSucceeded();
                break;
            case Ending::Failed:
                emitFailed(error);
                break;
            case Ending::Aborted:
                emitAborted();
                break;
        }
    });
}

void LaunchTask::onReadyForLaunch()
{
    m_launchState = Waiting;
    emit readyForLaunch();
}

void LaunchTask::onProgressReportingRequested()
{
    m_launchState = Waiting;
    emit requestProgress(m_steps[m_currentStep].get());
}

void LaunchTask::proceed()
{
    if (m_launchState != Waiting)
        return;
    m_steps[m_currentStep]->proceed();
}

bool LaunchTask::canAbort() const
{
    switch (m_launchState) {
        case NotStarted:
            return true;
        case Running:
        case Waiting:
            return m_steps[m_currentStep]->canAbort();
        case Aborted:
        case Finished:
            return false;
    }
    return false;
}

bool LaunchTask::abort()
{
    switch (m_launchState) {
        case Aborted:
        case Finished:
            return true;
        case NotStarted:
            // Nothing ran, so the launch is over: the instance must not look busy.
            m_launchState = Aborted;
            if (m_instance)
                m_instance->setRunning(false);
            return true;
        case Running:
        case Waiting: {
            if (!m_steps[m_currentStep]->canAbort() || !m_recipe->abort())
                return false;
            m_launchState = Aborted;
            // What the game printed is not shown past the abort; the launcher's lines about its end are.
            dropParsing();
            m_gameOutputDropped = true;
            return true;
        }
    }
    return false;
}

void LaunchTask::emitSucceeded()
{
    if (m_instance)
        m_instance->setRunning(false);
    Task::emitSucceeded();
}

void LaunchTask::emitAborted()
{
    // Stopped by the player: nothing went wrong with the instance.
    if (m_instance)
        m_instance->setRunning(false);
    Task::emitAborted();
}

void LaunchTask::emitFailed(QString reason)
{
    if (m_instance) {
        m_instance->setRunning(false);
        m_instance->setCrashed(true);
    }
    Task::emitFailed(reason);
}

shared_qobject_ptr<LogModel> LaunchTask::getLogModel()
{
    if (!m_logModel) {
        m_logModel = makeShared<LogModel>();
        if (m_instance) {
            m_logModel->setMaxLines(getConsoleMaxLines(m_instance->settings()));
            m_logModel->setStopOnOverflow(shouldStopOnConsoleOverflow(m_instance->settings()));
        }
        m_logModel->setOverflowMessage(
            tr("Stopped watching the game log because the log length surpassed %1 lines.\nYou may have to fix your "
               "mods because the game is still logging to files and likely wasting harddrive space at an alarming "
               "rate!")
                .arg(m_logModel->getMaxLines()));
    }
    return m_logModel;
}

void LaunchTask::onLogLines(const QStringList& lines, MessageLevel defaultLevel)
{
    // A step's fail reason it logged itself is not repeated when it fails.
    if (defaultLevel == MessageLevel::Error || defaultLevel == MessageLevel::Fatal) {
        for (const QString& line : lines)
            m_stepErrors.insert(line.trimmed());
    }
    showLines(lines, defaultLevel);
}

void LaunchTask::onLogLine(QString line, MessageLevel defaultLevel)
{
    onLogLines({std::move(line)}, defaultLevel);
}

void LaunchTask::onOutputEnded()
{
    if (m_gameOutputDropped)
        return;
    queueRead({{}, MessageLevel::Launcher, m_censorFilter, m_logRound, true});
}

bool LaunchTask::logStopped() const
{
    return m_logModel && m_logModel->isOverFlow();
}

void LaunchTask::showLines(const QStringList& lines, MessageLevel level)
{
    const bool gameStream = LaunchLogParse::isGameStream(level);
    if (gameStream && (m_gameOutputDropped || logStopped()))
        return;
    // The launcher's own few lines need no parse: with nothing queued before them they go in at once.
    if (!gameStream && !m_parseRunning) {
        getLogModel()->appendLines(m_parse->parse(lines, level, m_censorFilter));
        return;
    }
    queueRead({lines, level, m_censorFilter, m_logRound, false});
}

void LaunchTask::queueRead(PendingRead read)
{
    // Also a read parsed at once goes through the waiting output, which tells where its events end.
    m_waiting.add(std::move(read), waitingLimits());
    if (!m_parseRunning && !m_waiting.isEmpty())
        startParse(m_waiting.take());
}

WaitingOutput::Limits LaunchTask::waitingLimits()
{
    // Room for a full log of usual lines: about 90,000 of 160 characters.
    constexpr qsizetype waitingBytes = qsizetype(32) << 20;
    const LogModel& log = *getLogModel();
    // A log that stops on overflow shows nothing past its room.
    if (log.stopsOnOverflow())
        return {std::max(log.getMaxLines() - log.rowCount(), 0), waitingBytes, true};
    // One row is left for the note of what was dropped.
    return {std::max(log.getMaxLines() - 1, 1), waitingBytes, false};
}

void LaunchTask::startParse(QList<PendingRead> batch)
{
    m_parseRunning = true;
    QList<quint64> rounds;
    rounds.reserve(batch.size());
    for (const PendingRead& read : std::as_const(batch))
        rounds.append(read.round);
    auto parsed = std::make_shared<QList<QList<LogModel::entry>>>();
    m_parseQueue.run(
        this,
        [state = m_parse, batch = std::move(batch), parsed] {
            for (const PendingRead& read : batch)
                parsed->append(read.flush ? state->flush(read.filter)
                                          : state->parse(read.lines, read.level, read.filter));
            return true;
        },
        [this, rounds = std::move(rounds), parsed](bool) { batchParsed(rounds, std::move(*parsed)); });
}

void LaunchTask::batchParsed(const QList<quint64>& rounds, QList<QList<LogModel::entry>> parsed)
{
    m_parseRunning = false;
    // The lines of one batch reach the log as one change, which its views take in one go.
    QList<LogModel::entry> shown;
    for (qsizetype i = 0; i < parsed.size(); ++i) {
        if (rounds.at(i) == m_logRound)
            shown.append(std::move(parsed[i]));
    }
    getLogModel()->appendLines(std::move(shown));
    // What the game printed while the log filled up would not be shown: it is not worth its parse.
    if (logStopped())
        m_waiting.dropGameOutput();
    if (!m_waiting.isEmpty())
        startParse(m_waiting.take());
    else if (m_endAfterLog)
        std::exchange(m_endAfterLog, {})();
}

void LaunchTask::afterLog(std::function<void()> end)
{
    if (m_parseRunning)
        m_endAfterLog = std::move(end);
    else
        end();
}
