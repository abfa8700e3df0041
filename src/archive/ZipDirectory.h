#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace OvxZip {

// The number of regular files a zip's central directory lists (folders and links left out), read from the
// end of the file alone, so a progress total costs no walk over every entry. Nothing when the file is no
// single-disk zip this reads (zip64, other formats, a directory that does not add up): a walk must count then.
std::optional<qsizetype> countZipFiles(const QString& archivePath);

// Where each entry's local header starts in the file and how many bytes of data the directory gives it, in the order
// of the file, from the central directory alone, when every entry can be read front to back from there (no encrypted
// entry, no stored one whose sizes follow its data, no two at one place). Nothing otherwise, and for what
// countZipFiles() leaves to a walk.
struct ZipEntrySpan
{
    qint64 offset = 0;
    qint64 compressedSize = 0;
};
std::optional<std::vector<ZipEntrySpan>> zipEntrySpans(const QString& archivePath);

}  // namespace OvxZip
