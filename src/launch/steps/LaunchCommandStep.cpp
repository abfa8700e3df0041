#include "LaunchCommandStep.h"

#include <QProcess>
#include <QStandardPaths>

#include "instances/BaseInstance.h"
#include "launch/LaunchTask.h"

LaunchCommandStep::LaunchCommandStep(LaunchTask* parent, QString command)
    : LaunchStep(parent), m_process(QStringConverter::System), m_command(std::move(command))
{
    m_process.setProcessEnvironment(parent->instance()->createEnvironment());
    connect(&m_process, &LoggedProcess::log, this, &LaunchStep::logLines);
    connect(&m_process, &LoggedProcess::outputEnded, this, &LaunchStep::outputEnded);
    connect(&m_process, &LoggedProcess::stateChanged, this, &LaunchCommandStep::on_state);
}

void LaunchCommandStep::executeTask()
{
    // Split first, then expand inside each word: a variable's value (an instance name) can add no words.
    QStringList words = QProcess::splitCommand(m_command);
    for (QString& word : words)
        word = m_parent->substituteVariables(word, false);
    emit logLine(runningText(m_parent->substituteVariables(m_command, false)), MessageLevel::Launcher);
    // Only blanks after substitution: there is nothing to start.
    if (words.isEmpty()) {
        fail(-1);
        return;
    }
    const QString program = words.takeFirst();
    if (program.contains('/')) {
        m_process.start(program, words, QIODevice::ReadWrite);
        return;
    }
    // A bare name is a walk over every PATH folder, done here rather than by the start.
    m_work.start([program](std::stop_token, PoolReporter&) { return QStandardPaths::findExecutable(program); },
                 [this, program, words](const PoolOutcome<QString>& found) {
                     if (m_work.endStoppedOrThrown(found))
                         return;
                     // Not found: the start fails and tells why, as it always did; only that end looks again.
                     m_process.start(found.value.isEmpty() ? program : found.value, words, QIODevice::ReadWrite);
                 });
}

void LaunchCommandStep::on_state(LoggedProcess::State state)
{
    switch (state) {
        case LoggedProcess::FailedToStart:
        case LoggedProcess::Crashed:
        case LoggedProcess::Aborted:
            fail(m_process.exitCode());
            return;
        case LoggedProcess::Finished:
            if (m_process.exitCode() != 0) {
                fail(m_process.exitCode());
                return;
            }
            emit logLine(succeededText(), MessageLevel::Launcher);
            emitSucceeded();
            return;
        case LoggedProcess::NotRunning:
        case LoggedProcess::Starting:
        case LoggedProcess::Running:
            return;
    }
}

void LaunchCommandStep::fail(int exitCode)
{
    const QString reason = failedText(exitCode);
    emit logLine(reason, MessageLevel::Fatal);
    emitFailed(reason);
}

bool LaunchCommandStep::abort()
{
    if (m_work.requestStop())
        return true;
    const LoggedProcess::State state = m_process.state();
    if (state == LoggedProcess::Starting || state == LoggedProcess::Running)
        m_process.kill();
    return true;
}
