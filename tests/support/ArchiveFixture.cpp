#include "ArchiveFixture.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

namespace ArchiveFixture {

bool write(const QString& path, const QList<Entry>& entries, const QString& format, const QString& filter)
{
    archive* out = archive_write_new();
    bool ok = archive_write_set_format_by_name(out, format.toUtf8().constData()) == ARCHIVE_OK;
    if (ok && !filter.isEmpty())
        ok = archive_write_add_filter_by_name(out, filter.toUtf8().constData()) == ARCHIVE_OK;
    if (ok && format == "zip")
        ok = archive_write_set_options(out, "hdrcharset=UTF-8") == ARCHIVE_OK;
    ok = ok && archive_write_open_filename(out, QFile::encodeName(path).constData()) == ARCHIVE_OK;
    for (const Entry& e : entries) {
        if (!ok)
            break;
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, e.name.toUtf8().constData());
        archive_entry_set_perm(entry, e.perm);
        archive_entry_set_mtime(entry, 1700000000, 0);
        switch (e.kind) {
            case Entry::Kind::File:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_size(entry, e.data.size());
                break;
            case Entry::Kind::Folder:
                archive_entry_set_filetype(entry, AE_IFDIR);
                break;
            case Entry::Kind::Symlink:
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_symlink_utf8(entry, e.link.toUtf8().constData());
                break;
            case Entry::Kind::Hardlink:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_hardlink_utf8(entry, e.link.toUtf8().constData());
                break;
            case Entry::Kind::Fifo:
                archive_entry_set_filetype(entry, AE_IFIFO);
                break;
        }
        ok = archive_write_header(out, entry) == ARCHIVE_OK;
        if (ok && !e.data.isEmpty())
            ok = archive_write_data(out, e.data.constData(), e.data.size()) == e.data.size();
        archive_entry_free(entry);
    }
    ok = archive_write_close(out) == ARCHIVE_OK && ok;
    archive_write_free(out);
    return ok;
}

}  // namespace ArchiveFixture
