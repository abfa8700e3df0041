#pragma once

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>

#include "util/BaseVersion.h"
#include "versionfiles/JavaVersion.h"

namespace Java {
enum class DownloadType { Manifest = 0, Archive = 1, Unknown = 2 };

// Exact, case-sensitive: anything but "manifest" and "archive" is Unknown.
DownloadType parseDownloadType(const QString& text);
QString downloadTypeToString(DownloadType type);

class Metadata;
using MetadataPtr = std::shared_ptr<Metadata>;

// One downloadable runtime build for one platform, as the metadata server lists it.
class Metadata : public BaseVersion
{
public:
    QString descriptor() const override { return version.toString(); }
    QString name() const override { return m_name; }
    QString typeString() const override { return vendor; }

    bool operator<(BaseVersion& other) override;
    bool operator>(BaseVersion& other) override;

    bool operator<(const Metadata& other) const;
    // Same version and the same name; the release time does not count.
    bool operator==(const Metadata& other) const;
    bool operator>(const Metadata& other) const;

    // The digest algorithm of the checksum, when there is a digest and its type is one we can check.
    // A runtime without one can never be verified after download, so it is never offered.
    std::optional<QCryptographicHash::Algorithm> checksumAlgorithm() const;

    QString vendor;
    QString url;
    QDateTime releaseTime;
    QString checksumType;
    QString checksumHash;
    DownloadType downloadType = DownloadType::Unknown;
    QString packageType;
    JavaVersion version;
    QString runtimeOS;

private:
    friend MetadataPtr parseJavaMeta(const QJsonObject& entry);

    // Also the runtime's folder name once installed.
    QString m_name;
};

// Never null. Throws Json::JsonException when "checksum" or "version" is not an object.
MetadataPtr parseJavaMeta(const QJsonObject& entry);
}  // namespace Java
