/*
 * Starts VisualVM on the game's process, and supplies the factory that registers the program's
 * path, checks a path and makes the tool. registerSettings has to come first, as it stores the
 * settings pointer that createTool and configuredPath use.
 */
#include "JVisualVM.h"

#include <QFileInfo>
#include <QStandardPaths>

#include "launch/LaunchTask.h"
#include "settings/Setting.h"
#include "settings/SettingsObject.h"
#include "tasks/GuardedPoolRun.h"
#include "tools/ToolSettings.h"

void JVisualVM::beginProfilingImpl(LaunchTask* process)
{
    startProfilerProcess(ToolSettings::jVisualVMPath.get(*m_globalSettings),
                         {"--openpid", QString::number(process->pid())}, tr("VisualVM started"));
}

void JVisualVMFactory::registerSettings(SettingsObject* settings)
{
    m_globalSettings = settings;
    // The default is the program found on the search path, a look into each of its folders: on the pool.
    const SettingPtr setting = ToolSettings::jVisualVMPath.registerOn(*settings, QString());
    runOnPoolFor(
        settings,
        [] {
            // findExecutable gives a null string when there is no such program. The second name is
            // then tried, and if that fails too the default stays empty.
            const QString found = QStandardPaths::findExecutable("jvisualvm");
            return found.isNull() ? QStandardPaths::findExecutable("visualvm") : found;
        },
        [setting](const QString& found) { setting->setDefault(found); });
}

BaseExternalTool* JVisualVMFactory::createTool(BaseInstance* instance, QObject* parent)
{
    return new JVisualVM(m_globalSettings, instance, parent);
}

bool JVisualVMFactory::check(QString* error)
{
    return check(configuredPath(), error);
}

QString JVisualVMFactory::configuredPath() const
{
    return ToolSettings::jVisualVMPath.get(*m_globalSettings);
}

bool JVisualVMFactory::check(const QString& path, QString* error)
{
    if (path.isEmpty()) {
        *error = QObject::tr("Empty path");
        return false;
    }
    const QFileInfo program(path);
    // A folder can carry the executable bit too, hence the isFile test. The name test accepts both
    // names of the look-up, since "jvisualvm" contains "visualvm".
    if (!program.isExecutable() || !program.isFile() || !program.fileName().contains("visualvm")) {
        *error = QObject::tr("Invalid path to VisualVM");
        return false;
    }
    return true;
}
