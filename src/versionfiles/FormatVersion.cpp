#include "FormatVersion.h"

namespace Meta {
MetadataVersion parseFormatVersion(const QJsonObject& obj, bool required)
{
    if (!obj.contains("formatVersion"))
        return required ? MetadataVersion::Invalid : MetadataVersion::InitialRelease;
    const QJsonValue value = obj.value("formatVersion");
    if (!value.isDouble())
        return MetadataVersion::Invalid;
    switch (value.toInt()) {
        case 0:
        case 1:
            return MetadataVersion::InitialRelease;
        default:
            return MetadataVersion::Invalid;
    }
}

void serializeFormatVersion(QJsonObject& obj, MetadataVersion version)
{
    if (version == MetadataVersion::Invalid)
        return;
    obj.insert("formatVersion", static_cast<int>(version));
}

MetadataVersion currentFormatVersion()
{
    return MetadataVersion::InitialRelease;
}
}  // namespace Meta
