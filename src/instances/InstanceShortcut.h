#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <functional>

#include "instances/ShortcutData.h"

class BaseInstance;
class QObject;

// Writes a desktop entry that starts the launcher on one instance, with the instance's icon beside it,
// and registers it with the instance so that trashing or deleting the instance takes it along.
namespace InstanceShortcut {
enum class Error { None, NoInstance, IconNotOpened, IconNotSaved, ShortcutNotCreated };

struct Result
{
    Error error = Error::None;
    // The written desktop entry.
    QString filePath;
    // The file error when the icon could not be opened.
    QString detail;
    bool ok() const { return error == Error::None; }
};

// The file every shortcut of an instance shares for its image, in the instance's root folder.
QString iconFilePath(const BaseInstance& instance);

// What a shortcut starts.
struct Launcher
{
    QString program;
    // Named with "--dir" so that the shortcut opens the data folder the instance lives in; empty when
    // the launcher finds that folder without being told.
    QString dataFolder;
};

// "--dir" and the data folder when there is one, "--launch", the instance's uuid, then `extraArgs`
// (a world, server or profile to use).
QStringList launchArguments(const BaseInstance& instance, const QString& dataFolder, const QStringList& extraArgs);

// `filePath` is the entry's path without ".desktop". The image is drawn on this thread and the files are written
// on the pool; the shortcut is registered with the instance, while it lives, before `done` is told on this
// thread, unless the receiver is gone by then.
void create(BaseInstance* instance,
            const QString& name,
            const QStringList& extraArgs,
            const QIcon& icon,
            ShortcutTarget target,
            const QString& filePath,
            const Launcher& launcher,
            QObject* receiver,
            std::function<void(const Result& result)> done);
}  // namespace InstanceShortcut
