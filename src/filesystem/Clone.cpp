/*
 * Clones a tree file by file: the call operator checks once that the two roots can clone, then has
 * the walker hand each entry to cloneOne, which makes the parent folder and calls clone_file. A
 * failed file is recorded and signalled but does not stop the walk, so the result is true only
 * when the list of failures stays empty.
 */
#include "Clone.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include "filesystem/FileIO.h"
#include "filesystem/FilesystemType.h"
#include "filesystem/PathUtils.h"
#include "filesystem/StdPath.h"
#include "platform/FileClone.h"
#include "util/MainThreadCheck.h"

namespace FS {
namespace {
bool reflinkUnsupported(const std::error_code& err)
{
    // File systems refuse a reflink with different codes, so an invalid argument or an unknown
    // ioctl counts as "not supported" just as the plain code does.
    return err == std::errc::operation_not_supported || err == std::errc::invalid_argument ||
           err == std::errc::cross_device_link || err == std::errc::inappropriate_io_control_operation;
}
}  // namespace

clone::clone(const QString& src, const QString& dst, QObject* parent) : QObject(parent), m_src(src), m_dst(dst) {}

bool clone::operator()(const QString& offset, bool dryRun)
{
    MainThreadCheck::warnIfMain("a clone");
    const QString srcRoot = m_src.absolutePath();
    const QString dstRoot = m_dst.absolutePath();
    if (!canClone(srcRoot, dstRoot)) {
        qWarning() << "Can not clone: not same device or not clone/reflink filesystem";
        qDebug() << "Source path:" << srcRoot;
        qDebug() << "Destination path:" << dstRoot;
        emit cloneFailed(srcRoot, dstRoot);
        return false;
    }

    // Reset for each run, so that one object can clone several offsets without an earlier failure
    // turning a later result false.
    m_cloned = 0;
    m_failedClones.clear();

    const QString src = PathCombine(srcRoot, offset);
    const QString dst = PathCombine(dstRoot, offset);

    m_walker.walk(src, dst, [&](const TreeEntry& entry) { cloneOne(entry, dryRun); });
    return m_failedClones.isEmpty();
}

void clone::cloneOne(const TreeEntry& entry, bool dryRun)
{
    // Stays clear in a dry run, so each entry is then counted and signalled as cloned with nothing
    // written.
    std::error_code err;
    if (!dryRun) {
        ensureFilePathExists(entry.target);
        clone_file(entry.source, entry.target, err);
    }
    if (err) {
        qDebug() << "Failed to clone files: error" << err.value() << "message" << systemErrorText(err);
        qDebug() << "Source file:" << entry.source;
        qDebug() << "Destination file:" << entry.target;
        m_failedClones.append({entry.source, entry.target});
        emit cloneFailed(entry.source, entry.target);
        return;
    }
    m_cloned++;
    emit fileCloned(entry.source, entry.target);
}

bool clone_file(const QString& src, const QString& dst, std::error_code& err)
{
    err.clear();
    const QString srcPath = QFileInfo(src).absoluteFilePath();
    const QString dstPath = QFileInfo(dst).absoluteFilePath();

    const FilesystemInfo srcInfo = statFS(srcPath);
    const FilesystemInfo dstInfo = statFS(dstPath);
    // Compared here as well because clone_file can be called on its own, without the operator's
    // check of the roots.
    if (srcInfo.rootPath != dstInfo.rootPath || srcInfo.fsType != dstInfo.fsType) {
        err = std::make_error_code(std::errc::not_supported);
        qWarning() << "reflink/clone must be to the same device and filesystem! src and dst root filesystems do not "
                      "match.";
        return false;
    }

    if (Platform::cloneFile(srcPath, dstPath, err))
        return true;
    qDebug() << "Cloning failed";
    // err already carries the cause to the caller; this only decides whether the log adds the hint
    // about file systems.
    if (reflinkUnsupported(err)) {
        qWarning() << "clone/reflink not supported on this file system!";
        qWarning() << "Reflinks need btrfs, XFS formatted with reflink support, bcachefs or ZFS 2.2 or later.";
    }
    return false;
}

}  // namespace FS
