#include "MojangDownloadInfo.h"

#include "base/BuildConfig.h"

MojangAssetIndexInfo::MojangAssetIndexInfo(const QString& id) : id(id), known(false)
{
    // The "legacy" index never moved to the per-id store.
    if (id == "legacy")
        url = BuildConfig.gameMetaHostUrl + "/mc/assets/legacy/c0fd82e8ce9fbc93119e40d96d5a4e62cfa3f729/legacy.json";
    else
        url = BuildConfig.legacyAssetStoreUrl + "/Minecraft.Download/indexes/" + id + ".json";
}
