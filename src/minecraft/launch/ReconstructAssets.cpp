/*
 * Queues the asset reconstruction and ends the step from its landing, with a shared Reconstruction
 * carrying the outcome back. A missing asset entry, an unread index or failed copies are logged,
 * and the step still succeeds. Only an abort ends it otherwise, through a flag shared with the
 * work.
 */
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
        emit logLine("Failed to reconstruct Minecraft assets.", MessageLevel::Error);
        emitSucceeded();
        return;
    }
    // On the launch files' queue: the copies never race another launch's making or removing of the same files.
    auto result = std::make_shared<AssetsUtils::Reconstruction>();
    LaunchFileChanges::queue().run(
        this,
        [id = assets->id, resources = instance->resourcesDir(), stop = m_stop, result] {
            *result = AssetsUtils::reconstructAssets(id, resources, stop.get());
            return result->indexRead && !result->stopped;
        },
        [this, result](bool) {
            if (!isRunning())
                return;
            // Checked before the result, so an abort counts even when the copying had already
            // finished.
            if (m_stop->load()) {
                emitAborted();
                return;
            }
            if (!result->indexRead)
                emit logLine("Failed to reconstruct Minecraft assets.", MessageLevel::Error);
            else if (result->failed > 0)
                emit logLine(QString("%1 asset files could not be copied; some sounds or textures may be missing.")
                                 .arg(result->failed),
                             MessageLevel::Warning);
            emitSucceeded();
        });
}

bool ReconstructAssets::abort()
{
    // Returns at once; emitAborted() follows when the work lands.
    m_stop->store(true);
    return true;
}
