#include "AssetObjectCheck.h"

#include "gamefiles/AssetsUtils.h"

AssetObjectCheck AssetObjectCheck::of(const QString& indexId, const QString& indexPath)
{
    AssetObjectCheck check;
    check.indexPath = indexPath;
    check.indexRead = AssetsUtils::loadAssetsIndexJson(indexId, indexPath, check.missing);
    if (check.indexRead)
        check.missing.dropPresentObjects();
    return check;
}
