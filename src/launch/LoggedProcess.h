#pragma once

#include <QProcess>
#include <QString>
#include <QStringConverter>
#include <QStringList>

#include "logs/MessageLevel.h"
#include "tasks/ProcessOutputLines.h"

// A child process of the launch whose output arrives as whole lines with a level, together with lines of its
// own about how the process started and ended, and whose life is reduced to one state value. The output is
// decoded and split off the GUI thread, in the order it was read, the streams interleaved as they came; the
// process's end is told after its last lines. Output that comes faster than it can be split is left out past a
// bound, with a line in its place saying how much.
class LoggedProcess final : public QProcess
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoggedProcess)
public:
    enum State {
        NotRunning = 0,
        Starting = 1,
        FailedToStart = 2,
        Running = 3,
        Finished = 4,
        Crashed = 5,
        Aborted = 6,
    };
    Q_ENUM(State)

    explicit LoggedProcess(QStringConverter::Encoding encoding, QObject* parent = nullptr);
    LoggedProcess(QStringConverter::Encoding encoding, ProcessOutputLines::Bounds bounds, QObject* parent = nullptr);
    ~LoggedProcess() override;

    State state() const { return m_state; }
    int exitCode() const { return m_exitCode; }
    // A detachable process leaves its child running when the object is destroyed.
    void setDetachable(bool detachable) { m_detachable = detachable; }
    // Output read and not yet split into lines.
    qsizetype heldOutputBytes() const { return m_output->heldBytes(); }

Q_SIGNALS:
    void log(QStringList lines, MessageLevel level);
    // Both streams have delivered their last text; the process's own lines about its end follow.
    void outputEnded();
    void stateChanged(LoggedProcess::State state);

public Q_SLOTS:
    void kill();

private Q_SLOTS:
    void on_exit(int exit_code, QProcess::ExitStatus status);
    void on_error(QProcess::ProcessError error);
    void on_stateChange(QProcess::ProcessState state);

private:
    void ended(int exit_code, QProcess::ExitStatus status);
    void changeState(State state);

    ProcessOutputLines* m_output;
    State m_state = NotRunning;
    int m_exitCode = 0;
    bool m_aborting = false;
    bool m_detachable = false;
};
