#pragma once

#include <QPointer>

#include "launch/LaunchStep.h"

class MinecraftInstance;

// Puts "minecraft.jar" in the bin folder, built from the game jar and the instance's jar mods, for the launch's
// lifetime only. The work is done on the pool; between launches the jar is kept in the bin folder under
// another name with what it was built from, and built again only when the game jar or a jar mod changed.
class ModMinecraftJar final : public LaunchStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModMinecraftJar)
public:
    ModMinecraftJar(LaunchTask* parent, MinecraftInstance* instance) : LaunchStep(parent), m_instance(instance) {}
    ~ModMinecraftJar() override = default;

    bool canAbort() const override { return false; }

public Q_SLOTS:
    void finalize() override;

protected:
    void executeTask() override;

private:
    QPointer<MinecraftInstance> m_instance;
    // The bin folder as the launch found it; empty when the step never ran.
    QString m_binRoot;
    // Whether the launch put a jar in place, to be kept for the next one.
    bool m_placed = false;
};
