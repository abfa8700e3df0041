/*
 * Starts JProfiler's attach program on the game's process, and supplies the factory that registers
 * the settings, checks an install folder and makes the tool. The factory's registerSettings has to
 * run first: it stores the settings pointer that createTool hands to the new tool and that
 * configuredPath reads through.
 */
#include "JProfiler.h"

#include <QDir>

#include "launch/LaunchTask.h"
#include "tools/ToolSettings.h"

void JProfiler::beginProfilingImpl(LaunchTask* process)
{
    // Read once and kept, so the port given to the program and the one shown to the user are the
    // same.
    m_listeningPort = ToolSettings::jProfilerPort.get(*m_globalSettings);
    // The attach program of the install for this system, which has no Windows programs.
    const QString program = QDir(ToolSettings::jProfilerPath.get(*m_globalSettings)).absoluteFilePath("bin/jpenable");
    startProfilerProcess(program,
                         {"-d", QString::number(process->pid()), "--gui", "-p", QString::number(m_listeningPort)},
                         tr("Listening on port: %1").arg(m_listeningPort));
}

void JProfilerFactory::registerSettings(SettingsObject* settings)
{
    ToolSettings::jProfilerPath.registerOn(*settings);
    ToolSettings::jProfilerPort.registerOn(*settings);
    m_globalSettings = settings;
}

BaseExternalTool* JProfilerFactory::createTool(BaseInstance* instance, QObject* parent)
{
    return new JProfiler(m_globalSettings, instance, parent);
}

bool JProfilerFactory::check(QString* error)
{
    return check(configuredPath(), error);
}

QString JProfilerFactory::configuredPath() const
{
    return ToolSettings::jProfilerPath.get(*m_globalSettings);
}

bool JProfilerFactory::check(const QString& path, QString* error)
{
    // Refused before the folder test because QDir takes an empty path for the current folder.
    // `error` is written only on failure and must point to a string.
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
