#include "InstanceShortcut.h"

#include <QDebug>
#include <QFile>
#include <QPixmap>

#include "filesystem/PathUtils.h"
#include "filesystem/Shortcuts.h"
#include "instances/BaseInstance.h"

namespace InstanceShortcut {

QString iconFilePath(const BaseInstance& instance)
{
    // Desktop entries take PNG images by absolute path.
    return FS::PathCombine(instance.instanceRoot(), "icon.png");
}

QStringList launchArguments(const BaseInstance& instance, const QString& dataFolder, const QStringList& extraArgs)
{
    QStringList arguments;
    if (!dataFolder.isEmpty())
        arguments << "--dir" << dataFolder;
    return arguments + QStringList{"--launch", instance.uuid()} + extraArgs;
}

Result create(BaseInstance* instance,
              const QString& name,
              const QStringList& extraArgs,
              const QIcon& icon,
              ShortcutTarget target,
              const QString& filePath,
              const Launcher& launcher)
{
    // A gone instance's folder is no place for an icon, and nothing could start it.
    if (!instance || instance->currentStatus() == BaseInstance::Gone)
        return {Error::NoInstance, {}, {}};

    // An icon without any image (no icon theme loaded) still gets a working shortcut, just without a picture.
    const QPixmap image = icon.pixmap(64, 64);
    const QString iconPath = image.isNull() ? QString() : iconFilePath(*instance);
    QFile iconFile(iconPath);
    if (!image.isNull()) {
        if (!iconFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {Error::IconNotOpened, {}, iconFile.errorString()};
        const bool iconSaved = image.save(&iconFile, "PNG");
        iconFile.close();
        if (!iconSaved) {
            iconFile.remove();
            return {Error::IconNotSaved, {}, {}};
        }
    }

    const QString written = FS::createShortcut(
        filePath, launcher.program, launchArguments(*instance, launcher.dataFolder, extraArgs), name, iconPath);
    if (written.isEmpty()) {
        if (!iconPath.isEmpty())
            iconFile.remove();
        return {Error::ShortcutNotCreated, {}, {}};
    }
    instance->registerShortcut(ShortcutData{name, written, target});
    qDebug() << "Created shortcut" << name << "at" << written << "for instance" << instance->id();
    return {Error::None, written, {}};
}
}  // namespace InstanceShortcut
