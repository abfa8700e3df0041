#include "AssetObjectCheck.h"

#include "gamefiles/AssetsUtils.h"

AssetObjectCheck AssetObjectCheck::of(const QString& indexId, const QString& indexPath)
{
    AssetObjectCheck check;
    check.indexPath = indexPath;
    check.indexRead = AssetsUtils::loadMissingObjects(indexId, indexPath, check.missing, check.indexSha1);
    return check;
}
