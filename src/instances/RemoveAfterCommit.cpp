/*
 * Deletes files only after a folder sync has succeeded; startRemoving hands that whole sequence to
 * a pool thread.
 */
#include "RemoveAfterCommit.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include "filesystem/FileIO.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"
#include "util/MainThreadCheck.h"

namespace RemoveAfterCommit {

QString committedFolder(const QString& stagingPath)
{
    // Each absolutePath() drops the last path part: /inst/tmp/new gives /inst/tmp, then /inst. A
    // trailing slash would use up one of the two steps.
    return QFileInfo(QFileInfo(stagingPath).absolutePath()).absolutePath();
}

void removeOnceOnDisk(const QString& folder, const QStringList& files, const FolderSync& syncFolder)
{
    if (files.isEmpty())
        return;
    MainThreadCheck::warnIfMain("removal after a commit");
    if (!syncFolder(folder)) {
        qWarning() << "Could not put" << folder << "on disk; keeping" << files;
        return;
    }
    // One failed removal is only logged, and the remaining files are still tried.
    for (const QString& file : files) {
        if (!QFile::remove(file))
            qWarning() << "Could not remove" << file;
    }
}

void startRemoving(const QString& folder, const QStringList& files)
{
    if (files.isEmpty())
        return;
    // The lambda captures by value because the caller may return before it runs.
    PoolHandOff::startDetached(Platform::workPool(), [folder, files] {
        removeOnceOnDisk(folder, files, [](const QString& path) { return FS::syncFolder(path); });
    });
}
}  // namespace RemoveAfterCommit
