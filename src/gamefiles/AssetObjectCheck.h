#pragma once

#include <QString>

#include "gamefiles/AssetsIndex.h"

// Which objects of an asset index are missing on disk: the index read, then every object file looked at.
struct AssetObjectCheck
{
    // The index file that was read.
    QString indexPath;
    bool indexRead = false;
    // The objects of the index that are not on disk.
    AssetsIndex missing;

    // Reads thousands of files: for the pool.
    static AssetObjectCheck of(const QString& indexId, const QString& indexPath);
};
