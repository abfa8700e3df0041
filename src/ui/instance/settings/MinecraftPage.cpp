/*
 * Connects the global form to the page framework; apply() always accepts.
 */
#include "MinecraftPage.h"

MinecraftPage::MinecraftPage(GameSettingsServices services) : MinecraftSettingsWidget(nullptr, std::move(services)) {}

bool MinecraftPage::apply()
{
    saveSettings();
    return true;
}
