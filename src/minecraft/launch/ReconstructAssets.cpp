#include "ReconstructAssets.h"

#include "gamefiles/AssetsUtils.h"
#include "launch/LaunchTask.h"
#include "minecraft/MinecraftInstance.h"
#include "minecraft/launch/LaunchFileChanges.h"
#include "versionmodel/LaunchProfile.h"

void ReconstructAssets::executeTask()
{
    MinecraftInstance* instance = m_instance;
    const auto profile = instance->getPackProfile()->getProfile();
    const auto assets = profile ? profile->getMinecraftAssets() : nullptr;
    if (!assets) {
        finish(false);
        return;
    }
    // An old game's layout is a copy of every object it names: on the launch's file queue.
    LaunchFileChanges::queue().run(
        this,
        [id = assets->id, resources = instance->resourcesDir()] {
            return AssetsUtils::reconstructAssets(id, resources);
        },
        [this](bool laidOut) { finish(laidOut); });
}

void ReconstructAssets::finish(bool laidOut)
{
    // An aborted launch has moved on.
    if (!isRunning())
        return;
    if (!laidOut)
        emit logLine("Failed to reconstruct Minecraft assets.", MessageLevel::Error);
    emitSucceeded();
}
