#include "JavaMetadata.h"

#include "util/Json.h"
#include "util/StringUtils.h"
#include "versionfiles/TimeStamps.h"

namespace Java {
namespace {
QString stringOr(const QJsonObject& object, const QString& key, const QString& fallback = {})
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : fallback;
}

int intOr(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? value.toInt() : 0;
}

// Invalid times sort before every valid one.
int compareTimes(const QDateTime& a, const QDateTime& b)
{
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid());
    return a < b ? -1 : (b < a ? 1 : 0);
}
}  // namespace

DownloadType parseDownloadType(const QString& text)
{
    if (text == "manifest")
        return DownloadType::Manifest;
    if (text == "archive")
        return DownloadType::Archive;
    return DownloadType::Unknown;
}

QString downloadTypeToString(DownloadType type)
{
    switch (type) {
        case DownloadType::Manifest:
            return "manifest";
        case DownloadType::Archive:
            return "archive";
        default:
            return "unknown";
    }
}

bool Metadata::operator<(const Metadata& other) const
{
    if (version < other.version)
        return true;
    if (other.version < version)
        return false;
    if (const int byTime = compareTimes(releaseTime, other.releaseTime); byTime != 0)
        return byTime < 0;
    return StringUtils::naturalCompare(m_name, other.m_name, Qt::CaseInsensitive) < 0;
}

bool Metadata::operator==(const Metadata& other) const
{
    return version == other.version && m_name == other.m_name;
}

bool Metadata::operator>(const Metadata& other) const
{
    return !(*this < other) && !(*this == other);
}

bool Metadata::operator<(BaseVersion& other)
{
    if (const auto* runtime = dynamic_cast<const Metadata*>(&other))
        return *this < *runtime;
    return BaseVersion::operator<(other);
}

bool Metadata::operator>(BaseVersion& other)
{
    if (const auto* runtime = dynamic_cast<const Metadata*>(&other))
        return *this > *runtime;
    return BaseVersion::operator>(other);
}

std::optional<QCryptographicHash::Algorithm> Metadata::checksumAlgorithm() const
{
    if (checksumHash.isEmpty())
        return std::nullopt;
    if (checksumType.compare("sha1", Qt::CaseInsensitive) == 0)
        return QCryptographicHash::Sha1;
    if (checksumType.compare("sha256", Qt::CaseInsensitive) == 0)
        return QCryptographicHash::Sha256;
    return std::nullopt;
}

MetadataPtr parseJavaMeta(const QJsonObject& entry)
{
    auto meta = std::make_shared<Metadata>();
    meta->m_name = stringOr(entry, "name");
    meta->vendor = stringOr(entry, "vendor");
    meta->url = stringOr(entry, "url");
    meta->releaseTime = timeFromS3Time(stringOr(entry, "releaseTime"));
    meta->downloadType = parseDownloadType(stringOr(entry, "downloadType"));
    meta->packageType = stringOr(entry, "packageType");
    meta->runtimeOS = stringOr(entry, "runtimeOS", "unknown");
    if (entry.contains("checksum")) {
        const QJsonObject checksum = Json::requireIsType<QJsonObject>(entry, "checksum");
        meta->checksumHash = stringOr(checksum, "hash");
        meta->checksumType = stringOr(checksum, "type");
    }
    if (entry.contains("version")) {
        const QJsonObject version = Json::requireIsType<QJsonObject>(entry, "version");
        meta->version = JavaVersion(intOr(version, "major"), intOr(version, "minor"), intOr(version, "security"),
                                    intOr(version, "build"), stringOr(version, "name"));
    }
    return meta;
}
}  // namespace Java
