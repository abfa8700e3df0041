#include "ReconstructAssets.h"

#include "gamefiles/AssetsUtils.h"
#include "launch/LaunchTask.h"
#include "minecraft/MinecraftInstance.h"
#include "versionmodel/LaunchProfile.h"

void ReconstructAssets::executeTask()
{
    MinecraftInstance* instance = m_instance;
    const auto profile = instance->getPackProfile()->getProfile();
    const auto assets = profile ? profile->getMinecraftAssets() : nullptr;
    if (!assets || !AssetsUtils::reconstructAssets(assets->id, instance->resourcesDir()))
        emit logLine("Failed to reconstruct Minecraft assets.", MessageLevel::Error);
    emitSucceeded();
}
