#include "JProfiler.h"

#include <QDir>

#include "launch/LaunchTask.h"
#include "settings/SettingsObject.h"

void JProfiler::beginProfilingImpl(LaunchTask* process)
{
    m_listeningPort = m_globalSettings->get("JProfilerPort").toInt();
    // The attach program of the install for this system, which has no Windows programs.
    const QString program = QDir(m_globalSettings->get("JProfilerPath").toString()).absoluteFilePath("bin/jpenable");
    startProfilerProcess(program,
                         {"-d", QString::number(process->pid()), "--gui", "-p", QString::number(m_listeningPort)},
                         tr("Listening on port: %1").arg(m_listeningPort));
}

void JProfilerFactory::registerSettings(SettingsObject* settings)
{
    settings->registerSetting("JProfilerPath");
    settings->registerSetting("JProfilerPort", 42042);
    m_globalSettings = settings;
}

BaseExternalTool* JProfilerFactory::createTool(BaseInstance* instance, QObject* parent)
{
    return new JProfiler(m_globalSettings, instance, parent);
}

bool JProfilerFactory::check(QString* error)
{
    return check(m_globalSettings->get("JProfilerPath").toString(), error);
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
    // The attach program is not asked for: it is only needed once profiling starts.
    if (!folder.exists("bin") || !(folder.exists("bin/jprofiler") || folder.exists("bin/jprofiler.exe")) ||
        !folder.exists("bin/agent.jar")) {
        *error = QObject::tr("Invalid JProfiler install");
        return false;
    }
    return true;
}
