#include "LoggedProcess.h"

#include <QDebug>
#include <QPointer>

#include "launch/StreamLines.h"

namespace {
void warnWrongStateChange(LoggedProcess::State from, LoggedProcess::State to)
{
    qWarning().noquote() << QStringLiteral("Wrong state change for process from state %1 to %2")
                                .arg(static_cast<int>(from))
                                .arg(static_cast<int>(to));
}
}  // namespace

struct LoggedProcess::Streams
{
    explicit Streams(QStringConverter::Encoding encoding) : out(encoding), err(encoding) {}

    QList<Lines> linesOf(const QList<Read>& reads)
    {
        QList<Lines> lines;
        lines.reserve(reads.size());
        for (const Read& read : reads)
            lines.append({(read.level == MessageLevel::StdOut ? out : err).take(read.bytes), read.level});
        return lines;
    }

    StreamLines out;
    StreamLines err;
};

LoggedProcess::LoggedProcess(QStringConverter::Encoding encoding, QObject* parent)
    : QProcess(parent)
    , m_streams(std::make_shared<Streams>(encoding))
    , m_reads(
          this,
          QStringLiteral("a process's output"),
          [streams = m_streams](const QList<Read>& reads) { return streams->linesOf(reads); },
          [this](const QList<Lines>& split) {
              const QPointer<LoggedProcess> self(this);
              for (const Lines& lines : split) {
                  emit log(lines.lines, lines.level);
                  if (!self)
                      return;
              }
          },
          // Reads of one stream in a row split as one: a character or line cut between them comes out whole.
          [](Read& last, Read& next) {
              if (last.level != next.level)
                  return false;
              last.bytes += next.bytes;
              return true;
          })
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

void LoggedProcess::on_stdOut()
{
    m_reads.add({readAllStandardOutput(), MessageLevel::StdOut});
}

void LoggedProcess::on_stdErr()
{
    m_reads.add({readAllStandardError(), MessageLevel::StdErr});
}

// The last words of a dying game often lack a line feed, and they are the ones worth reading.
void LoggedProcess::flushLeftovers()
{
    if (QString rest = m_streams->out.takeLeftover(); !rest.isEmpty())
        emit log({rest}, MessageLevel::StdOut);
    if (QString rest = m_streams->err.takeLeftover(); !rest.isEmpty())
        emit log({rest}, MessageLevel::StdErr);
}

void LoggedProcess::on_exit(int exit_code, QProcess::ExitStatus status)
{
    m_reads.afterLanded([this, exit_code, status] { ended(exit_code, status); });
}

void LoggedProcess::ended(int exit_code, QProcess::ExitStatus status)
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
