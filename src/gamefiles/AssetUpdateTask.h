#pragma once

#include <QString>

#include "gamefiles/AssetObjectCheck.h"
#include "gamefiles/AssetsIndex.h"
#include "net/NetJob.h"
#include "tasks/ChildSlot.h"
#include "tasks/PoolWork.h"
#include "tasks/Task.h"
#include "versionfiles/MojangDownloadInfo.h"

class AssetIndexPrefetch;
class GameFilesOwner;
class HttpMetaCache;
class SettingsObject;

// Fetches the game version's asset index into the download cache (checked by its SHA-1; a file that already
// holds what the version names is not asked for), then every asset object that is missing on disk.
class AssetUpdateTask final : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AssetUpdateTask)
public:
    explicit AssetUpdateTask(GameFilesOwner* instance);

    bool canAbort() const override { return true; }

    // "ResourceURLOverride" when it is not empty, else the built-in object store.
    static QString resourceUrl(const SettingsObject* settings);
    // Where the objects come from, for the status: the game vendor, or the host of an override.
    static QString objectSourceName(const QString& objectBaseUrl);
    // The request for the index into the download cache, checked by its SHA-1; an index without one is asked
    // once per launcher run, as a conditional request when the file is already there. Null when the id is no
    // plain file name.
    static NetJob::Ptr indexJob(GameFilesOwner* instance, const MojangAssetIndexInfo& assets);
    // The cache's folder of asset indexes.
    static QString indexFolder(const HttpMetaCache& cache);
    // Where the cache keeps the index, in that folder; empty when the id is no plain file name.
    static QString indexFilePath(const QString& indexFolder, const MojangAssetIndexInfo& assets);

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private Q_SLOTS:
    void assetIndexFinished();
    void assetIndexFailed(QString reason);
    void assetsFailed(QString reason);

private:
    void objectsChecked(const AssetObjectCheck& check);
    void follow(const NetJob::Ptr& job);
    // The objects the request ahead looked at for this very index stand for the index phase and the check.
    void useAheadOrFetch(const shared_qobject_ptr<AssetIndexPrefetch>& prefetch);
    void fetchIndex();
    void requestIndex();

    GameFilesOwner* m_instance;
    // What the index phase checked and fetched: the component list may change while it runs.
    MojangAssetIndexInfo::Ptr m_assets;
    HttpMetaCache* m_cache = nullptr;
    // The index or objects job; its end is this phase's end.
    Task::ChildSlot m_downloadJob{this};
    // The instance's request ahead for an index, while this waits for it to end.
    shared_qobject_ptr<AssetIndexPrefetch> m_prefetch;
    PoolWork m_work{this};
};
