#include "PreLaunchCommand.h"

#include "instances/BaseInstance.h"
#include "launch/LaunchTask.h"

PreLaunchCommand::PreLaunchCommand(LaunchTask* parent)
    : LaunchCommandStep(parent, parent->instance()->getPreLaunchCommand())
{}

QString PreLaunchCommand::runningText(const QString& command) const
{
    return tr("Running Pre-Launch command: %1").arg(command);
}

QString PreLaunchCommand::failedText(int exitCode) const
{
    return tr("Pre-Launch command failed with code %1.\n\n").arg(exitCode);
}

QString PreLaunchCommand::succeededText() const
{
    return tr("Pre-Launch command ran successfully.\n\n");
}
