#pragma once

#include <QByteArray>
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
    QString targetFolder = QStringLiteral("mods");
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

// A file as the manifest lists it.
struct FileEntry
{
    qint32 projectId = 0;
    qint32 fileId = 0;
    bool required = true;
};

// Reads the manifest `data` holds into a fresh `manifest`, all but its files, which it returns as listed: a reader
// that needs only some of them (an update, those the installed version lacks) makes only those. Throws
// Json::JsonException for data that is no pack manifest of a known version or misses a required key, in the
// files too; what was read before stays in the record, which the caller then discards.
QList<FileEntry> readManifest(Manifest& manifest, const QByteArray& data);
// The same on the file at `filepath`; throws FS::FileSystemException for one that cannot be read or is larger than
// maxManifestBytes.
QList<FileEntry> readManifestFile(Manifest& manifest, const QString& filepath);
// Adds the files `entries` list to `manifest.files`, a later entry of one file id in place of an earlier one.
void addFiles(Manifest& manifest, const QList<FileEntry>& entries);

}  // namespace Flame
