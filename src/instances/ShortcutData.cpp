#include "ShortcutData.h"

#include <QDir>
#include <QFileInfo>

#include "filesystem/PathUtils.h"

namespace {
bool shortcutFileIsBelow(const QString& canonicalFile, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFolder.isEmpty())
        return false;
    return canonicalFile.startsWith(canonicalFolder + '/');
}
}  // namespace

bool isRemovableShortcutFile(const QString& filePath)
{
    const QFileInfo info(filePath);
    if (!info.isAbsolute() || info.isSymLink() || !info.isFile())
        return false;
    if (!info.fileName().endsWith(".desktop"))
        return false;
    const QString canonical = info.canonicalFilePath();
    return shortcutFileIsBelow(canonical, FS::getDesktopDir()) ||
           shortcutFileIsBelow(canonical, FS::getApplicationsDir());
}
