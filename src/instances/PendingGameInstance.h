#pragma once

#include "instances/InertInstance.h"

// Stands for a game instance where no game instance type was handed in: the folder loads with all its
// common settings and shows, but says plainly that it cannot be launched; nothing pretends to run.
class PendingGameInstance final : public InertInstance
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PendingGameInstance)
public:
    PendingGameInstance(SettingsObject* globalSettings,
                        std::unique_ptr<SettingsObject> settings,
                        const QString& rootDir);

    QString getStatusbarDescription() override;
    QString typeName() const override { return "Minecraft"; }
    QStringList verboseDescription(std::shared_ptr<AuthSession>, std::shared_ptr<MinecraftTarget>) override;
};
