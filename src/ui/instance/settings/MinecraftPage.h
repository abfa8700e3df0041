#pragma once

#include "MinecraftSettingsWidget.h"
#include "ui/framework/BasePage.h"

// The launcher settings' "Minecraft" page: the game settings form over the global settings.
class MinecraftPage final : public MinecraftSettingsWidget, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MinecraftPage)
public:
    explicit MinecraftPage(GameSettingsServices services);
    ~MinecraftPage() override = default;

    QString id() const override { return "minecraft-settings"; }
    QString displayName() const override { return tr("Minecraft"); }
    QIcon icon() const override { return QIcon::fromTheme("minecraft"); }
    QString helpPage() const override { return "Minecraft-settings"; }
    bool apply() override;
};
