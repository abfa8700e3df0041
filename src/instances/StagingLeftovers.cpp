#include "StagingLeftovers.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QThreadPool>

#include "filesystem/FileOperations.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"
#include "util/MainThreadCheck.h"

namespace StagingLeftovers {
namespace {
const QString stagingName = QStringLiteral(".tmp");
const QString asidePrefix = QStringLiteral(".tmp.leftover-");
}  // namespace

void clear(const QString& instancesFolder)
{
    QDir folder(instancesFolder);
    // One rename, which fails at once when there is nothing to take away.
    folder.rename(stagingName, asidePrefix + QString::number(QDateTime::currentMSecsSinceEpoch()));
    PoolHandOff::startDetached(Platform::workPool(), [instancesFolder] {
        MainThreadCheck::warnIfMain("removing staging leftovers");
        const QDir folder(instancesFolder);
        for (const QString& name :
             folder.entryList({asidePrefix + '*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (!FS::deletePath(folder.absoluteFilePath(name)))
                qWarning() << "Could not remove the staging leftovers" << folder.absoluteFilePath(name);
        }
    });
}
}  // namespace StagingLeftovers
