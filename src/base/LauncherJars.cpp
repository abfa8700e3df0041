#include "LauncherJars.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace LauncherJars {
QString find(const QString& jarFile, const QString& rootPath)
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    QStringList folders = {QDir(rootPath).filePath("jars"), QDir(programFolder).filePath("jars"),
                           QDir(programFolder).filePath("../jars")};
    // The root is often the program folder itself; a missing jar is looked for there once.
    folders.removeDuplicates();
    for (const QString& folder : std::as_const(folders)) {
        const QString path = QDir(folder).filePath(jarFile);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}
}  // namespace LauncherJars
