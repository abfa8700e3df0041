#include "BaseExternalTool.h"

BaseExternalTool::BaseExternalTool(SettingsObject* settings, BaseInstance* instance, QObject* parent)
    : QObject(parent), m_instance(instance), m_globalSettings(settings)
{}
