/*
 * Connects a step's signals to its launch task, so steps report by emitting.
 */
#include "LaunchStep.h"

#include "launch/LaunchTask.h"

LaunchStep::LaunchStep(LaunchTask* parent) : Task(true), m_parent(parent)
{
    // This sets the launch to Waiting, without which LaunchTask::proceed() would not pass the go
    // back.
    connect(this, &LaunchStep::readyForLaunch, parent, &LaunchTask::onReadyForLaunch);
    connect(this, &LaunchStep::logLine, parent, &LaunchTask::onLogLine);
    connect(this, &LaunchStep::logLines, parent, &LaunchTask::onLogLines);
    connect(this, &LaunchStep::outputEnded, parent, &LaunchTask::onOutputEnded);
    connect(this, &LaunchStep::progressReportingRequest, parent, &LaunchTask::onProgressReportingRequested);
}
