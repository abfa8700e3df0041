#pragma once

#include "ui/framework/BasePage.h"
#include "ui/instance/settings/MinecraftSettingsWidget.h"

// An instance window's "Settings" page: the game settings form over the instance's overrides. It saves
// before the launcher settings open and reloads once they were applied, so groups that follow the global
// values show the new ones.
class InstanceSettingsPage final : public MinecraftSettingsWidget, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstanceSettingsPage)
public:
    InstanceSettingsPage(MinecraftInstance* instance, GameSettingsServices services, QWidget* parent = nullptr);
    ~InstanceSettingsPage() override = default;

    QString id() const override { return "settings"; }
    QString displayName() const override { return tr("Settings"); }
    QIcon icon() const override { return QIcon::fromTheme("instance-settings"); }
    QString helpPage() const override { return "Instance-settings"; }
    bool apply() override;
};
