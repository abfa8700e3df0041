/*
 * Keeps the editor's folder in the settings and looks into it for two different questions. check
 * tells whether a folder looks like an install, whatever system it is for, while programIn looks
 * for a script to start here. A folder with only mcedit.exe therefore passes the first and gives
 * an empty string from the second.
 */
#include "MCEditTool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "tools/ToolSettings.h"
#include "util/MainThreadCheck.h"

// The pointer is kept for path and setPath, so the settings must outlive this object.
MCEditTool::MCEditTool(SettingsObject* settings) : m_settings(settings)
{
    ToolSettings::mcEditPath.registerOn(*m_settings);
}

QString MCEditTool::path() const
{
    return ToolSettings::mcEditPath.get(*m_settings);
}

void MCEditTool::setPath(const QString& path)
{
    ToolSettings::mcEditPath.set(*m_settings, path);
}

bool MCEditTool::check(const QString& toolPath, QString& error)
{
    if (toolPath.isEmpty()) {
        error = QCoreApplication::translate("MCEditTool", "Path is empty");
        return false;
    }
    const QDir folder(toolPath);
    if (!folder.exists()) {
        error = QCoreApplication::translate("MCEditTool", "Path does not exist");
        return false;
    }
    for (const char* entry : {"mcedit.sh", "mcedit.py", "mcedit.exe", "Contents", "mcedit2.exe"}) {
        if (folder.exists(entry))
            return true;
    }
    error = QCoreApplication::translate("MCEditTool", "Path does not seem to be a MCEdit path");
    return false;
}

QString MCEditTool::programIn(const QString& toolPath)
{
    MainThreadCheck::warnIfMain("MCEdit program look-up");
    // An empty setting must not find a program in the current folder.
    if (toolPath.isEmpty())
        return {};
    // The editor's start scripts: this system starts no Windows programs.
    const QDir folder(toolPath);
    // In order of preference: with both present, mcedit.sh is returned. isFile passes over a
    // folder of that name.
    for (const char* program : {"mcedit.sh", "mcedit.py"}) {
        const QFileInfo file(folder.absoluteFilePath(program));
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return {};
}
