/*
 * Digest and missing objects come from one load of the index, so a matching digest vouches for
 * that very list.
 */
#include "AssetObjectCheck.h"

#include "gamefiles/AssetsUtils.h"

AssetObjectCheck AssetObjectCheck::of(const QString& indexId, const QString& indexPath)
{
    AssetObjectCheck check;
    check.indexPath = indexPath;
    check.indexRead = AssetsUtils::loadMissingObjects(indexId, indexPath, check.missing, check.indexSha1);
    return check;
}

bool AssetObjectCheck::holds(const MojangAssetIndexInfo& assets) const
{
    // An unreadable file leaves an empty digest, which would otherwise equal a version's missing
    // one.
    return !assets.sha1.isEmpty() && indexSha1.compare(assets.sha1, Qt::CaseInsensitive) == 0;
}
