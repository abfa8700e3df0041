#pragma once

#include "modplatform/packwiz/Packwiz.h"
#include "util/MainThreadCheck.h"

// A test's own metadata record, written as the launcher writes it, on the main thread where the check allows it.
inline bool writeFixtureModIndex(const QDir& index,
                                 const Packwiz::V1::Mod& mod,
                                 const ModPlatform::PlatformRegistry& platforms)
{
    const MainThreadCheck::AllowedHere allowed;
    return Packwiz::V1::updateModIndex(index, mod, platforms);
}
