#pragma once

#include <QString>

class BaseExternalTool;
class BaseInstance;
class QObject;
class SettingsObject;

// One kind of outside tool: its launcher-wide settings, the check of its install and the tools it makes.
class BaseExternalToolFactory
{
public:
    BaseExternalToolFactory() = default;
    virtual ~BaseExternalToolFactory() = default;
    Q_DISABLE_COPY_MOVE(BaseExternalToolFactory)

    virtual QString name() const = 0;
    // Registers the kind's settings and keeps the registry for the tools it makes.
    virtual void registerSettings(SettingsObject* settings) = 0;
    virtual BaseExternalTool* createTool(BaseInstance* instance, QObject* parent = nullptr) = 0;
    // The check of the path in the settings, read anew.
    virtual bool check(QString* error) = 0;
    // Looks at the disk only, so it may run on another thread.
    virtual bool check(const QString& path, QString* error) = 0;
    // The install path the settings hold, for check(path); empty for a kind that has none.
    virtual QString configuredPath() const { return {}; }

protected:
    SettingsObject* m_globalSettings = nullptr;
};
