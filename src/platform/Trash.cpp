/*
 * Moves a file or folder into a trash on its own volume by a rename. The home trash is used when
 * it shares the volume with the item, otherwise a per-user folder at the volume's root. For the
 * chosen trash, a record is created under a free name and synced, and only then is the item
 * renamed to the matching name; a record whose item did not move is removed again. The sync step
 * is a shared function guarded by a mutex, so it can be swapped while other threads trash items.
 */
#include "Trash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "platform/FileFacts.h"
#include "platform/Volume.h"

namespace Platform {
namespace {
// Missing folders are made private to the user; existing ones keep their permissions.
bool makeUserFolder(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    // A dangling link does not exist for QFileInfo, so it is tested by itself. The root test ends
    // the recursion.
    if (info.exists() || info.isSymLink() || info.isRoot())
        return false;
    // Parents come first: for /home/a/.local/share/Trash/files with only /home/a/.local present,
    // this makes share, then Trash, then files.
    if (!makeUserFolder(info.absolutePath()))
        return false;
    // Another process may make the folder between the check above and this call; that counts as
    // success if it is a folder.
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || (errno == EEXIST && QFileInfo(path).isDir());
}

bool isOwnRealFolder(const QString& path)
{
    struct stat info
    {
    };
    // lstat does not follow links, so a link to a folder is refused even when its target belongs
    // to the user.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid();
}

// A volume's trash for this user: $topdir/.Trash/$uid when the shared folder is a real sticky folder, else
// $topdir/.Trash-$uid.
QString volumeTrashFolder(const QString& topdir)
{
    const QString uid = QString::number(::getuid());
    const QString shared = QDir(topdir).filePath(".Trash");
    struct stat info
    {
    };
    // In a sticky folder users cannot remove or rename each other's entries, so sharing it is
    // acceptable. When this test or the user's folder inside fails, the separate folder below is
    // tried.
    if (::lstat(QFile::encodeName(shared).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
        (info.st_mode & S_ISVTX) != 0) {
        const QString mine = shared + "/" + uid;
        if (makeUserFolder(mine) && isOwnRealFolder(mine))
            return mine;
    }
    const QString own = QDir(topdir).filePath(".Trash-" + uid);
    if (makeUserFolder(own) && isOwnRealFolder(own))
        return own;
    return {};
}

QByteArray trashInfoText(const QString& recordedPath)
{
    // The name's bytes are percent-encoded except for slashes: "/a b" becomes "/a%20b". A line
    // break in a name becomes %0A and cannot start a new line in the record.
    return "[Trash Info]\nPath=" + QFile::encodeName(recordedPath).toPercentEncoding("/") +
           "\nDeletionDate=" + QDateTime::currentDateTime().toString("yyyy-MM-dd'T'hh:mm:ss").toLatin1() + "\n";
}

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

bool plainRecordSync(int recordDescriptor, const QString& infoFolder)
{
    // Syncing the file covers its content; its entry in the folder needs a sync of the folder.
    return ::fdatasync(recordDescriptor) == 0 && syncFolder(infoFolder);
}

QMutex g_recordSyncMutex;
TrashRecordSync g_recordSync = plainRecordSync;

bool syncRecord(int recordDescriptor, const QString& infoFolder)
{
    TrashRecordSync sync;
    {
        // Copied under the lock but called outside it, so a slow disk does not hold up other
        // threads that need the mutex.
        const QMutexLocker lock(&g_recordSyncMutex);
        sync = g_recordSync;
    }
    return sync(recordDescriptor, infoFolder);
}
}  // namespace

void setTrashRecordSync(TrashRecordSync sync)
{
    const QMutexLocker lock(&g_recordSyncMutex);
    g_recordSync = sync ? std::move(sync) : TrashRecordSync(plainRecordSync);
}

QString homeTrashFolder()
{
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is passed over as if unset, and HOME is tried next.
    if (!dataHome.isEmpty() && QDir::isAbsolutePath(dataHome))
        return QDir::cleanPath(dataHome + "/Trash");
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty() && QDir::isAbsolutePath(home))
        return QDir::cleanPath(home + "/.local/share/Trash");
    return {};
}

bool moveToTrash(const QString& path, QString* pathInTrash, QString* error)
{
    const QFileInfo source(path);
    // exists() follows links, so the second test lets a dangling link be trashed too.
    if (!source.exists() && !source.isSymLink())
        return fail(error, QObject::tr("%1 does not exist.").arg(path));
    const QString absolute = source.absoluteFilePath();
    // Taken from the parent folder, not the item: the rename moves a link itself, wherever it
    // points.
    const QString sourceRoot = volumeOf(source.absolutePath()).rootPath;

    QString trash = homeTrashFolder();
    if (trash.isEmpty())
        return fail(error, QObject::tr("Neither XDG_DATA_HOME nor HOME names a folder for the trash."));
    // The user's trash may not exist yet: the volume is the one its nearest existing parent is on.
    QString probe = trash;
    // With /home/a/.local present but nothing below it, the probe climbs from
    // /home/a/.local/share/Trash to /home/a/.local.
    while (!QFileInfo::exists(probe) && probe != QDir::rootPath())
        probe = QFileInfo(probe).absolutePath();
    // A rename cannot cross file systems, so the home trash serves only items on its own volume.
    const bool homeVolume = volumeOf(probe).rootPath == sourceRoot;
    QString recordedPath = absolute;
    if (!homeVolume) {
        trash = volumeTrashFolder(sourceRoot);
        if (trash.isEmpty())
            return fail(error, QObject::tr("The volume at %1 has no usable trash folder.").arg(sourceRoot));
        // A volume's trash records paths relative to its root, so they hold wherever it is
        // mounted: /mnt/usb/a/b.txt under /mnt/usb becomes a/b.txt.
        recordedPath = QDir(sourceRoot).relativeFilePath(absolute);
    }
    const QString files = trash + "/files";
    const QString info = trash + "/info";
    if (!makeUserFolder(files) || !makeUserFolder(info))
        return fail(error, QObject::tr("The trash folder %1 cannot be made.").arg(trash));

    const QString name = source.fileName();
    // Tries "a.txt", then "a.txt.2", up to "a.txt.999".
    for (int n = 1; n < 1000; ++n) {
        const QString trashedName = n == 1 ? name : QString("%1.%2").arg(name).arg(n);
        const QString target = files + "/" + trashedName;
        const QByteArray infoFile = QFile::encodeName(info + "/" + trashedName + ".trashinfo");
        // The record is made exclusively first: it reserves the name against other programs trashing now.
        const int fd = ::open(infoFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // Only a taken name leads to the next number; another error would most likely repeat for
        // every name.
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return fail(error, QObject::tr("The trash folder %1 cannot be written.").arg(trash));
        const QByteArray text = trashInfoText(recordedPath);
        // The record and its name are on disk before the item moves: an item whose record came back empty or
        // missing after a crash is skipped by trash views and could never be restored.
        const bool written = ::write(fd, text.constData(), text.size()) == text.size() && syncRecord(fd, info);
        ::close(fd);
        // An item can lie in the files folder without a record. The rename could silently replace
        // it, so this name's record is withdrawn and the next number tried.
        const QFileInfo taken(target);
        if (written && (taken.exists() || taken.isSymLink())) {
            ::unlink(infoFile.constData());
            continue;
        }
        if (!written || ::rename(QFile::encodeName(absolute).constData(), QFile::encodeName(target).constData()) != 0) {
            // Kept before unlink, which may overwrite errno.
            const int cause = errno;
            ::unlink(infoFile.constData());
            return fail(error, QObject::tr("%1 cannot be moved into the trash folder %2: %3")
                                   .arg(path, trash, QString::fromLocal8Bit(::strerror(cause))));
        }
        if (pathInTrash)
            *pathInTrash = target;
        return true;
    }
    return fail(error, QObject::tr("The trash folder %1 holds too many items named %2.").arg(trash, name));
}
}  // namespace Platform
