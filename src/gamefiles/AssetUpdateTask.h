#pragma once

#include <QString>

#include "net/NetJob.h"
#include "tasks/Task.h"
#include "versionfiles/MojangDownloadInfo.h"

class GameFilesOwner;
class HttpMetaCache;
class SettingsObject;

// Fetches the game version's asset index into the download cache (asked again once per launcher run, checked
// by its SHA-1), then every asset object that is missing on disk.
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
    // The request for the index into the download cache, checked by its SHA-1; asked once per launcher run,
    // as a conditional request when the file is already there. Null when the id is no plain file name.
    static NetJob::Ptr indexJob(GameFilesOwner* instance, const MojangAssetIndexInfo& assets);

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private Q_SLOTS:
    void assetIndexFinished();
    void assetIndexFailed(QString reason);
    void assetsFailed(QString reason);

private:
    void follow(const NetJob::Ptr& job);
    void fetchIndex();

    GameFilesOwner* m_instance;
    // What the index phase checked and fetched: the component list may change while it runs.
    MojangAssetIndexInfo::Ptr m_assets;
    HttpMetaCache* m_cache = nullptr;
    NetJob::Ptr m_downloadJob;
    // The instance's request ahead for an index, while this waits for it to end.
    Task::Ptr m_prefetch;
};
