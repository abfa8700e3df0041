#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include "modplatform/ModIndex.h"
#include "modplatform/ResourceType.h"

// A CurseForge pack's "manifest.json" in memory: the game and loaders it runs on, its identity, the folder
// copied over the game folder and the platform files (project and file id pairs) to download.
namespace Flame {

// One platform file of a pack. The reader fills the ids; the file resolution fills the records.
struct File
{
    qint32 projectId = 0;
    qint32 fileId = 0;
    // False for a file the player may choose to leave out.
    bool required = true;
    ModPlatform::IndexedPack pack;
    ModPlatform::IndexedVersion version;
    // Folder below the game folder that receives the file.
    QString targetFolder = "mods";
    ModPlatform::ResourceType resourceType = ModPlatform::ResourceType::Unknown;
};

struct Modloader
{
    // The loader and its version in one text, such as "forge-47.2.0".
    QString id;
    bool primary = false;
};

struct Minecraft
{
    QString version;
    QString libraries;
    QList<Modloader> modLoaders;
    // MiB; 0 when the pack names none.
    qint32 recommendedRam = 0;
};

struct Manifest
{
    QString manifestType;
    qint32 manifestVersion = 0;
    Minecraft minecraft;
    QString name;
    QString version;
    QString author;
    // By file id, so every pass over the files runs in ascending file id.
    QMap<qint32, File> files;
    QString overrides;
    bool isLoaded = false;
};

// A pack of thousands of files lists them in a few MiB; anything much larger is no manifest.
constexpr qint64 maxManifestBytes = qint64(32) << 20;

// Reads the manifest at `filepath` into a fresh `manifest`. Throws Json::JsonException for a file that is no
// pack manifest of a known version or misses a required key, FS::FileSystemException for one that cannot be
// read or is larger than maxManifestBytes; what was read before stays in the record, which the caller then
// discards.
void loadManifest(Manifest& manifest, const QString& filepath);
// The same on bytes already read.
void loadManifestData(Manifest& manifest, const QByteArray& data);

}  // namespace Flame
