#pragma once

#include <QString>

#include "archive/Hashing.h"
#include "util/MainThreadCheck.h"

// The digest of a test's own file, taken on the main thread where the check allows it.
inline QString fixtureHash(const QString& path, Hashing::Algorithm algorithm)
{
    const MainThreadCheck::AllowedHere allowed;
    return Hashing::hash(path, algorithm);
}
