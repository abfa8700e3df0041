#include "DataFolderChoice.h"

#include <QDir>
#include <QFileInfo>

#include "base/BuildConfig.h"
#include "filesystem/PathUtils.h"

namespace {
bool sameFolder(const QString& a, const QString& b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    const QString firstCanonical = first.canonicalFilePath();
    if (!firstCanonical.isEmpty() && firstCanonical == second.canonicalFilePath())
        return true;
    return QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath());
}
}  // namespace

QString DataFolderChoice::environmentVariable()
{
    return QString("%1_DATA_DIR").arg(BuildConfig.applicationName.toUpper());
}

DataFolderChoice DataFolderChoice::choose(const QString& dirOption,
                                          const QString& environmentValue,
                                          const QString& rootPath,
                                          const QString& persistentPath)
{
    if (!dirOption.isEmpty())
        return {dirOption, "Command line", false};
    if (!environmentValue.isEmpty())
        return {environmentValue, "System environment", false};

    const QString userData = FS::PathCombine(rootPath, "UserData");
    if (QFileInfo(userData).isDir())
        return {userData, "Portable user data path", true};
    if (QFileInfo::exists(FS::PathCombine(rootPath, "portable.txt")))
        return {rootPath, "Portable data path", true};
    return {persistentPath, "Persistent data path", false};
}

QString DataFolderChoice::folderToNameForOtherStarts(const QString& rootPath, const QString& persistentPath) const
{
    if (sameFolder(path, choose({}, {}, rootPath, persistentPath).path))
        return {};
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}
