#pragma once

#include <QList>
#include <QWidget>

#include "GameSettingsServices.h"

class JavaSettingsWidget;
class KindSettingsGroup;
class MinecraftInstance;
class SettingsObject;
namespace Ui {
class MinecraftSettingsWidget;
}  // namespace Ui

// The game's window, console, play time, tweaks, native libraries, commands and environment; launcher-wide
// without an instance, else one instance's overrides behind check-box groups plus its own launch choices.
class MinecraftSettingsWidget : public QWidget
{
public:
    MinecraftSettingsWidget(MinecraftInstance* instance, GameSettingsServices services, QWidget* parent = nullptr);
    ~MinecraftSettingsWidget() override;
    Q_DISABLE_COPY_MOVE(MinecraftSettingsWidget)

    void loadSettings();
    void saveSettings();
    void openGlobalSettings();

    void updateAccountsMenu(SettingsObject& settings);
    bool isQuickPlaySupported() const;
    void saveSelectedLoaders();

    JavaSettingsWidget* javaSettings() const { return m_javaSettings; }

protected:
    SettingsObject* settings() const;

    MinecraftInstance* m_instance;
    GameSettingsServices m_services;

private:
    void setUpInstanceGroups();
    void loadInstanceGroups(SettingsObject& s);
    void saveInstanceGroups(SettingsObject& s);
    // The check-box groups of the rows with enabling settings.
    void addKindGroups();

    Ui::MinecraftSettingsWidget* ui;
    JavaSettingsWidget* m_javaSettings = nullptr;
    bool m_worldJoinSupported = false;
    // The instance's worlds came from the pool into the world choice.
    bool m_worldsListed = false;
    QList<KindSettingsGroup*> m_kindGroups;
};
