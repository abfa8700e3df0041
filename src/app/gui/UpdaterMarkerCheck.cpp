#include "UpdaterMarkerCheck.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include "app/UpdaterMarkers.h"
#include "base/BuildConfig.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/FileSystemException.h"
#include "util/MainThreadCheck.h"

namespace {
// Start-up reads and removes the markers before it goes on, on the main thread: the player is asked about them
// before the launcher's first window, and each is one small file. The scope never spans a question's loop.
void removeMarker(const QString& path)
{
    MainThreadCheck::AllowedHere startUp;
    FS::deletePath(path);
}

QString readUpdaterLogText(const QString& path)
{
    MainThreadCheck::AllowedHere startUp;
    // A missing or unreadable log only leaves the details empty.
    if (!QFileInfo::exists(path))
        return {};
    try {
        return QString::fromUtf8(FS::read(path));
    } catch (const FS::FileSystemException&) {
        return {};
    }
}

// True when the user chose Ignore.
bool askToIgnoreUpdaterMarker(const QString& title, const QString& text, const QString& logPath)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ignore | QMessageBox::Abort);
    box.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.setDefaultButton(QMessageBox::Abort);
    box.setDetailedText(readUpdaterLogText(logPath));
    box.setMinimumWidth(460);
    box.adjustSize();
    return box.exec() == QMessageBox::Ignore;
}
}  // namespace

bool answerUpdaterMarkers(const QString& dataPath)
{
    const QString logPath = UpdaterMarkers::logPath(dataPath);

    const QString lockPath = UpdaterMarkers::lockPath(dataPath);
    if (QFileInfo::exists(lockPath)) {
        UpdateLockInfo lock;
        try {
            MainThreadCheck::AllowedHere startUp;
            lock = read_lock_File(lockPath);
        } catch (const FS::FileSystemException&) {
            // The box still warns about the lock, with empty values.
        }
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
                                      logPath)) {
            return false;
        }
        removeMarker(lockPath);
    }

    const QString failurePath = UpdaterMarkers::failurePath(dataPath);
    if (QFileInfo::exists(failurePath)) {
        const QString text =
            QCoreApplication::translate("UpdaterMarkers",
                                        "An update attempt failed\n\nPlease ensure your installation is in working "
                                        "order before proceeding.\nCheck the Tavro Launcher updater log at: \n%1\n"
                                        "for details on the last update attempt.")
                .arg(logPath);
        if (!askToIgnoreUpdaterMarker(QCoreApplication::translate("UpdaterMarkers", "Update Failed"), text, logPath)) {
            return false;
        }
        removeMarker(failurePath);
    }

    const QString successPath = UpdaterMarkers::successPath(dataPath);
    if (QFileInfo::exists(successPath)) {
        auto* box = new QMessageBox(
            QMessageBox::Information, QCoreApplication::translate("UpdaterMarkers", "Update Succeeded"),
            QCoreApplication::translate("UpdaterMarkers",
                                        "Update succeeded\n\nYou are now running %1 .\nCheck the Tavro Launcher "
                                        "updater log at: \n%2\nfor details.")
                .arg(BuildConfig.printableVersionString(), logPath),
            QMessageBox::Ok);
        box->setDefaultButton(QMessageBox::Ok);
        box->setDetailedText(readUpdaterLogText(logPath));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->setMinimumWidth(460);
        box->adjustSize();
        box->show();
        removeMarker(successPath);
    }
    return true;
}
