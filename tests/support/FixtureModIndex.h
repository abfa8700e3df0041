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

// A mod's record as a Modrinth download leaves it: project "p-<slug>", version "v-<slug>", the file "<slug>.jar"
// and its sha512 `hash`.
inline Packwiz::V1::Mod modrinthFixtureRecord(const QString& slug,
                                              const QString& hash,
                                              ModPlatform::ModLoaderTypes loaders = ModPlatform::Fabric,
                                              const QString& versionNumber = "1.0")
{
    Packwiz::V1::Mod record;
    record.slug = slug;
    record.name = slug;
    record.filename = slug + ".jar";
    record.provider = ModPlatform::ResourceProvider::MODRINTH;
    record.projectId = "p-" + slug;
    record.fileId = "v-" + slug;
    record.hashFormat = "sha512";
    record.hash = hash;
    record.loaders = loaders;
    record.versionNumber = versionNumber;
    return record;
}
