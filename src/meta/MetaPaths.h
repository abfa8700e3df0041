#pragma once

#include <QString>

namespace Meta {
// Uids and version ids name files and folders under the metadata folder: each must be one plain path
// component (not empty, no separator, not "." or "..", no control character).
bool isSafePathComponent(const QString& component);

// The absolute path of `relativePath` inside `folder`, or empty when the joined, cleaned path would leave
// the folder or any component of `relativePath` is unsafe.
QString confinedPath(const QString& folder, const QString& relativePath);
}  // namespace Meta
