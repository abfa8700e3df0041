#pragma once

#include "instances/InertInstance.h"

// Stands for a folder whose instance type the launcher does not know: it loads and shows, but can neither
// launch, nor be edited, nor exported.
class NullInstance final : public InertInstance
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NullInstance)
public:
    NullInstance(SettingsObject* globalSettings, std::unique_ptr<SettingsObject> settings, const QString& rootDir);

    QString getStatusbarDescription() override;
    QString typeName() const override { return "Null"; }
    QStringList verboseDescription(std::shared_ptr<AuthSession>, std::shared_ptr<MinecraftTarget>) override
    {
        return {"Null instance - placeholder."};
    }
};
