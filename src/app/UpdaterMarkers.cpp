#include "UpdaterMarkers.h"

#include "filesystem/FileIO.h"
#include "filesystem/PathUtils.h"

namespace UpdaterMarkers {
QString logPath(const QString& dataPath)
{
    return FS::PathCombine(dataPath, "logs", "tavro_launcher_update.log");
}

QString lockPath(const QString& dataPath)
{
    return FS::PathCombine(dataPath, ".tavro_launcher_update.lock");
}

QString failurePath(const QString& dataPath)
{
    return FS::PathCombine(dataPath, ".tavro_launcher_update.fail");
}

QString successPath(const QString& dataPath)
{
    return FS::PathCombine(dataPath, ".tavro_launcher_update.success");
}
}  // namespace UpdaterMarkers

UpdateLockInfo read_lock_File(const QString& path)
{
    UpdateLockInfo info;
    const QStringList lines = QString::fromUtf8(FS::read(path)).split('\n');
    for (const QString& line : lines) {
        const int equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals).toLower();
        const QString value = line.mid(equals + 1);
        if (key == "timestamp")
            info.timestamp = QDateTime::fromString(value, Qt::ISODate);
        else if (key == "from")
            info.from = value;
        else if (key == "to")
            info.to = value;
        else if (key == "target")
            info.target = value;
        else if (key == "data_path")
            info.dataPath = value;
    }
    return info;
}
