#pragma once

#include <QFileInfo>
#include <QJsonDocument>
#include <QString>

#include "versionfiles/VersionFile.h"

// Reading and saving single component files.
namespace ProfileUtils {
// Never null and never throws for a broken file: the result then carries the reason as its one error
// problem, named after the file, so the component stays visible.
VersionFile::Ptr parseJsonFile(const QFileInfo& fileInfo, bool requireOrder);
// Atomic: a failed save leaves the old file in place.
bool saveJsonFile(const QJsonDocument& doc, const QString& filename);
}  // namespace ProfileUtils
