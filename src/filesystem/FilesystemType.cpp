/*
 * Tells which file system a path lies on and whether it can clone or link files. A path goes
 * through statFS(), which asks the platform for the volume and turns its type name into an enum
 * value, and the answers then come from two fixed lists. The overloads let a caller that already
 * holds the info or the type skip the disk lookup.
 */
#include "FilesystemType.h"

#include <QDir>
#include <QFileInfo>

#include "platform/Volume.h"
#include "util/MainThreadCheck.h"

namespace FS {
// The first name of each type is the one shown, and the others are accepted on lookup. Names must
// be in upper case, since the lookups raise their input before comparing. A QMap is walked in the
// order of its keys, not in the order written here.
const QMap<FilesystemType, QStringList> s_filesystem_type_names = {
    {FilesystemType::FAT, {"FAT"}},
    {FilesystemType::NTFS, {"NTFS"}},
    {FilesystemType::REFS, {"REFS"}},
    {FilesystemType::EXT, {"EXT"}},
    {FilesystemType::EXT_2_OLD, {"EXT_2_OLD", "EXT2_OLD"}},
    {FilesystemType::EXT_2_3_4, {"EXT2/3/4", "EXT_2_3_4", "EXT2", "EXT3", "EXT4"}},
    {FilesystemType::XFS, {"XFS"}},
    {FilesystemType::BTRFS, {"BTRFS"}},
    {FilesystemType::NFS, {"NFS"}},
    {FilesystemType::ZFS, {"ZFS"}},
    {FilesystemType::APFS, {"APFS"}},
    {FilesystemType::HFS, {"HFS"}},
    {FilesystemType::HFSPLUS, {"HFSPLUS"}},
    {FilesystemType::HFSX, {"HFSX"}},
    {FilesystemType::FUSEBLK, {"FUSEBLK"}},
    {FilesystemType::F2FS, {"F2FS"}},
    {FilesystemType::BCACHEFS, {"BCACHEFS"}},
    {FilesystemType::UNKNOWN, {"UNKNOWN"}},
};

const QList<FilesystemType> s_clone_filesystems = {
    FilesystemType::BTRFS, FilesystemType::APFS, FilesystemType::ZFS,
    FilesystemType::XFS,   FilesystemType::REFS, FilesystemType::BCACHEFS,
};

// Only types known to lack links belong here: any other, UNKNOWN included, counts as able to link.
// Cloning works the other way round and needs the type to be listed.
const QList<FilesystemType> s_non_link_filesystems = {FilesystemType::FAT};

QString getFilesystemTypeName(FilesystemType type)
{
    const auto found = s_filesystem_type_names.constFind(type);
    if (found != s_filesystem_type_names.constEnd())
        return found->first();
    return s_filesystem_type_names.value(FilesystemType::UNKNOWN).first();
}

// Looks for a known name anywhere in the text, so "vfat" gives FAT. Where several names fit, the
// first key in the enum's order wins.
FilesystemType getFilesystemTypeFuzzy(const QString& name)
{
    const QString upper = name.toUpper();
    for (auto it = s_filesystem_type_names.constBegin(); it != s_filesystem_type_names.constEnd(); ++it) {
        for (const QString& candidate : it.value()) {
            if (upper.contains(candidate))
                return it.key();
        }
    }
    return FilesystemType::UNKNOWN;
}

// Needs the whole name to match apart from case: "ext3" is found, "vfat" is not.
FilesystemType getFilesystemType(const QString& name)
{
    const QString upper = name.toUpper();
    for (auto it = s_filesystem_type_names.constBegin(); it != s_filesystem_type_names.constEnd(); ++it) {
        if (it.value().contains(upper))
            return it.key();
    }
    return FilesystemType::UNKNOWN;
}

// With only /data present, "/data/a/b" gives "/data". A path that exists comes back as given, and
// an empty string means that no ancestor was found.
QString nearestExistentAncestor(const QString& path)
{
    if (QFileInfo::exists(path))
        return path;
    QDir dir(path);
    if (!dir.makeAbsolute())
        return {};
    // cleanPath() takes the last name off as text. Left as "b/..", the path would still need the
    // missing b to exist.
    while (!dir.exists() && !dir.isRoot())
        dir.setPath(QDir::cleanPath(dir.filePath("..")));
    return dir.exists() ? dir.path() : QString();
}

FilesystemInfo statFS(const QString& path)
{
    MainThreadCheck::warnIfMain("looking up a file system");
    FilesystemInfo info;
    // Going through the ancestor lets a caller ask about a target that hasn't been created yet.
    const Platform::Volume volume = Platform::volumeOf(nearestExistentAncestor(path));
    info.fsTypeName = volume.typeName;
    info.fsType = getFilesystemTypeFuzzy(info.fsTypeName);
    info.blockSize = volume.blockSize;
    info.bytesAvailable = volume.bytesAvailable;
    info.bytesFree = volume.bytesFree;
    info.bytesTotal = volume.bytesTotal;
    info.name = volume.name;
    info.rootPath = volume.rootPath;
    return info;
}

bool canCloneOnFS(const QString& path)
{
    return canCloneOnFS(statFS(path));
}

bool canCloneOnFS(const FilesystemInfo& info)
{
    return canCloneOnFS(info.fsType);
}

bool canCloneOnFS(FilesystemType type)
{
    return s_clone_filesystems.contains(type);
}

bool canClone(const QString& src, const QString& dst)
{
    const FilesystemInfo srcInfo = statFS(src);
    const FilesystemInfo dstInfo = statFS(dst);
    // A clone shares data within one file system, so two volumes of the same type still give
    // false.
    if (srcInfo.rootPath != dstInfo.rootPath)
        return false;
    return canCloneOnFS(srcInfo) && canCloneOnFS(dstInfo);
}

bool canLinkOnFS(const QString& path)
{
    return canLinkOnFS(statFS(path));
}

bool canLinkOnFS(const FilesystemInfo& info)
{
    return canLinkOnFS(info.fsType);
}

bool canLinkOnFS(FilesystemType type)
{
    return !s_non_link_filesystems.contains(type);
}

// Asks about each side on its own and, unlike canClone(), doesn't compare the volumes.
bool canLink(const QString& src, const QString& dst)
{
    return canLinkOnFS(src) && canLinkOnFS(dst);
}
}  // namespace FS
