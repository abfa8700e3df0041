#include "WorkPool.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

namespace Platform {
QThreadPool* workPool()
{
    static QThreadPool* const pool = [] {
        // Never deleted: runs still ending at exit keep their pool.
        auto* made = new QThreadPool;
        made->setObjectName("Launcher work");
        made->setMaxThreadCount(QThread::idealThreadCount());
        // As Qt does for its own pool, the application object waits for the runs as it goes, before the fonts,
        // images and settings they may use go with it. The launcher's own end waits first, with a bound.
        qAddPostRoutine([] { workPool()->waitForDone(); });
        return made;
    }();
    return pool;
}
}  // namespace Platform
