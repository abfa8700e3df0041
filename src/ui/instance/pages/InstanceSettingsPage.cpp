#include "InstanceSettingsPage.h"

#include "minecraft/MinecraftInstance.h"
#include "settings/SettingsObject.h"

InstanceSettingsPage::InstanceSettingsPage(MinecraftInstance* instance, GameSettingsServices services, QWidget* parent)
    : MinecraftSettingsWidget(instance, std::move(services), parent)
{
    if (m_services.followGlobalSettings)
        m_services.followGlobalSettings(
            this, [this] { apply(); }, [this] { loadSettings(); });
}

bool InstanceSettingsPage::apply()
{
    SettingsObject* s = m_instance->settings();
    s->suspendSave();
    // Every group writes several keys; the file is written once, also when saving throws.
    struct Resume
    {
        SettingsObject* settings;
        ~Resume() { settings->resumeSave(); }
    } resume{s};
    saveSettings();
    return true;
}
