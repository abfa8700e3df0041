#include "FoldersTask.h"

#include <QDir>

#include "minecraft/MinecraftInstance.h"
#include "tasks/GuardedPoolRun.h"
#include "util/MainThreadCheck.h"

namespace {
// On the pool.
bool makeGameFolder(const QString& path)
{
    MainThreadCheck::warnIfMain("making the game folder");
    const QDir gameRoot(path);
    return gameRoot.exists() || gameRoot.mkpath(".");
}
}  // namespace

void FoldersTask::executeTask()
{
    runOnPoolFor(
        this, [path = m_instance->gameRoot()] { return makeGameFolder(path); },
        [this](bool made) {
            if (!isRunning())
                return;
            if (made)
                emitSucceeded();
            else
                emitFailed(tr("Failed to create folder for Minecraft binaries."));
        });
}
