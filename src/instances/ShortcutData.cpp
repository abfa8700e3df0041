/*
 * Checks listed shortcuts against the disk: one function decides whether a single file may be
 * deleted, the other filters a list down to the entries that still exist.
 */
#include "ShortcutData.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include "filesystem/ConfinedPath.h"
#include "filesystem/PathUtils.h"
#include "util/MainThreadCheck.h"

bool isRemovableShortcutFile(const QString& filePath)
{
    MainThreadCheck::warnIfMain("shortcut file check");
    const QFileInfo info(filePath);
    // isFile() follows links, so a link to a regular file would pass without the isSymLink() test.
    if (!info.isAbsolute() || info.isSymLink() || !info.isFile())
        return false;
    if (!info.fileName().endsWith(".desktop"))
        return false;
    // Resolves ".." and linked parent folders, so the file is judged by where it really lies.
    const QString canonical = info.canonicalFilePath();
    return FS::ConfinedPath::isBelow(FS::getDesktopDir(), canonical, FS::ConfinedPath::ResolveLinks) ||
           FS::ConfinedPath::isBelow(FS::getApplicationsDir(), canonical, FS::ConfinedPath::ResolveLinks);
}

QList<ShortcutData> existingShortcuts(const QList<ShortcutData>& shortcuts, const QString& owner)
{
    MainThreadCheck::warnIfMain("shortcut existence check");
    QList<ShortcutData> existing;
    for (const ShortcutData& shortcut : shortcuts) {
        // exists() follows links too: a dangling link counts as gone.
        if (!QFileInfo::exists(shortcut.filePath)) {
            qWarning() << "Shortcut" << shortcut.name << "for instance" << owner << "have non-existent path"
                       << shortcut.filePath;
            continue;
        }
        existing.append(shortcut);
    }
    return existing;
}
