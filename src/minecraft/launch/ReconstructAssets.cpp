#include "ReconstructAssets.h"

#include "gamefiles/AssetsUtils.h"
#include "launch/LaunchTask.h"
#include "minecraft/MinecraftInstance.h"
#include "tasks/GuardedPoolRun.h"
#include "versionmodel/LaunchProfile.h"

void ReconstructAssets::executeTask()
{
    MinecraftInstance* instance = m_instance;
    const auto profile = instance->getPackProfile()->getProfile();
    const auto assets = profile ? profile->getMinecraftAssets() : nullptr;
    if (!assets) {
        emit logLine("Failed to reconstruct Minecraft assets.", MessageLevel::Error);
        emitSucceeded();
        return;
    }
    // The index is read and old layouts get a copy of every object: on the pool.
    runOnPoolFor(
        this,
        [id = assets->id, resources = instance->resourcesDir()] {
            return AssetsUtils::reconstructAssets(id, resources);
        },
        [this](bool reconstructed) {
            if (!reconstructed)
                emit logLine("Failed to reconstruct Minecraft assets.", MessageLevel::Error);
            emitSucceeded();
        });
}
