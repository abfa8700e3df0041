#include "ManagedJavaRemoval.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include "filesystem/ConfinedPath.h"
#include "filesystem/FileOperations.h"

namespace Java {

bool removeManagedJava(const QString& managedFolder, const QString& entryPath)
{
    const QFileInfo entry(entryPath);
    if (entry.isSymLink())
        return QFile::remove(entry.absoluteFilePath());
    if (!FS::ConfinedPath::isBelow(managedFolder, entry.absoluteFilePath(), FS::ConfinedPath::ResolveLinks)) {
        qWarning() << "Refusing to remove" << entryPath << "- it lies outside the managed Java folder" << managedFolder;
        return false;
    }
    return FS::deletePath(entry.absoluteFilePath());
}

}  // namespace Java
