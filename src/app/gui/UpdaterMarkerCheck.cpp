/*
 * Works through the updater's findings one after another: a lock and a failure each open a modal
 * warning that only Ignore gets past, while a success opens a box that stays up beside the
 * starting launcher. The log text arrives with the findings, so this code reads no file itself.
 */
#include "UpdaterMarkerCheck.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include "app/UpdaterMarkers.h"
#include "base/BuildConfig.h"
#include "filesystem/FileOperations.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"

namespace {
// Answered markers go on the pool; a marker still there at the next start is only asked about again.
void removeMarker(const QString& path)
{
    // The path is captured by value, because the work can run after this function has returned.
    PoolHandOff::startDetached(Platform::workPool(), [path] { FS::deletePath(path); });
}

// True when the user chose Ignore.
bool askToIgnoreUpdaterMarker(const QString& title, const QString& text, const QString& logText)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ignore | QMessageBox::Abort);
    box.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // Abort is the default, so a hasty Enter deletes no marker. Escape and the close button count
    // as Abort too, as it is the only button with the reject role.
    box.setDefaultButton(QMessageBox::Abort);
    box.setDetailedText(logText);
    box.setMinimumWidth(460);
    box.adjustSize();
    return box.exec() == QMessageBox::Ignore;
}
}  // namespace

bool answerUpdaterMarkers(const QString& dataPath, const UpdaterMarkerFindings& found)
{
    const QString logPath = UpdaterMarkers::logPath(dataPath);

    const QString lockPath = UpdaterMarkers::lockPath(dataPath);
    if (found.lock) {
        const UpdateLockInfo& lock = *found.lock;
        // All seven values go in through one arg() call. With chained calls, a path containing
        // something like %2 would be taken for a placeholder by the next call.
        const QString text =
            QCoreApplication::translate("UpdaterMarkers",
                                        "This installation has a update lock file present at: %1\n\nTimestamp: %2\n"
                                        "Updating from version %3 to %4\nTarget install path: %5\nData Path: %6\n"
                                        "This likely means that a update attempt failed. Please ensure your "
                                        "installation is in working order before proceeding.\nCheck the Tavro "
                                        "Launcher updater log at: \n%7\nfor details on the last update attempt.\n\n"
                                        "To delete this lock and proceed select \"Ignore\" below.")
                .arg(QFileInfo(lockPath).absoluteFilePath(), lock.timestamp.toString(Qt::ISODate), lock.from, lock.to,
                     lock.target, lock.dataPath, logPath);
        if (!askToIgnoreUpdaterMarker(QCoreApplication::translate("UpdaterMarkers", "Update In Progress"), text,
                                      found.logText)) {
            return false;
        }
        // Reached only after Ignore. After Abort the file stays, and a failure or success found
        // beside it is not reported in this run.
        removeMarker(lockPath);
    }

    if (found.failed) {
        const QString text =
            QCoreApplication::translate("UpdaterMarkers",
                                        "An update attempt failed\n\nPlease ensure your installation is in working "
                                        "order before proceeding.\nCheck the Tavro Launcher updater log at: \n%1\n"
                                        "for details on the last update attempt.")
                .arg(logPath);
        if (!askToIgnoreUpdaterMarker(QCoreApplication::translate("UpdaterMarkers", "Update Failed"), text,
                                      found.logText)) {
            return false;
        }
        removeMarker(UpdaterMarkers::failurePath(dataPath));
    }

    if (found.succeeded) {
        // On the heap, because show() returns at once and the box has to outlive this function;
        // WA_DeleteOnClose frees it when the user closes it.
        auto* box = new QMessageBox(
            QMessageBox::Information, QCoreApplication::translate("UpdaterMarkers", "Update Succeeded"),
            QCoreApplication::translate("UpdaterMarkers",
                                        "Update succeeded\n\nYou are now running %1 .\nCheck the Tavro Launcher "
                                        "updater log at: \n%2\nfor details.")
                .arg(BuildConfig.printableVersionString(), logPath),
            QMessageBox::Ok);
        box->setDefaultButton(QMessageBox::Ok);
        box->setDetailedText(found.logText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->setMinimumWidth(460);
        box->adjustSize();
        box->show();
        // No decision hangs on this box, so the marker goes without waiting for the click.
        removeMarker(UpdaterMarkers::successPath(dataPath));
    }
    // Also the answer when no marker was found at all.
    return true;
}
