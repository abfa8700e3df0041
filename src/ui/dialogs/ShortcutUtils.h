#pragma once

#include <QString>
#include <QStringList>

#include "instances/PresentInstance.h"
#include "instances/ShortcutData.h"

class IconList;
class QWidget;

// Puts a shortcut that launches one instance on the desktop, in the applications menu or in a chosen file,
// and tells the user how it went.
namespace ShortcutUtils {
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
};

bool createInstanceShortcutOnDesktop(const Shortcut& shortcut);
bool createInstanceShortcutInApplications(const Shortcut& shortcut);
bool createInstanceShortcutInOther(const Shortcut& shortcut);
// `filePath` is without ".desktop".
bool createInstanceShortcut(const Shortcut& shortcut, const QString& filePath);
}  // namespace ShortcutUtils
