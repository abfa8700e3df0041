#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "instances/PresentInstance.h"
#include "instances/ShortcutData.h"

class IconList;
class QWidget;

// Puts a shortcut that launches one instance on the desktop, in the applications menu or in a chosen file,
// and tells the user how it went.
namespace ShortcutUtils {
// Where the system keeps desktop and menu entries; empty when it names none.
struct Folders
{
    QString desktop;
    QString applications;
};

// Reads the user's folder list from the disk: call it on the pool.
Folders findFolders();

struct Shortcut
{
    // Found again after every question: null or gone makes every operation return false without a word.
    PresentInstance<> instance;
    // Shown name; cleaned, also the file name.
    QString name;
    // What the shortcut launches ("instance", "world", "server"), for the messages.
    QString targetString;
    QWidget* parent = nullptr;
    QStringList extraArgs;
    // Empty: the instance's icon.
    QString iconKey;
    ShortcutTarget target = ShortcutTarget::Desktop;
    // Where the image comes from; not owned.
    IconList* icons = nullptr;
    // Empty: the launcher finds its data folder without being told.
    QString dataFolder;
    Folders folders;
};

// The files are written on the pool; `done` is told whether the shortcut was written and registered, unless the
// parent went meanwhile.
void createInstanceShortcutOnDesktop(const Shortcut& shortcut, std::function<void(bool created)> done);
void createInstanceShortcutInApplications(const Shortcut& shortcut, std::function<void(bool created)> done);
void createInstanceShortcutInOther(const Shortcut& shortcut, std::function<void(bool created)> done);
// `filePath` is without ".desktop".
void createInstanceShortcut(const Shortcut& shortcut, const QString& filePath, std::function<void(bool created)> done);
}  // namespace ShortcutUtils
