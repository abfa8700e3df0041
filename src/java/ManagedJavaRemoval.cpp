/*
 * Finds the managed folder's entry that holds a Java binary, and removes such an entry; the finder
 * returns the entry's own path, not the resolved one, so removal can still tell a link from a
 * folder.
 */
#include "ManagedJavaRemoval.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "filesystem/ConfinedPath.h"
#include "filesystem/FileOperations.h"
#include "util/MainThreadCheck.h"

namespace Java {

bool removeManagedJava(const QString& managedFolder, const QString& entryPath)
{
    MainThreadCheck::warnIfMain("removing a managed Java");
    const QFileInfo entry(entryPath);
    // Tested first, because the check below resolves links and would judge the target instead.
    if (entry.isSymLink())
        return QFile::remove(entry.absoluteFilePath());
    if (!FS::ConfinedPath::isBelow(managedFolder, entry.absoluteFilePath(), FS::ConfinedPath::ResolveLinks)) {
        qWarning() << "Refusing to remove" << entryPath << "- it lies outside the managed Java folder" << managedFolder;
        return false;
    }
    return FS::deletePath(entry.absoluteFilePath());
}

QString managedEntryHolding(const QString& managedFolder, const QString& javaPath)
{
    MainThreadCheck::warnIfMain("looking for a managed Java's folder");
    for (const QFileInfo& entry : QDir(managedFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString canonical = entry.canonicalFilePath();
        // The added slash keeps /java/jdk-1 from matching /java/jdk-17/bin/java.
        if (!canonical.isEmpty() && javaPath.startsWith(canonical + "/"))
            return entry.absoluteFilePath();
    }
    return {};
}

}  // namespace Java
