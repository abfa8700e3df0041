#pragma once

#include <QString>

#include "net/HttpMetaCache.h"
#include "util/MainThreadCheck.h"

// The cache's answer for a file, looked up on the test's own thread: the test drives the look-up that the
// launcher runs off the GUI thread, so its file look is allowed here.
inline MetaEntry::Ptr resolveHere(HttpMetaCache& cache,
                                  const QString& base,
                                  const QString& resourcePath,
                                  const QString& expectedETag = {})
{
    const MainThreadCheck::AllowedHere lookingUp;
    return cache.resolveEntry(base, resourcePath, expectedETag);
}

// A cached file's time as the cache records it, taken on the test's own thread.
inline qint64 fileTimeHere(const QString& path)
{
    const MainThreadCheck::AllowedHere looking;
    return MetaEntry::fileModifiedMSecs(path);
}

// The cache's index read on the test's own thread, where the launcher reads it on the pool.
inline void loadHere(HttpMetaCache& cache)
{
    const MainThreadCheck::AllowedHere reading;
    cache.Load();
}
