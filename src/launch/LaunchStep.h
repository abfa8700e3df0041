#pragma once

#include <QString>
#include <QStringList>

#include "logs/MessageLevel.h"
#include "tasks/Task.h"

class LaunchTask;

// One step of a launch. It writes into the launch's log through its log signals and may pause the launch
// until the launch task passes the go back through proceed().
class LaunchStep : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LaunchStep)
public:
    explicit LaunchStep(LaunchTask* parent);
    ~LaunchStep() override = default;

    bool wasAborted() const { return m_state == State::AbortedByUser; }

Q_SIGNALS:
    void logLines(QStringList lines, MessageLevel level);
    void logLine(QString line, MessageLevel level);
    // The output of the step's child process is complete.
    void outputEnded();
    void readyForLaunch();
    void progressReportingRequest();

public Q_SLOTS:
    // The go after this step paused the launch.
    virtual void proceed() {}
    // Every started step gets this once when the launch ends, latest step first.
    virtual void finalize() {}

protected:
    LaunchTask* m_parent;
};
