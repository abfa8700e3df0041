#include "LauncherJars.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace LauncherJars {
QString find(const QString& jarFile, const QString& rootPath)
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    for (const QString& folder : {QDir(rootPath).filePath("jars"), QDir(programFolder).filePath("jars"),
                                  QDir(programFolder).filePath("../jars")}) {
        const QString path = QDir(folder).filePath(jarFile);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}
}  // namespace LauncherJars
