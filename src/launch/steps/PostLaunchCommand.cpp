#include "PostLaunchCommand.h"

#include "instances/BaseInstance.h"
#include "launch/LaunchTask.h"

PostLaunchCommand::PostLaunchCommand(LaunchTask* parent)
    : LaunchCommandStep(parent, parent->instance()->getPostExitCommand())
{}

QString PostLaunchCommand::runningText(const QString& command) const
{
    return tr("Running Post-Launch command: %1").arg(command);
}

QString PostLaunchCommand::failedText(int exitCode) const
{
    return tr("Post-Launch command failed with code %1.\n\n").arg(exitCode);
}

QString PostLaunchCommand::succeededText() const
{
    return tr("Post-Launch command ran successfully.\n\n");
}
