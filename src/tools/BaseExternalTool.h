#pragma once

#include <QObject>

class BaseInstance;
class SettingsObject;

// An outside program the launcher starts for one instance, owned by whatever asked for it.
class BaseExternalTool : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BaseExternalTool)
public:
    BaseExternalTool(SettingsObject* settings, BaseInstance* instance, QObject* parent = nullptr);
    ~BaseExternalTool() override = default;

protected:
    BaseInstance* m_instance;
    SettingsObject* m_globalSettings;
};
