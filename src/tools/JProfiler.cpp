#include "JProfiler.h"

#include <QDir>

#include "launch/LaunchTask.h"
#include "settings/SettingsObject.h"

void JProfiler::beginProfilingImpl(LaunchTask* process)
{
    listeningPort = globalSettings->get("JProfilerPort").toInt();
    const QString program = QDir(globalSettings->get("JProfilerPath").toString()).absoluteFilePath("bin/jpenable");
    startProfilerProcess(program,
                         {"-d", QString::number(process->pid()), "--gui", "-p", QString::number(listeningPort)},
                         tr("Listening on port: %1").arg(listeningPort));
}

void JProfilerFactory::registerSettings(SettingsObject* settings)
{
    settings->registerSetting("JProfilerPath");
    settings->registerSetting("JProfilerPort", 42042);
    globalSettings = settings;
}

BaseExternalTool* JProfilerFactory::createTool(BaseInstance* instance, QObject* parent)
{
    return new JProfiler(globalSettings, instance, parent);
}

bool JProfilerFactory::check(QString* error)
{
    return check(globalSettings->get("JProfilerPath").toString(), error);
}

bool JProfilerFactory::check(const QString& path, QString* error)
{
    if (path.isEmpty()) {
        *error = QObject::tr("Empty path");
        return false;
    }
    const QDir folder(path);
    if (!folder.exists()) {
        *error = QObject::tr("Path does not exist");
        return false;
    }
    // The attach program is not asked for: some installs name it differently, and it is only started later.
    if (!folder.exists("bin") || !(folder.exists("bin/jprofiler") || folder.exists("bin/jprofiler.exe")) ||
        !folder.exists("bin/agent.jar")) {
        *error = QObject::tr("Invalid JProfiler install");
        return false;
    }
    return true;
}
