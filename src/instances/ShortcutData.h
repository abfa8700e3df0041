#pragma once

#include <QList>
#include <QString>

// Where a shortcut to an instance was placed.
enum class ShortcutTarget : int { Desktop = 0, ApplicationsMenu = 1, Other = 2 };

// One shortcut registered for an instance, as kept in its settings file.
struct ShortcutData
{
    QString name;
    QString filePath;
    ShortcutTarget target = ShortcutTarget::Desktop;
};

// The shortcut list comes from a user-editable file: only a regular ".desktop" file inside the desktop or
// applications folder may be removed on the strength of it, never a folder or anything elsewhere.
bool isRemovableShortcutFile(const QString& filePath);

// The entries whose files are still there; each gone one is logged under the owner's name. Disk work.
QList<ShortcutData> existingShortcuts(const QList<ShortcutData>& shortcuts, const QString& owner);
