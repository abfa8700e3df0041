#include "CreateGameFolders.h"

#include <QFileInfo>
#include <memory>

#include "filesystem/FileIO.h"
#include "filesystem/PathUtils.h"
#include "instances/BaseInstance.h"
#include "launch/LaunchTask.h"
#include "tasks/SerialPoolQueue.h"
#include "util/MainThreadCheck.h"

namespace {
enum class Made { Both, NoGameFolder, NoPackFolder };

// On the pool.
Made makeFolders(const QString& gameRoot)
{
    MainThreadCheck::warnIfMain("making the game folders");
    // A file of that name passes the existence check but holds no game.
    if (!FS::ensureFolderPathExists(gameRoot) || !QFileInfo(gameRoot).isDir())
        return Made::NoGameFolder;
    // The game makes this one itself as well; it only matters for servers that send packs.
    return FS::ensureFolderPathExists(FS::PathCombine(gameRoot, "server-resource-packs")) ? Made::Both
                                                                                          : Made::NoPackFolder;
}
}  // namespace

void CreateGameFolders::executeTask()
{
    const QString gameRoot = m_parent->instance()->gameRoot();
    auto made = std::make_shared<Made>(Made::NoGameFolder);
    SerialPoolQueue::ofFolder(gameRoot).run(
        this,
        [gameRoot, made] {
            *made = makeFolders(gameRoot);
            return true;
        },
        [this, made](bool) {
            if (!isRunning())
                return;
            if (*made == Made::NoGameFolder) {
                emit logLine("Couldn't create the main game folder", MessageLevel::Error);
                emitFailed(tr("Couldn't create the main game folder"));
                return;
            }
            if (*made == Made::NoPackFolder)
                emit logLine("Couldn't create the 'server-resource-packs' folder", MessageLevel::Error);
            emitSucceeded();
        });
}
