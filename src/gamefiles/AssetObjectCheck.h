#pragma once

#include <QString>

#include "gamefiles/AssetsIndex.h"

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

    // Reads thousands of files: for the pool.
    static AssetObjectCheck of(const QString& indexId, const QString& indexPath);
};
