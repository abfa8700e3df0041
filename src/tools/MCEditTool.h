#pragma once

#include <QString>

class SettingsObject;

// The world editor: the folder of its install kept in the launcher-wide settings, and the program in it.
class MCEditTool final
{
public:
    // Registers the folder setting.
    explicit MCEditTool(SettingsObject* settings);

    QString path() const;
    void setPath(const QString& path);
    bool check(const QString& toolPath, QString& error);
    // Absolute; empty when the tool folder holds no program this system can start. Disk work.
    static QString programIn(const QString& toolPath);

private:
    SettingsObject* m_settings;
};
