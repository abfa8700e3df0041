#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <optional>

#include "gamefiles/AssetObjectCheck.h"
#include "tasks/ChildSlot.h"
#include "tasks/PoolWork.h"
#include "tasks/Task.h"
#include "versionfiles/MojangDownloadInfo.h"

class GameFilesOwner;

// Asks for the asset index that the game version's local copy names, while the component list still
// resolves, so the two round trips of a launch overlap; an index whose cached file already holds what the copy
// names is not asked for, and its objects are looked at instead, side by side with the launch's other steps. It
// fails quietly when there is no usable local copy or the request fails: the asset step then asks on its own,
// and reports what goes wrong.
class AssetIndexPrefetch final : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AssetIndexPrefetch)
public:
    // `localVersionFile`: the metadata folder's copy of the instance's game version. The object check serves
    // for `checkFreshMs` after it was made: long enough for the launch that made it to reach its asset step, too
    // short for an update asked for later, which looks again.
    AssetIndexPrefetch(GameFilesOwner* instance, QString localVersionFile, int checkFreshMs = 10000);
    ~AssetIndexPrefetch() override = default;

    bool canAbort() const override { return true; }

    // The object check made ahead, once, when it was made of the index `assets` names in the file at
    // `indexPath` and is still fresh; nothing for any other index, and for every later ask.
    std::optional<AssetObjectCheck> takeObjectCheck(const MojangAssetIndexInfo& assets, const QString& indexPath);

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    struct LocalCopies
    {
        MojangAssetIndexInfo::Ptr assets;
        // Made when the cached index already holds what the version names: nothing to ask for.
        std::optional<AssetObjectCheck> check;
    };
    void localCopyRead(const PoolOutcome<LocalCopies>& outcome);

    GameFilesOwner* m_instance;
    QString m_localVersionFile;
    const int m_checkFreshMs;
    struct CheckAhead
    {
        QString id;
        QString sha1;
        AssetObjectCheck check;
        QDeadlineTimer fresh;
    };
    std::optional<CheckAhead> m_checkAhead;
    // Its end is this task's end.
    Task::ChildSlot m_job{this};
    PoolWork m_work{this};
};
