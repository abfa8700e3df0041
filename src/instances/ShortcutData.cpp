#include "ShortcutData.h"

#include <QDir>
#include <QFileInfo>

#include "filesystem/ConfinedPath.h"
#include "filesystem/PathUtils.h"

bool isRemovableShortcutFile(const QString& filePath)
{
    const QFileInfo info(filePath);
    if (!info.isAbsolute() || info.isSymLink() || !info.isFile())
        return false;
    if (!info.fileName().endsWith(".desktop"))
        return false;
    const QString canonical = info.canonicalFilePath();
    return FS::ConfinedPath::isBelow(FS::getDesktopDir(), canonical, FS::ConfinedPath::ResolveLinks) ||
           FS::ConfinedPath::isBelow(FS::getApplicationsDir(), canonical, FS::ConfinedPath::ResolveLinks);
}
