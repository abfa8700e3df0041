/*
 * Parks the objects in a holder owned by the application, waits on the pool for the dropped
 * watches, then retires the holder, whose destructor lets the objects go. g_pending counts the
 * living holders.
 */
#include "ReleaseAfterWatches.h"

#include <QCoreApplication>
#include <QThreadPool>

#include "platform/WatchSettling.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"
#include "tasks/Retirement.h"

namespace {
int g_pending = 0;

class ReleaseHolder final : public QObject
{
public:
    ReleaseHolder(std::vector<std::shared_ptr<QObject>> objects, QObject* parent)
        : QObject(parent), m_objects(std::move(objects))
    {
        ++g_pending;
    }
    ~ReleaseHolder() override
    {
        // Reset one by one because a vector promises no order for destroying its elements. This
        // drops only the holder's share; an object with another owner lives on.
        for (std::shared_ptr<QObject>& object : m_objects)
            object.reset();
        --g_pending;
    }
    Q_DISABLE_COPY_MOVE(ReleaseHolder)

private:
    std::vector<std::shared_ptr<QObject>> m_objects;
};
}  // namespace

int releasesAfterWatchesPending()
{
    return g_pending;
}

void releaseAfterWatchesSettle(std::vector<std::shared_ptr<QObject>> objects)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    // Being the application's child, the holder is deleted with it if the wait never reports back.
    auto* holder = new ReleaseHolder(std::move(objects), application);
    runOnPool(
        Platform::workPool(), holder,
        [] {
            Platform::waitForDroppedWatches();
            return true;
        },
        // A watcher may be delivering the signal whose slot let its owner go, under a nested loop too.
        [holder](bool) { Retirement::retire(holder); });
}
