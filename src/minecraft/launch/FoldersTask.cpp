#include "FoldersTask.h"

#include <QDir>

#include "minecraft/MinecraftInstance.h"
#include "tasks/GuardedPoolRun.h"
#include "util/MainThreadCheck.h"

void FoldersTask::executeTask()
{
    // Making a folder waits for the disk's journal: on the pool.
    runOnPoolFor(
        this,
        [gameRoot = m_instance->gameRoot()] {
            MainThreadCheck::warnIfMain("making the game folder");
            const QDir root(gameRoot);
            return root.exists() || root.mkpath(".");
        },
        [this](bool made) {
            if (!isRunning())
                return;
            if (made)
                emitSucceeded();
            else
                emitFailed(tr("Failed to create folder for Minecraft binaries."));
        });
}
