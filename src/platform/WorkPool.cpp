#include "WorkPool.h"

#include <QThread>
#include <QThreadPool>

namespace Platform {
QThreadPool* workPool()
{
    static QThreadPool* const pool = [] {
        // Never deleted: runs still ending at exit keep their pool; the end of the process waits for them with a
        // bound of its own.
        auto* made = new QThreadPool;
        made->setObjectName("Launcher work");
        made->setMaxThreadCount(QThread::idealThreadCount());
        return made;
    }();
    return pool;
}
}  // namespace Platform
