#pragma once

#include <QString>

#include "filesystem/PathUtils.h"
#include "util/MainThreadCheck.h"

// Whether `path` names a program, looked up on the test's thread where the launcher looks on the pool.
inline bool resolvesHere(const QString& path)
{
    const MainThreadCheck::AllowedHere allowed;
    return !FS::ResolveExecutable(path).isEmpty();
}
