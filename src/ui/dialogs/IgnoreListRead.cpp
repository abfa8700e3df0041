/*
 * Puts the proxy into its reading state before queuing the read, and copies the name for the
 * pool's use.
 */
#include "IgnoreListRead.h"

#include "filesystem/FileIgnoreProxy.h"
#include "tasks/GuardedPoolRun.h"

void readIgnoreList(FileIgnoreProxy* proxy, const QString& fileName)
{
    proxy->startListRead();
    runOnPoolFor(
        proxy, [fileName] { return FileIgnoreProxy::readBlockedPaths(fileName); },
        [proxy](const std::optional<QStringList>& paths) { proxy->takeBlockedPaths(paths); });
}
