#include "InstanceShortcut.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QThreadPool>

#include "filesystem/PathUtils.h"
#include "filesystem/Shortcuts.h"
#include "instances/BaseInstance.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"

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

namespace {
// On the pool: the image beside the instance, then the entry; the image goes again when the entry fails.
Result writeFiles(const QImage& image,
                  const QString& iconPath,
                  const QString& filePath,
                  const QString& program,
                  const QStringList& arguments,
                  const QString& name)
{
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
    const QString written = FS::createShortcut(filePath, program, arguments, name, iconPath);
    if (written.isEmpty()) {
        if (!iconPath.isEmpty())
            iconFile.remove();
        return {Error::ShortcutNotCreated, {}, {}};
    }
    return {Error::None, written, {}};
}
}  // namespace

void create(BaseInstance* instance,
            const QString& name,
            const QStringList& extraArgs,
            const QIcon& icon,
            ShortcutTarget target,
            const QString& filePath,
            const Launcher& launcher,
            QObject* receiver,
            std::function<void(const Result& result)> done)
{
    // A gone instance's folder is no place for an icon, and nothing could start it.
    if (!instance || instance->currentStatus() == BaseInstance::Gone) {
        done({Error::NoInstance, {}, {}});
        return;
    }
    // An icon without any image (no icon theme loaded) still gets a working shortcut, just without a picture.
    // It is drawn here: icons draw on this thread only.
    const QImage image = icon.pixmap(64, 64).toImage();
    const QString iconPath = image.isNull() ? QString() : iconFilePath(*instance);
    // The application object takes the hand-over: the instance or the receiver may go meanwhile.
    PoolHandOff::start(
        Platform::workPool(), QCoreApplication::instance(),
        [image, iconPath, filePath, program = launcher.program,
         arguments = launchArguments(*instance, launcher.dataFolder, extraArgs), name, target,
         recorded = instance->shortcuts(), owner = instance->name(), instance = QPointer<BaseInstance>(instance),
         receiver = QPointer<QObject>(receiver), done = std::move(done)]() mutable -> std::function<void()> {
            const Result result = writeFiles(image, iconPath, filePath, program, arguments, name);
            QStringList gonePaths;
            for (const ShortcutData& shortcut : recorded)
                gonePaths.append(shortcut.filePath);
            for (const ShortcutData& shortcut : existingShortcuts(recorded, owner))
                gonePaths.removeOne(shortcut.filePath);
            return [result, name, target, gonePaths, instance, receiver, done = std::move(done)] {
                // Registered even when no one waits for the answer, so the instance takes it along when
                // it goes.
                if (result.ok() && instance) {
                    instance->registerShortcut(ShortcutData{name, result.filePath, target}, gonePaths);
                    qDebug() << "Created shortcut" << name << "at" << result.filePath << "for instance"
                             << instance->id();
                }
                if (receiver)
                    done(result);
            };
        });
}
}  // namespace InstanceShortcut
