#include "ShortcutUtils.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "base/BuildConfig.h"
#include "filesystem/FileIO.h"
#include "filesystem/PathUtils.h"
#include "instances/BaseInstance.h"
#include "instances/IconList.h"
#include "instances/InstanceShortcut.h"

namespace ShortcutUtils {
namespace {
QString shortcutsTitle()
{
    return QCoreApplication::translate("ShortcutUtils", "Create Shortcut");
}

void tellShortcutProblem(const Shortcut& shortcut, const QString& text)
{
    QMessageBox::critical(shortcut.parent, shortcutsTitle(), text);
}

QString cleanShortcutName(const Shortcut& shortcut)
{
    return FS::RemoveInvalidFilenameChars(shortcut.name, '-');
}
}  // namespace

bool createInstanceShortcut(const Shortcut& shortcut, const QString& filePath)
{
    if (!shortcut.instance)
        return false;
    const QString key = shortcut.iconKey.isEmpty() ? shortcut.instance->iconKey() : shortcut.iconKey;
    const QIcon icon = shortcut.icons ? shortcut.icons->getIcon(key) : QIcon();

    const InstanceShortcut::Launcher launcher{QCoreApplication::applicationFilePath(), shortcut.dataFolder};
    const auto result = InstanceShortcut::create(shortcut.instance.get(), shortcut.name, shortcut.extraArgs, icon,
                                                 shortcut.target, filePath, launcher);
    switch (result.error) {
        case InstanceShortcut::Error::None:
            return true;
        case InstanceShortcut::Error::NoInstance:
            return false;
        case InstanceShortcut::Error::IconNotOpened:
            tellShortcutProblem(shortcut,
                                QCoreApplication::translate("ShortcutUtils", "Failed to create icon for shortcut: %1")
                                    .arg(result.detail));
            return false;
        case InstanceShortcut::Error::IconNotSaved:
            tellShortcutProblem(shortcut,
                                QCoreApplication::translate("ShortcutUtils", "Failed to create icon for shortcut."));
            return false;
        case InstanceShortcut::Error::ShortcutNotCreated:
            tellShortcutProblem(shortcut, QCoreApplication::translate("ShortcutUtils", "Failed to create %1 shortcut!")
                                              .arg(shortcut.targetString));
            return false;
    }
    return false;
}

bool createInstanceShortcutOnDesktop(const Shortcut& shortcut)
{
    if (!shortcut.instance)
        return false;
    const QString desktop = FS::getDesktopDir();
    if (desktop.isEmpty()) {
        tellShortcutProblem(shortcut, QCoreApplication::translate("ShortcutUtils", "Couldn't find desktop?!"));
        return false;
    }
    if (!createInstanceShortcut(shortcut, FS::PathCombine(desktop, cleanShortcutName(shortcut))))
        return false;
    QMessageBox::information(
        shortcut.parent, shortcutsTitle(),
        QCoreApplication::translate("ShortcutUtils", "Created a shortcut to this %1 on your desktop!")
            .arg(shortcut.targetString));
    return true;
}

bool createInstanceShortcutInApplications(const Shortcut& shortcut)
{
    if (!shortcut.instance)
        return false;
    const QString applications = FS::getApplicationsDir();
    if (applications.isEmpty()) {
        tellShortcutProblem(shortcut,
                            QCoreApplication::translate("ShortcutUtils", "Couldn't find applications folder?!"));
        return false;
    }
    const QString folder = FS::PathCombine(applications, BuildConfig.displayName + " Instances");
    if (!FS::ensureFolderPathExists(folder)) {
        tellShortcutProblem(
            shortcut,
            QCoreApplication::translate("ShortcutUtils", "Failed to create instances folder in applications folder!"));
        return false;
    }
    if (!createInstanceShortcut(shortcut, FS::PathCombine(folder, cleanShortcutName(shortcut))))
        return false;
    QMessageBox::information(
        shortcut.parent, shortcutsTitle(),
        QCoreApplication::translate("ShortcutUtils", "Created a shortcut to this %1 in your applications folder!")
            .arg(shortcut.targetString));
    return true;
}

bool createInstanceShortcutInOther(const Shortcut& shortcut)
{
    if (!shortcut.instance)
        return false;
    const QString suffix = QStringLiteral(".desktop");
    const QString suggested = FS::PathCombine(FS::getDesktopDir(), cleanShortcutName(shortcut) + suffix);
    QString filePath =
        QFileDialog::getSaveFileName(shortcut.parent, shortcutsTitle(), suggested,
                                     QCoreApplication::translate("ShortcutUtils", "Desktop Entries") + " (*.desktop)");
    // The instance may have gone while the player chose.
    if (filePath.isEmpty() || !shortcut.instance)
        return false;
    if (filePath.endsWith(suffix))
        filePath.chop(suffix.size());
    if (!createInstanceShortcut(shortcut, filePath))
        return false;
    QMessageBox::information(
        shortcut.parent, shortcutsTitle(),
        QCoreApplication::translate("ShortcutUtils", "Created a shortcut to this %1!").arg(shortcut.targetString));
    return true;
}
}  // namespace ShortcutUtils
