#pragma once

#include <QPointer>

#include "launch/LaunchStep.h"

class MinecraftInstance;

// Builds "minecraft.jar" in the bin folder from the game jar and the instance's jar mods, for the launch's
// lifetime only.
class ModMinecraftJar final : public LaunchStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModMinecraftJar)
public:
    ModMinecraftJar(LaunchTask* parent, MinecraftInstance* instance) : LaunchStep(parent), m_instance(instance) {}
    ~ModMinecraftJar() override = default;

    bool canAbort() const override { return false; }
    // True when no built jar is left in the bin folder.
    bool removeJar();

public Q_SLOTS:
    void finalize() override;

protected:
    void executeTask() override;

private:
    QString targetJar() const;

    QPointer<MinecraftInstance> m_instance;
};
