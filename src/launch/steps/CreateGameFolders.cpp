#include "CreateGameFolders.h"

#include <QFileInfo>

#include "filesystem/FileIO.h"
#include "filesystem/PathUtils.h"
#include "instances/BaseInstance.h"
#include "launch/LaunchTask.h"

void CreateGameFolders::executeTask()
{
    const QString gameRoot = m_parent->instance()->gameRoot();
    // A file of that name passes the existence check but holds no game.
    if (!FS::ensureFolderPathExists(gameRoot) || !QFileInfo(gameRoot).isDir()) {
        emit logLine("Couldn't create the main game folder", MessageLevel::Error);
        emitFailed(tr("Couldn't create the main game folder"));
        return;
    }
    // The game makes this one itself as well; it only matters for servers that send packs.
    if (!FS::ensureFolderPathExists(FS::PathCombine(gameRoot, "server-resource-packs")))
        emit logLine("Couldn't create the 'server-resource-packs' folder", MessageLevel::Error);
    emitSucceeded();
}
