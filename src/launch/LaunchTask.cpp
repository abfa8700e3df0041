#include "LaunchTask.h"

#include <variant>

#include "instances/BaseInstance.h"
#include "instances/ConsoleLimits.h"
#include "launch/CensorFilter.h"
#include "launch/LaunchHost.h"

shared_qobject_ptr<LaunchTask> LaunchTask::create(BaseInstance* instance, const LaunchHost* host)
{
    shared_qobject_ptr<LaunchTask> task(new LaunchTask(instance, host));
    instance->setRunning(true);
    return task;
}

LaunchTask::LaunchTask(BaseInstance* instance, const LaunchHost* host) : Task(true), m_instance(instance), m_host(host)
{
    connect(instance, &QObject::destroyed, this, &LaunchTask::instanceGone);
}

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
        getLogModel()->append(MessageLevel::Error, censorPrivateInfo(trimmed));
    finalizeSteps(Ending::Failed, reason);
}

void LaunchTask::finalizeSteps(Ending ending, const QString& error)
{
    for (int i = m_currentStep; i >= 0; --i)
        m_steps[i]->finalize();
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
    // The lines of one read reach the log as one change, which its views take in one go.
    QList<LogModel::entry> batch;
    batch.reserve(lines.size());
    m_batch = &batch;
    for (const QString& line : lines)
        onLogLine(line, defaultLevel);
    m_batch = nullptr;
    getLogModel()->appendLines(std::move(batch));
}

void LaunchTask::appendLog(MessageLevel level, QString line)
{
    if (m_batch)
        m_batch->append({level, std::move(line)});
    else
        getLogModel()->append(level, std::move(line));
}

MessageLevel LaunchTask::previousLogLevel()
{
    return m_batch && !m_batch->isEmpty() ? m_batch->last().level : getLogModel()->previousLevel();
}

void LaunchTask::onLogLine(QString line, MessageLevel defaultLevel)
{
    if (defaultLevel == MessageLevel::Error || defaultLevel == MessageLevel::Fatal)
        m_stepErrors.insert(line.trimmed());
    if (parseXmlLogs(line, defaultLevel))
        return;
    appendLog(defaultLevel, censorPrivateInfo(line));
}

bool LaunchTask::parseXmlLogs(const QString& line, MessageLevel level)
{
    LogParser* parser = nullptr;
    if (level == MessageLevel::StdOut)
        parser = &m_stdoutParser;
    else if (level == MessageLevel::StdErr)
        parser = &m_stderrParser;
    else
        return false;

    parser->appendLine(line);
    const QList<LogParser::ParsedItem> items = parser->parseAvailable();
    if (const std::optional<LogParser::Error> error = parser->getError()) {
        appendLog(MessageLevel::Error, tr("[Log4j Parse Error] Failed to parse log4j log event: %1").arg(error->text));
        return false;
    }
    appendParsed(items, line, level);
    return true;
}

void LaunchTask::onOutputEnded()
{
    const std::pair<LogParser*, MessageLevel> parsers[] = {{&m_stdoutParser, MessageLevel::StdOut},
                                                           {&m_stderrParser, MessageLevel::StdErr}};
    for (const auto& [parser, level] : parsers) {
        if (const std::optional<LogParser::PlainText> rest = parser->flush())
            appendParsed({*rest}, rest->line, level);
    }
}

void LaunchTask::appendParsed(const QList<LogParser::ParsedItem>& items, const QString& line, MessageLevel level)
{
    for (const LogParser::ParsedItem& item : items) {
        if (const auto* entry = std::get_if<LogParser::LogEntry>(&item)) {
            const QString text = QStringLiteral("[%1] [%2/%3] [%4]: %5")
                                     .arg(entry->timestamp.toString(QStringLiteral("HH:mm:ss")), entry->thread,
                                          entry->levelText, entry->logger, entry->message);
            appendLog(entry->level, censorPrivateInfo(text));
        } else if (const auto* plain = std::get_if<LogParser::PlainText>(&item)) {
            QString message = plain->line;
            const qsizetype unmarkedSize = message.size();
            MessageLevel messageLevel = MessageLevel::takeFromLine(message);
            // Only a line without a level marker has its level guessed, from the whole line as it came; a
            // standard-error line the guess cannot place stays one, so it keeps its colour.
            if (message.size() == unmarkedSize)
                messageLevel = LogParser::guessLevel(line, previousLogLevel());
            if (messageLevel == MessageLevel::Unrecognised && level == MessageLevel::StdErr)
                messageLevel = level;
            appendLog(messageLevel, censorPrivateInfo(message));
        }
    }
}
