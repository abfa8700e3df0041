#include "LoggedProcess.h"

#include <QDebug>
#include <utility>

namespace {
void warnWrongStateChange(LoggedProcess::State from, LoggedProcess::State to)
{
    qWarning().noquote() << QStringLiteral("Wrong state change for process from state %1 to %2")
                                .arg(static_cast<int>(from))
                                .arg(static_cast<int>(to));
}
}  // namespace

LoggedProcess::LoggedProcess(QStringConverter::Encoding encoding, QObject* parent)
    : QProcess(parent), m_stderrDecoder(encoding), m_stdoutDecoder(encoding)
{
    connect(this, &QProcess::readyReadStandardOutput, this, &LoggedProcess::on_stdOut);
    connect(this, &QProcess::readyReadStandardError, this, &LoggedProcess::on_stdErr);
    connect(this, &QProcess::finished, this, &LoggedProcess::on_exit);
    connect(this, &QProcess::errorOccurred, this, &LoggedProcess::on_error);
    connect(this, &QProcess::stateChanged, this, &LoggedProcess::on_stateChange);
}

LoggedProcess::~LoggedProcess()
{
    // The QProcess destructor kills the child and reports its end, when only the QProcess part is left:
    // our handlers must not hear of it.
    disconnect(this, nullptr, this, nullptr);
    // QProcess kills and waits for a child it still counts as running; a detached game must survive us.
    if (m_detachable)
        setProcessState(QProcess::NotRunning);
}

QStringList LoggedProcess::reprocess(const QByteArray& data, QStringDecoder& decoder, QString& leftover)
{
    QString text = decoder.isValid() ? decoder.decode(data) : QString();
    text.prepend(leftover);
    text.remove(u'\r');
    QStringList lines = text.split(u'\n');
    leftover = lines.takeLast();
    return lines;
}

void LoggedProcess::on_stdOut()
{
    emit log(reprocess(readAllStandardOutput(), m_stdoutDecoder, m_stdoutLeftover), MessageLevel::StdOut);
}

void LoggedProcess::on_stdErr()
{
    emit log(reprocess(readAllStandardError(), m_stderrDecoder, m_stderrLeftover), MessageLevel::StdErr);
}

// The last words of a dying game often lack a line feed, and they are the ones worth reading.
void LoggedProcess::flushLeftovers()
{
    if (!m_stdoutLeftover.isEmpty())
        emit log({std::exchange(m_stdoutLeftover, QString())}, MessageLevel::StdOut);
    if (!m_stderrLeftover.isEmpty())
        emit log({std::exchange(m_stderrLeftover, QString())}, MessageLevel::StdErr);
}

void LoggedProcess::on_exit(int exit_code, QProcess::ExitStatus status)
{
    m_exitCode = exit_code;
    flushLeftovers();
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
