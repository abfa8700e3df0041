#pragma once

#include <QString>

#include "gamefiles/AssetsIndex.h"
#include "versionfiles/MojangDownloadInfo.h"

// Which objects of an asset index are missing on disk: the index read, then every object file looked at.
struct AssetObjectCheck
{
    // The index file that was read.
    QString indexPath;
    bool indexRead = false;
    // The SHA-1 of the bytes read from it, lower-case hex: which index the check is of. Empty when the file
    // could not be read.
    QString indexSha1;
    // The objects of the index that are not on disk.
    AssetsIndex missing;

    // Whether the bytes read hold the content that the version names by its SHA-1; never for an index without
    // one.
    bool holds(const MojangAssetIndexInfo& assets) const;

    // Reads thousands of files: for the pool.
    static AssetObjectCheck of(const QString& indexId, const QString& indexPath);
};
