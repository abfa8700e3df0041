/*
 * Writes shortcuts through a chain of callbacks. Three entry points pick a path on the desktop, in
 * the applications folder or in a file the user names; they go through createAndTell() to
 * createInstanceShortcut(), which hands the work to InstanceShortcut::create() and turns its
 * result into a message and a bool. Because answers arrive later, the lambdas hold copies of the
 * Shortcut and carry `done` along by moving it. The instance is checked again after the folder is
 * made and after the file dialog, as it may be gone by then.
 */
#include "ShortcutUtils.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThreadPool>

#include "base/BuildConfig.h"
#include "filesystem/FileIO.h"
#include "filesystem/PathUtils.h"
#include "instances/BaseInstance.h"
#include "instances/IconList.h"
#include "instances/InstanceShortcut.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"
#include "ui/util/FileDialogs.h"

namespace ShortcutUtils {
Folders findFolders()
{
    return {FS::getDesktopDir(), FS::getApplicationsDir()};
}

namespace {
QString shortcutsTitle()
{
    return QCoreApplication::translate("ShortcutUtils", "Create Shortcut");
}

void tellShortcutProblem(const Shortcut& shortcut, const QString& text)
{
    QMessageBox::critical(shortcut.parent, shortcutsTitle(), text);
}

// Asks for '-' in place of characters a file name cannot hold. This serves file names only;
// InstanceShortcut::create() gets the name as it was given.
QString cleanShortcutName(const Shortcut& shortcut)
{
    return FS::RemoveInvalidFilenameChars(shortcut.name, '-');
}
}  // namespace

void createInstanceShortcut(const Shortcut& shortcut, const QString& filePath, std::function<void(bool)> done)
{
    if (!shortcut.instance) {
        done(false);
        return;
    }
    // An explicit icon key wins over the instance's own. Without an icon list the key is not used
    // and an empty QIcon goes on.
    const QString key = shortcut.iconKey.isEmpty() ? shortcut.instance->iconKey() : shortcut.iconKey;
    const QIcon icon = shortcut.icons ? shortcut.icons->getIcon(key) : QIcon();

    const InstanceShortcut::Launcher launcher{QCoreApplication::applicationFilePath(), shortcut.dataFolder};
    InstanceShortcut::create(
        shortcut.instance.get(), shortcut.name, shortcut.extraArgs, icon, shortcut.target, filePath, launcher,
        shortcut.parent ? static_cast<QObject*>(shortcut.parent) : QCoreApplication::instance(),
        [shortcut, done = std::move(done)](const InstanceShortcut::Result& result) {
            // Success returns early; the failures break out to the one done(false) after the
            // switch, so `done` runs once for a result.
            switch (result.error) {
                case InstanceShortcut::Error::None:
                    done(true);
                    return;
                case InstanceShortcut::Error::NoInstance:
                    break;
                case InstanceShortcut::Error::IconNotOpened:
                    tellShortcutProblem(
                        shortcut, QCoreApplication::translate("ShortcutUtils", "Failed to create icon for shortcut: %1")
                                      .arg(result.detail));
                    break;
                case InstanceShortcut::Error::IconNotSaved:
                    tellShortcutProblem(
                        shortcut, QCoreApplication::translate("ShortcutUtils", "Failed to create icon for shortcut."));
                    break;
                case InstanceShortcut::Error::ShortcutNotCreated:
                    tellShortcutProblem(shortcut,
                                        QCoreApplication::translate("ShortcutUtils", "Failed to create %1 shortcut!")
                                            .arg(shortcut.targetString));
                    break;
            }
            done(false);
        });
}

namespace {
// Creates the shortcut, then tells the player where it went.
void createAndTell(const Shortcut& shortcut,
                   const QString& filePath,
                   const QString& told,
                   std::function<void(bool created)> done)
{
    // The copies of `shortcut` and `told` outlive this call. The information box blocks until it
    // is closed, so `done` hears of the success only after that.
    createInstanceShortcut(shortcut, filePath, [shortcut, told, done = std::move(done)](bool created) {
        if (created)
            QMessageBox::information(shortcut.parent, shortcutsTitle(), told);
        done(created);
    });
}
}  // namespace

void createInstanceShortcutOnDesktop(const Shortcut& shortcut, std::function<void(bool created)> done)
{
    if (!shortcut.instance) {
        done(false);
        return;
    }
    const QString desktop = shortcut.folders.desktop;
    if (desktop.isEmpty()) {
        tellShortcutProblem(shortcut, QCoreApplication::translate("ShortcutUtils", "Couldn't find desktop?!"));
        done(false);
        return;
    }
    // With desktop /home/a/Desktop and name Test the path is /home/a/Desktop/Test, without an
    // ending.
    createAndTell(shortcut, FS::PathCombine(desktop, cleanShortcutName(shortcut)),
                  QCoreApplication::translate("ShortcutUtils", "Created a shortcut to this %1 on your desktop!")
                      .arg(shortcut.targetString),
                  std::move(done));
}

// Works in two steps: a pool job makes the subfolder, then the handler writes the shortcut into
// it. A missing instance or an empty folder path is answered before the job starts.
void createInstanceShortcutInApplications(const Shortcut& shortcut, std::function<void(bool created)> done)
{
    if (!shortcut.instance) {
        done(false);
        return;
    }
    const QString applications = shortcut.folders.applications;
    if (applications.isEmpty()) {
        tellShortcutProblem(shortcut,
                            QCoreApplication::translate("ShortcutUtils", "Couldn't find applications folder?!"));
        done(false);
        return;
    }
    const QString folder = FS::PathCombine(applications, BuildConfig.displayName + " Instances");
    // Made on the pool; the answer is dropped when the window that asked went meanwhile.
    runOnPool(
        Platform::workPool(), QCoreApplication::instance(), [folder] { return FS::ensureFolderPathExists(folder); },
        [shortcut, asker = QPointer<QWidget>(shortcut.parent), folder, done = std::move(done)](bool made) mutable {
            // `shortcut.parent` is a raw pointer that still looks set after the widget is
            // destroyed, while `asker` turns null. A set parent with a null `asker` thus means the
            // window is gone and must not become the parent of a message. A request made without a
            // parent has both null and goes on.
            if (shortcut.parent && !asker)
                return;
            // The instance may have gone meanwhile.
            if (!shortcut.instance) {
                done(false);
                return;
            }
            // Checked after the instance, so a vanished instance gives no message even if the
            // folder could not be made.
            if (!made) {
                tellShortcutProblem(
                    shortcut, QCoreApplication::translate("ShortcutUtils",
                                                          "Failed to create instances folder in applications folder!"));
                done(false);
                return;
            }
            createAndTell(shortcut, FS::PathCombine(folder, cleanShortcutName(shortcut)),
                          QCoreApplication::translate("ShortcutUtils",
                                                      "Created a shortcut to this %1 in your applications folder!")
                              .arg(shortcut.targetString),
                          std::move(done));
        });
}

void createInstanceShortcutInOther(const Shortcut& shortcut, std::function<void(bool created)> done)
{
    if (!shortcut.instance) {
        done(false);
        return;
    }
    const QString suffix = QStringLiteral(".desktop");
    // Only a starting point for the file dialog, so an empty desktop folder does not end the
    // operation here, unlike in createInstanceShortcutOnDesktop().
    const QString suggested = FS::PathCombine(shortcut.folders.desktop, cleanShortcutName(shortcut) + suffix);
    QString filePath =
        FileDialogs::saveFile({shortcut.parent, shortcutsTitle(), suggested,
                               QCoreApplication::translate("ShortcutUtils", "Desktop Entries") + " (*.desktop)"});
    // The instance may have gone while the player chose.
    if (filePath.isEmpty() || !shortcut.instance) {
        done(false);
        return;
    }
    // createInstanceShortcut() wants the path without the ending: /tmp/a.desktop loses its last 8
    // characters and becomes /tmp/a. A path without the ending passes unchanged.
    if (filePath.endsWith(suffix))
        filePath.chop(suffix.size());
    createAndTell(
        shortcut, filePath,
        QCoreApplication::translate("ShortcutUtils", "Created a shortcut to this %1!").arg(shortcut.targetString),
        std::move(done));
}
}  // namespace ShortcutUtils
