#pragma once

#include <QPointer>
#include <atomic>
#include <memory>

#include "launch/LaunchStep.h"

class MinecraftInstance;

// Lays the assets out the way old game versions read them, on the pool; a failure only costs sounds and
// textures.
class ReconstructAssets final : public LaunchStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReconstructAssets)
public:
    ReconstructAssets(LaunchTask* parent, MinecraftInstance* instance) : LaunchStep(parent), m_instance(instance) {}
    ~ReconstructAssets() override = default;

    bool canAbort() const override { return true; }

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    void finish(bool laidOut);

    QPointer<MinecraftInstance> m_instance;
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
};
