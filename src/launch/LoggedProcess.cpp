#include "LoggedProcess.h"

#include <QDebug>
#include <algorithm>
#include <limits>

namespace {
MessageLevel levelOf(QProcess::ProcessChannel channel)
{
    return channel == QProcess::StandardOutput ? MessageLevel::StdOut : MessageLevel::StdErr;
}

void warnWrongStateChange(LoggedProcess::State from, LoggedProcess::State to)
{
    qWarning().noquote() << QStringLiteral("Wrong state change for process from state %1 to %2")
                                .arg(static_cast<int>(from))
                                .arg(static_cast<int>(to));
}
}  // namespace

LoggedProcess::LoggedProcess(QStringConverter::Encoding encoding, QObject* parent)
    : LoggedProcess(encoding, ProcessOutputLines::Bounds{}, parent)
{}

LoggedProcess::LoggedProcess(QStringConverter::Encoding encoding, ProcessOutputLines::Bounds bounds, QObject* parent)
    : QProcess(parent), m_output(new ProcessOutputLines(this, encoding, bounds))
{
    connect(m_output, &ProcessOutputLines::lines, this,
            [this](const QStringList& lines, ProcessChannel channel) { emit log(lines, levelOf(channel)); });
    // The last words of a dying game often lack a line feed, and they are the ones worth reading.
    connect(m_output, &ProcessOutputLines::unfinishedLine, this,
            [this](const QString& line, ProcessChannel channel) { emit log({line}, levelOf(channel)); });
    connect(m_output, &ProcessOutputLines::skipped, this, [this](qint64 bytes) {
        emit log({tr("Left out %n byte(s) of the process's output here because it printed them faster than the "
                     "launcher could read them.",
                     nullptr, int(std::min<qint64>(bytes, std::numeric_limits<int>::max())))},
                 MessageLevel::Warning);
    });
    connect(this, &QProcess::finished, this, &LoggedProcess::on_exit);
    connect(this, &QProcess::errorOccurred, this, &LoggedProcess::on_error);
    connect(this, &QProcess::stateChanged, this, &LoggedProcess::on_stateChange);
}

LoggedProcess::~LoggedProcess()
{
    // The QProcess destructor kills the child and reports its end, when only the QProcess part is left:
    // our handlers must not hear of it.
    disconnect(this, nullptr, this, nullptr);
    disconnect(m_output, nullptr, this, nullptr);
    // QProcess kills and waits for a child it still counts as running; a detached game must survive us.
    if (m_detachable)
        setProcessState(QProcess::NotRunning);
}

void LoggedProcess::on_exit(int exit_code, QProcess::ExitStatus status)
{
    m_output->afterLastLines(this, [this, exit_code, status] { ended(exit_code, status); });
}

void LoggedProcess::ended(int exit_code, QProcess::ExitStatus status)
{
    m_exitCode = exit_code;
    emit outputEnded();
    if (m_aborting) {
        emit log({tr("Process was killed by user.")}, MessageLevel::Error);
        changeState(Aborted);
    } else if (status == QProcess::CrashExit) {
        const QString line =
            exit_code == -1 ? tr("Process crashed.") : tr("Process crashed with exitcode %1.").arg(exit_code);
        emit log({line}, MessageLevel::Launcher);
        changeState(Crashed);
    } else {
        emit log({tr("Process exited with code %1.").arg(exit_code)}, MessageLevel::Launcher);
        changeState(Finished);
    }
}

void LoggedProcess::on_error(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart)
        return;
    emit log({tr("The process failed to start: %1").arg(errorString())}, MessageLevel::Fatal);
    changeState(FailedToStart);
}

void LoggedProcess::on_stateChange(QProcess::ProcessState state)
{
    switch (state) {
        case QProcess::Starting:
            if (m_state != NotRunning)
                warnWrongStateChange(m_state, Starting);
            changeState(Starting);
            break;
        case QProcess::Running:
            if (m_state != Starting)
                warnWrongStateChange(m_state, Running);
            changeState(Running);
            break;
        case QProcess::NotRunning:
            break;
    }
}

void LoggedProcess::kill()
{
    // The child is gone and its end waits only for its last lines: that end is its own, not a kill's.
    if (QProcess::state() == QProcess::NotRunning)
        return;
    m_aborting = true;
    QProcess::kill();
}

void LoggedProcess::changeState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}
