#include "FoldersTask.h"

#include <QDir>

#include "minecraft/MinecraftInstance.h"

void FoldersTask::executeTask()
{
    const QDir gameRoot(m_instance->gameRoot());
    if (gameRoot.exists() || gameRoot.mkpath(".")) {
        emitSucceeded();
        return;
    }
    emitFailed(tr("Failed to create folder for Minecraft binaries."));
}
