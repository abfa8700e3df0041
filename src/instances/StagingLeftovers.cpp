/*
 * Renames the staging folder to a time-stamped name, then deletes the folders so named on the
 * pool; the shared prefix is what links the two steps.
 */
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

void setAside(const QString& instancesFolder)
{
    // The milliseconds keep the new name apart from folders still waiting for removal, as a rename
    // onto a taken name fails.
    QDir(instancesFolder).rename(stagingName, asidePrefix + QString::number(QDateTime::currentMSecsSinceEpoch()));
}

void removeSetAside(const QString& instancesFolder)
{
    PoolHandOff::startDetached(Platform::workPool(), [instancesFolder] {
        MainThreadCheck::warnIfMain("removing staging leftovers");
        const QDir folder(instancesFolder);
        // Hidden is asked for because the leading dot hides these names on Unix.
        for (const QString& name :
             folder.entryList({asidePrefix + '*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (!FS::deletePath(folder.absoluteFilePath(name)))
                qWarning() << "Could not remove the staging leftovers" << folder.absoluteFilePath(name);
        }
    });
}
}  // namespace StagingLeftovers
