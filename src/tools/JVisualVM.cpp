#include "JVisualVM.h"

#include <QFileInfo>
#include <QStandardPaths>

#include "launch/LaunchTask.h"
#include "tools/ToolSettings.h"

void JVisualVM::beginProfilingImpl(LaunchTask* process)
{
    startProfilerProcess(ToolSettings::jVisualVMPath.get(*m_globalSettings),
                         {"--openpid", QString::number(process->pid())}, tr("VisualVM started"));
}

void JVisualVMFactory::registerSettings(SettingsObject* settings)
{
    QString defaultValue = QStandardPaths::findExecutable("jvisualvm");
    if (defaultValue.isNull())
        defaultValue = QStandardPaths::findExecutable("visualvm");
    ToolSettings::jVisualVMPath.registerOn(*settings, defaultValue);
    m_globalSettings = settings;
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
    if (!program.isExecutable() || !program.isFile() || !program.fileName().contains("visualvm")) {
        *error = QObject::tr("Invalid path to VisualVM");
        return false;
    }
    return true;
}
