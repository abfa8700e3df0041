#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Which kind of file system holds a path, and what that kind can do (clones, links).
namespace FS {
enum class FilesystemType {
    FAT,
    NTFS,
    REFS,
    EXT,
    EXT_2_OLD,
    EXT_2_3_4,
    XFS,
    BTRFS,
    NFS,
    ZFS,
    APFS,
    HFS,
    HFSPLUS,
    HFSX,
    FUSEBLK,
    F2FS,
    BCACHEFS,
    UNKNOWN
};

// Names of each type in upper case, display name first; keys ascend by value.
extern const QMap<FilesystemType, QStringList> s_filesystem_type_names;
extern const QList<FilesystemType> s_clone_filesystems;
extern const QList<FilesystemType> s_non_link_filesystems;

struct FilesystemInfo
{
    FilesystemType fsType = FilesystemType::UNKNOWN;
    QString fsTypeName;
    int blockSize = 0;
    qint64 bytesAvailable = 0;
    qint64 bytesFree = 0;
    qint64 bytesTotal = 0;
    QString name;
    QString rootPath;
};

QString getFilesystemTypeName(FilesystemType type);
FilesystemType getFilesystemTypeFuzzy(const QString& name);
FilesystemType getFilesystemType(const QString& name);

QString nearestExistentAncestor(const QString& path);
FilesystemInfo statFS(const QString& path);

bool canCloneOnFS(const QString& path);
bool canCloneOnFS(const FilesystemInfo& info);
bool canCloneOnFS(FilesystemType type);
bool canClone(const QString& src, const QString& dst);

bool canLinkOnFS(const QString& path);
bool canLinkOnFS(const FilesystemInfo& info);
bool canLinkOnFS(FilesystemType type);
bool canLink(const QString& src, const QString& dst);
}  // namespace FS
