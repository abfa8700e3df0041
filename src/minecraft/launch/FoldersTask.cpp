#include "FoldersTask.h"

#include <QDir>

#include "minecraft/MinecraftInstance.h"
#include "tasks/GuardedPoolRun.h"
#include "util/MainThreadCheck.h"

void FoldersTask::executeTask()
{
    runOnPoolFor(
        this,
        [root = m_instance->gameRoot()] {
            MainThreadCheck::warnIfMain("making the game folder");
            const QDir gameRoot(root);
            return gameRoot.exists() || gameRoot.mkpath(".");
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
