#pragma once

#include <QPointer>

#include "launch/LaunchStep.h"

class MinecraftInstance;

// An offline launch downloads nothing, so it stops here when a library file is not on disk yet. The files are
// looked for on the pool; an aborted launch drops what the look found.
class EnsureOfflineLibraries final : public LaunchStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EnsureOfflineLibraries)
public:
    EnsureOfflineLibraries(LaunchTask* parent, MinecraftInstance* instance) : LaunchStep(parent), m_instance(instance)
    {}
    ~EnsureOfflineLibraries() override = default;

    bool canAbort() const override { return true; }

protected:
    void executeTask() override;

private:
    void finish(const QStringList& missing);

    QPointer<MinecraftInstance> m_instance;
};
