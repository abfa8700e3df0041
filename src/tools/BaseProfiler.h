#pragma once

#include <QProcess>

#include "tools/BaseExternalTool.h"

class LaunchTask;

// A profiler attached to the game process of one launch; the launch waits for one of its two signals.
class BaseProfiler : public BaseExternalTool
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BaseProfiler)
public:
    using BaseExternalTool::BaseExternalTool;
    // A profiler still running is let go without a wait for its end.
    ~BaseProfiler() override;

public Q_SLOTS:
    void beginProfiling(LaunchTask* process);
    void abortProfiling();

Q_SIGNALS:
    // The profiler is in place and the game may go on; the message is for the player.
    void readyToLaunch(const QString& message);
    // The profiler failed, also after readyToLaunch; the launch must stop.
    void abortLaunch(const QString& message);

protected:
    virtual void beginProfilingImpl(LaunchTask* process) = 0;
    virtual void abortProfilingImpl();

    // Starts the profiler program; it reports readyMessage once it runs and aborts the launch when it cannot
    // start or crashes later.
    void startProfilerProcess(const QString& program, const QStringList& arguments, const QString& readyMessage);

    QProcess* m_profilerProcess = nullptr;
};
