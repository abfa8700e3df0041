#pragma once

#include <QString>

#include <optional>

// Archive entry names and link targets come from outside: every place they name is cleaned and confined
// to the extraction root in this one spot.
namespace OvxZip {

// True when `cleanPath` lies strictly below `cleanRoot`; both must already be cleaned (QDir::cleanPath).
bool isStrictlyInside(const QString& cleanRoot, const QString& cleanPath);

// The cleaned absolute place of an archive-relative `name` below `root`, or nothing when the name is
// absolute (also a drive-letter form) or leaves the root after cleaning. The root itself counts as
// inside only when `allowRoot` is set (a folder entry naming the extraction folder).
std::optional<QString> confinedPath(const QString& root, const QString& name, bool allowRoot = false);

}  // namespace OvxZip
