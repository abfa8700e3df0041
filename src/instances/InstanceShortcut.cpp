#include "InstanceShortcut.h"

#include <QDebug>
#include <QFile>

#include "filesystem/PathUtils.h"
#include "filesystem/Shortcuts.h"
#include "instances/BaseInstance.h"

namespace InstanceShortcut {

QString iconFilePath(const BaseInstance& instance)
{
    // Desktop entries take PNG images by absolute path.
    return FS::PathCombine(instance.instanceRoot(), "icon.png");
}

QStringList launchArguments(const BaseInstance& instance, const QStringList& extraArgs)
{
    return QStringList{"--launch", instance.uuid()} + extraArgs;
}

Result create(BaseInstance* instance,
              const QString& name,
              const QStringList& extraArgs,
              const QIcon& icon,
              ShortcutTarget target,
              const QString& filePath,
              const QString& program)
{
    if (!instance)
        return {Error::NoInstance, {}, {}};

    const QString iconPath = iconFilePath(*instance);
    QFile iconFile(iconPath);
    if (!iconFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {Error::IconNotOpened, {}, iconFile.errorString()};
    const bool iconSaved = icon.pixmap(64, 64).save(&iconFile, "PNG");
    iconFile.close();
    if (!iconSaved) {
        iconFile.remove();
        return {Error::IconNotSaved, {}, {}};
    }

    const QString written =
        FS::createShortcut(filePath, program, launchArguments(*instance, extraArgs), name, iconPath);
    if (written.isEmpty()) {
        iconFile.remove();
        return {Error::ShortcutNotCreated, {}, {}};
    }
    instance->registerShortcut(ShortcutData{name, written, target});
    qDebug() << "Created shortcut" << name << "at" << written << "for instance" << instance->id();
    return {Error::None, written, {}};
}
}  // namespace InstanceShortcut
