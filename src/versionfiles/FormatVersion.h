#pragma once

#include <QJsonObject>

namespace Meta {
enum class MetadataVersion { Invalid = -1, InitialRelease = 1 };

// "formatVersion" 0 and 1 (also 1.0, and any fraction, which reads as 0) are the one known format.
MetadataVersion parseFormatVersion(const QJsonObject& obj, bool required = true);
void serializeFormatVersion(QJsonObject& obj, MetadataVersion version);
MetadataVersion currentFormatVersion();
}  // namespace Meta
