/*
 * Looks in the data folder for what an updater run left behind and gathers it into one
 * UpdaterMarkerFindings. find checks the lock, failure and success markers first and loads the
 * log's end only if one of them is there. Both file reads are capped, so an oversized file cannot
 * fill memory.
 */
#include "UpdaterMarkers.h"

#include <QFile>
#include <QFileInfo>

#include "filesystem/FileIO.h"
#include "filesystem/PathUtils.h"

namespace {
// The log's last bytes, from the first whole line among them; empty when it cannot be read.
QString logEnd(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Zero or less means the whole log fits. A log of 300 KiB starts at 300 - 256 = 44 KiB.
    const qint64 start = file.size() - UpdaterMarkers::maxLogText;
    if (start > 0 && !file.seek(start))
        return {};
    QByteArray text = file.read(UpdaterMarkers::maxLogText);
    // The cut can fall inside a line or a UTF-8 character, so everything through the first line
    // break goes. Without a line break, indexOf gives -1 and nothing is removed.
    if (start > 0)
        text.remove(0, text.indexOf('\n') + 1);
    return QString::fromUtf8(text);
}
}  // namespace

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

UpdaterMarkerFindings find(const QString& dataPath)
{
    UpdaterMarkerFindings found;
    if (QFileInfo::exists(lockPath(dataPath))) {
        // A lock that disappears after the check above also ends in the catch, and so still counts
        // as found.
        try {
            found.lock = read_lock_File(lockPath(dataPath));
        } catch (const FS::FileSystemException&) {
            // The lock is still reported, with empty values.
            found.lock.emplace();
        }
    }
    found.failed = QFileInfo::exists(failurePath(dataPath));
    found.succeeded = QFileInfo::exists(successPath(dataPath));
    if (found.lock || found.failed || found.succeeded)
        found.logText = logEnd(logPath(dataPath));
    return found;
}
}  // namespace UpdaterMarkers

UpdateLockInfo read_lock_File(const QString& path)
{
    UpdateLockInfo info;
    const QStringList lines = QString::fromUtf8(FS::readAtMost(path, UpdaterMarkers::maxLockSize)).split('\n');
    for (const QString& line : lines) {
        // Only the first '=' splits: "FROM=1=2" gives the key "from" and the value "1=2". Spaces
        // are kept, so "from =1" matches no key.
        const int equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals).toLower();
        const QString value = line.mid(equals + 1);
        // Text that is not an ISO date gives an invalid QDateTime, not an exception.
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
