#include "FoldersTask.h"

#include <QDir>

#include "minecraft/GameFolders.h"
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
    // The game folder's name is looked up here as well, so the instance never looks on this thread.
    struct Made
    {
        QVariant look;
        bool made = false;
    };
    runOnPoolFor(
        this,
        [look = m_instance->folderLook(), root = m_instance->instanceRoot()] {
            const QVariant found = look();
            return Made{found, makeGameFolder(GameFolders(root, found.toBool()).gameRoot())};
        },
        [this](const Made& made) {
            if (!isRunning())
                return;
            if (m_instance)
                m_instance->takeFolderLook(made.look);
            if (made.made)
                emitSucceeded();
            else
                emitFailed(tr("Failed to create folder for Minecraft binaries."));
        });
}
