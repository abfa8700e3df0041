#pragma once

#include <QString>
#include <system_error>

namespace Platform {
// Copy-on-write clone (reflink) of one file. The destination is created exclusively, gets the source's
// permissions and access and modification times, and is removed again when any step fails; err is clear
// on success.
bool cloneFile(const QString& src, const QString& dst, std::error_code& err);
// The clone where the file system has them, else a copy of the bytes into the same new file, which keeps the
// source's permissions only (as a plain copy does). Removed again when any step fails; err is clear on success.
bool cloneOrCopyFile(const QString& src, const QString& dst, std::error_code& err);
// As cloneOrCopyFile, from a regular file that the path names itself: a link (wherever it leads) is refused with
// ELOOP, a folder, pipe or device with EINVAL, before anything is read or the destination is made.
bool cloneOrCopyRegularFile(const QString& src, const QString& dst, std::error_code& err);
// A new file at `dst` with the bytes and permissions of the regular file that `src` leads to, links followed, as
// one file of a tree's copy: shared with the source where the file system clones, else copied by the system. What
// the path leads to is refused with EINVAL, unopened, unless it is a regular file. The mode is set before the
// bytes, as the library's copy sets it; times are not kept and nothing is synced (a tree's copy that must reach the
// disk syncs once, at its end). Removed again when any step fails; err is clear on success.
// A copy that is synced at the tree's end has its bytes set on their way to the disk by a thread that waits on the
// disk in the copy's place: the disk then writes while the next files copy, and the sync finds little left.
enum class CopyWriteback { LeftToSystem, StartSoon };
bool copyIntoNewFile(const QString& src,
                     const QString& dst,
                     std::error_code& err,
                     CopyWriteback writeback = CopyWriteback::LeftToSystem);
}  // namespace Platform
