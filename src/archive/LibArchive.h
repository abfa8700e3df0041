#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <QMutex>

#include "platform/SharedLibrary.h"

// The functions of the system's libarchive that the launcher calls. The library is opened at their first use,
// not with the program: loading it and the compression libraries it needs took some 2 ms of every start, and
// a start reads no archive until the player opens a mod folder or a pack.
#define QUILL_LIBARCHIVE_FUNCTIONS(X)             \
    X(archive_error_string)                       \
    X(archive_read_new)                           \
    X(archive_read_free)                          \
    X(archive_read_support_format_all)            \
    X(archive_read_support_format_zip_streamable) \
    X(archive_read_support_filter_all)            \
    X(archive_read_open_filename)                 \
    X(archive_read_open_fd)                       \
    X(archive_read_header_position)               \
    X(archive_read_next_header)                   \
    X(archive_read_data_block)                    \
    X(archive_read_data_skip)                     \
    X(archive_read_close)                         \
    X(archive_write_new)                          \
    X(archive_write_free)                         \
    X(archive_write_set_format_by_name)           \
    X(archive_write_set_options)                  \
    X(archive_write_open_filename)                \
    X(archive_write_open_fd)                      \
    X(archive_write_header)                       \
    X(archive_write_data)                         \
    X(archive_write_data_block)                   \
    X(archive_write_finish_entry)                 \
    X(archive_write_close)                        \
    X(archive_write_disk_new)                     \
    X(archive_write_disk_set_options)             \
    X(archive_write_disk_set_standard_lookup)     \
    X(archive_entry_new)                          \
    X(archive_entry_clone)                        \
    X(archive_entry_free)                         \
    X(archive_entry_pathname)                     \
    X(archive_entry_pathname_utf8)                \
    X(archive_entry_hardlink)                     \
    X(archive_entry_hardlink_utf8)                \
    X(archive_entry_symlink)                      \
    X(archive_entry_symlink_utf8)                 \
    X(archive_entry_filetype)                     \
    X(archive_entry_perm)                         \
    X(archive_entry_size)                         \
    X(archive_entry_size_is_set)                  \
    X(archive_entry_atime)                        \
    X(archive_entry_atime_nsec)                   \
    X(archive_entry_atime_is_set)                 \
    X(archive_entry_mtime)                        \
    X(archive_entry_mtime_nsec)                   \
    X(archive_entry_mtime_is_set)                 \
    X(archive_entry_copy_pathname)                \
    X(archive_entry_copy_hardlink)                \
    X(archive_entry_copy_symlink)                 \
    X(archive_entry_set_pathname_utf8)            \
    X(archive_entry_set_filetype)                 \
    X(archive_entry_set_perm)                     \
    X(archive_entry_set_size)                     \
    X(archive_entry_set_uid)                      \
    X(archive_entry_set_gid)                      \
    X(archive_entry_set_atime)                    \
    X(archive_entry_set_mtime)                    \
    X(archive_entry_set_ctime)

namespace LibArchive {

QUILL_DECLARE_FUNCTION_TABLE(QUILL_LIBARCHIVE_FUNCTIONS)

// Held while a disk writer is made and while it writes a header: both read the process's umask by setting it to
// zero and back, and two at once on two threads can leave it at zero, every file made after that writable by all.
QMutex& umaskMutex();

}  // namespace LibArchive

namespace OvxZip {
// The reader's and the writer's table: only reached through a walk or a writer that found the library open.
inline constexpr auto lib = LibArchive::loaded;
}  // namespace OvxZip
