/*
 * Moves, deletes, recycles and overlays files and folders by trying the cheap way first and
 * falling back to a slower one. move() renames and, when that fails, goes through moveByCopy(),
 * which removes the source with deletePath() once the copy has succeeded. overrideFolder() walks a
 * folder through two helpers that call each other, one for a folder's contents and one for a
 * single entry. No state is kept between calls. Most operations work on the disk for as long as it
 * takes, so they warn when they run on the main thread.
 */
#include "FileOperations.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <filesystem>
#include <system_error>
#include <vector>

#include "filesystem/FileCopy.h"
#include "filesystem/FileIO.h"
#include "filesystem/PathUtils.h"
#include "filesystem/StagedFile.h"
#include "filesystem/StdPath.h"
#include "platform/DesktopServices.h"
#include "platform/Trash.h"
#include "util/MainThreadCheck.h"

namespace fs = std::filesystem;

namespace FS {
// The status is read through links, so a link passes on the permissions of its target. They
// replace those of dst instead of being added to them. A source folder with mode 0555 gives 0755,
// as the owner's bits are put back, while a file with 0444 stays 0444.
bool copyFileAttributes(const QString& src, const QString& dst)
{
    std::error_code err;
    const fs::file_status status = fs::status(toStdPath(src), err);
    if (err || !fs::exists(status))
        return false;
    fs::perms perms = status.permissions();
    // A folder must stay writable and searchable for us, or the files that follow could not land in it.
    if (fs::is_directory(status))
        perms |= fs::perms::owner_all;
    fs::permissions(toStdPath(dst), perms, fs::perm_options::replace, err);
    return !err;
}

// Works from the entry's parent up to the root, and the entry itself is left alone. With
// "a/b/c.txt" the folders a/b, a and then the root pass on their permissions. The folders must
// already stand below dstRoot. One that fails is passed over and the walk goes on.
void copyFolderAttributes(const QString& srcRoot, const QString& dstRoot, const QString& relative)
{
    const QString root = QDir::cleanPath(srcRoot);
    const QDir rootDir(root);
    QString current = PathCombine(srcRoot, relative);
    while (true) {
        const QString parent = QFileInfo(current).path();
        // The first test ends the walk at the top of the file system, where a folder is its own
        // parent. The second ends it once the path is shorter than the root and so can't lie below
        // it.
        if (parent == current || parent.size() < root.size())
            return;
        current = parent;
        const QString rel = rootDir.relativeFilePath(current);
        copyFileAttributes(current, rel.isEmpty() || rel == "." ? dstRoot : PathCombine(dstRoot, rel));
        if (QDir::cleanPath(current) == root)
            return;
    }
}

// False doesn't mean that dst is absent: when only the removal fails, the full copy stands at dst
// and some or all of src is still there.
bool moveByCopy(const QString& src, const QString& dst, const copy::CopiedFilesSync& sync)
{
    MainThreadCheck::warnIfMain("a move by copy");
    FS::copy copier(src, dst);
    // The source is the only whole one until the copy is on disk.
    copier.syncCopies(sync);
    if (!copier(false)) {
        qDebug() << "Copy of" << src << "to" << dst << "failed!";
        return false;
    }
    if (!deletePath(src)) {
        qDebug() << "Deletion of" << src << "failed!";
        return false;
    }
    return true;
}

// Any failed rename leads to the copy, not just one between two file systems. The error logged at
// the end is the rename's, since moveByCopy() logs which of its own steps failed.
bool move(const QString& src, const QString& dst)
{
    MainThreadCheck::warnIfMain("a move");
    ensureFilePathExists(dst);
    std::error_code err;
    fs::rename(toStdPath(src), toStdPath(dst), err);
    if (!err)
        return true;
    if (moveByCopy(src, dst))
        return true;
    qDebug() << "Move of" << src << "to" << dst << "failed!";
    qWarning() << "Failed to move file:" << systemErrorText(err) << err.value();
    return false;
}

// A path that doesn't exist counts as removed, because remove_all() reports no error for it.
bool deletePath(const QString& path)
{
    MainThreadCheck::warnIfMain("a removal");
    std::error_code err;
    fs::remove_all(toStdPath(path), err);
    if (err) {
        qWarning() << "Failed to remove files:" << systemErrorText(err);
        return false;
    }
    return true;
}

// The callback must run the given function for each index and return only when all those calls
// have ended, as they use this function's local variables by reference.
bool deletePath(const QString& path, const StagedBatch::SideBySide& sideBySide)
{
    MainThreadCheck::warnIfMain("a removal");
    const fs::path folder = toStdPath(path);
    std::error_code err;
    // A link is removed itself, as deletePath() does.
    if (!sideBySide || !fs::is_directory(fs::symlink_status(folder, err)))
        return deletePath(path);
    // The names are gathered before anything is removed, so the listing doesn't run over a folder
    // that is changing. If it breaks off, the entries it missed are left to the last deletePath().
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, err), end; !err && it != end; it.increment(err))
        entries.push_back(it->path());
    // Atomic because several threads may clear it at once. A failure here makes the result false
    // even if the last deletePath() then removes that entry.
    std::atomic<bool> removed = true;
    sideBySide(qsizetype(entries.size()), [&](qsizetype i) {
        std::error_code entryErr;
        fs::remove_all(entries[std::size_t(i)], entryErr);
        if (entryErr) {
            removed = false;
            qWarning() << "Failed to remove" << fromStdPath(entries[std::size_t(i)]) << ":"
                       << systemErrorText(entryErr);
        }
    });
    // What is left, an entry that came meanwhile among it, goes as deletePath() takes it.
    return deletePath(path) && removed;
}

// Empties the folder but keeps the folder itself. An entry that can't be removed is logged and the
// rest are still tried, so false can mean a folder that is partly emptied.
bool deleteContents(const QString& path)
{
    MainThreadCheck::warnIfMain("emptying a folder");
    const fs::path folder = toStdPath(path);
    std::error_code err;
    // A link is not followed: its target lies outside the folder the caller asked to empty.
    const fs::file_status status = fs::symlink_status(folder, err);
    // Tested before err, because a missing path can set err as well, and here it counts as already
    // empty.
    if (status.type() == fs::file_type::not_found)
        return true;
    if (err) {
        qWarning() << "Could not examine" << path << ":" << systemErrorText(err);
        return false;
    }
    if (!fs::is_directory(status)) {
        qWarning() << "Attempted to delete contents of non-directory path:" << path;
        return false;
    }
    bool ok = true;
    fs::directory_iterator it(folder, err);
    const fs::directory_iterator end;
    while (!err && it != end) {
        const QString entry = fromStdPath(it->path());
        // Kept apart from err, which steers the loop: one failed removal must not end the listing.
        std::error_code removeErr;
        fs::remove_all(it->path(), removeErr);
        if (removeErr) {
            ok = false;
            qWarning().nospace() << "Could not delete directory entry " << QDir(entry) << ": "
                                 << systemErrorText(removeErr);
        }
        it.increment(err);
    }
    if (err) {
        qWarning().nospace() << "Could not list the contents of " << QDir(path) << ": " << systemErrorText(err);
        return false;
    }
    return ok;
}

// Inside a Flatpak this gives false at once and logs nothing. The path is then untouched, and what
// to do with it is up to the caller.
bool trash(const QString& path, QString* pathInTrash)
{
    MainThreadCheck::warnIfMain("a move to the trash");
    if (DesktopServices::isFlatpak())
        return false;
    QString error;
    if (Platform::moveToTrash(path, pathInTrash, &error))
        return true;
    qWarning() << "Not moved to the trash:" << error;
    return false;
}

namespace {
// Declared ahead because the two functions call each other, one level deeper for each folder.
bool overlayEntry(const fs::path& from, const fs::path& to, std::error_code& err);

bool overlayContents(const fs::path& from, const fs::path& to, std::error_code& err)
{
    for (fs::directory_iterator it(from, err), end; !err && it != end; it.increment(err)) {
        if (!overlayEntry(it->path(), to / it->path().filename(), err))
            return false;
    }
    return !err;
}

// Lays the entry `from` over `to`. What stands at `to` is replaced as an entry, never written through: a link
// there gives way to the new file or folder, and a file is replaced by a rename, so neither what a link points
// at nor the other names of a hard-linked file change.
bool overlayEntry(const fs::path& from, const fs::path& to, std::error_code& err)
{
    // Read without following, so that a link in the source is laid down as a link and not as a
    // copy of its target.
    const fs::file_status source = fs::symlink_status(from, err);
    if (err)
        return false;
    if (fs::is_symlink(fs::symlink_status(to, err))) {
        qWarning() << "Replacing the link" << fromStdPath(to) << "instead of writing through it";
        if (!fs::remove(to, err))
            return false;
    }
    // Asked again, since a link that stood here is gone by now. A missing `to` is an ordinary case
    // but can set err, hence the clear() that follows.
    const bool folderThere = fs::is_directory(fs::symlink_status(to, err));
    err.clear();
    if (fs::is_directory(source)) {
        // A new folder takes its attributes from the source folder, while one that is already
        // there keeps its own and is merged into.
        if (!folderThere && !fs::create_directory(to, from, err))
            return false;
        return overlayContents(from, to, err);
    }
    // A file never takes the place of a folder: what the folder holds is not the override's to drop.
    if (folderThere) {
        // No system call failed here, so the error is set by hand to give overrideFolder() a
        // reason to log.
        err = std::make_error_code(std::errc::is_a_directory);
        return false;
    }
    // The scratch name is the final one with a suffix, so both lie in the same folder and the
    // rename stays within one file system. Until that rename, the old file at `to` is whole.
    fs::path incoming = to;
    incoming += toStdPath("." + StagedFile::scratchTag());
    if (fs::is_symlink(source))
        fs::copy_symlink(from, incoming, err);
    else
        fs::copy_file(from, incoming, err);
    if (!err)
        fs::rename(incoming, to, err);
    if (err) {
        // A separate code, so that the cleanup can't overwrite the error the caller is to see.
        std::error_code ignored;
        fs::remove(incoming, ignored);
        return false;
    }
    return true;
}
}  // namespace

// The target folder itself is followed wherever it lies; only what is below it is replaced entry by entry.
bool overrideFolder(const QString& target, const QString& override)
{
    MainThreadCheck::warnIfMain("applying a folder over another");
    if (!ensureFolderPathExists(target))
        return false;
    std::error_code err;
    // Stops at the first entry that fails. Entries laid down before it stay, so a failed call can
    // leave the target partly overridden.
    if (!overlayContents(toStdPath(override), toStdPath(target), err)) {
        qCritical() << QString("Failed to apply override from %1 to %2").arg(override, target);
        qCritical() << "Reason:" << systemErrorText(err);
        return false;
    }
    return true;
}

// Stops at the first failure, and a file that is already missing is one. Files removed before it
// stay removed, and an empty list succeeds.
bool removeFiles(const QStringList& files)
{
    MainThreadCheck::warnIfMain("removing files");
    for (const QString& file : files) {
        if (!QFile::remove(file))
            return false;
    }
    return true;
}

// Changes a path only when it ends in ".disabled" and the same path without that suffix exists.
// With a.jar present, "a.jar.disabled" becomes "a.jar.duplicate", then "a.jar.duplicate2" if that
// is taken. Nothing is created or renamed, so the name is free only at the moment of the check.
QString getUniqueResourceName(const QString& path)
{
    static const QString disabledSuffix = QStringLiteral(".disabled");
    if (!path.endsWith(disabledSuffix))
        return path;
    if (!QFileInfo::exists(path.chopped(disabledSuffix.size())))
        return path;

    const QFileInfo info(path);
    const QString base = info.completeBaseName();
    const QString dir = info.absolutePath();
    QString candidate = PathCombine(dir, base + ".duplicate");
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = PathCombine(dir, base + ".duplicate" + QString::number(n));
    return candidate;
}

// 0 stands for failure, as a file that exists has at least one link.
int hardLinkCount(const QString& path)
{
    std::error_code err;
    const auto count = fs::hard_link_count(toStdPath(path), err);
    if (err) {
        qWarning() << "Failed to count hard links for" << path << ":" << systemErrorText(err);
        return 0;
    }
    return static_cast<int>(count);
}
}  // namespace FS
