/*
 * Answers several questions about a path from one QFileInfo, with all answers false for an empty
 * path.
 */
#include "PathFacts.h"

#include <QFileInfo>

#include "util/MainThreadCheck.h"

namespace FS {
PathFacts lookAtPath(const QString& path)
{
    MainThreadCheck::warnIfMain("look at a path");
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    return {info.exists(), info.isFile(), info.isDir(), info.isExecutable()};
}
}  // namespace FS
