#pragma once

#include <QString>

#include <optional>

namespace OvxZip {

// The number of regular files a zip's central directory lists (folders and links left out), read from the
// end of the file alone, so a progress total costs no walk over every entry. Nothing when the file is no
// single-disk zip this reads (zip64, other formats, a directory that does not add up): a walk must count then.
std::optional<qsizetype> countZipFiles(const QString& archivePath);

}  // namespace OvxZip
