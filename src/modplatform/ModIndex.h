#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <memory>

#include "modplatform/ResourceProvider.h"
#include "versionmodel/ModLoaderType.h"

// The platform-neutral shape of projects and files on Modrinth and CurseForge, and its fixed vocabulary.
namespace ModPlatform {

enum class Side : quint8 { NoSide = 0, Client = 1, Server = 2, Both = 3 };

namespace SideUtils {
// "client", "server", "both"; empty for NoSide.
QString toString(Side side);
// Exact "client" and "server"; every other text, "both" and the empty one included, gives Both.
Side fromString(const QString& side);
}  // namespace SideUtils

// The release type of a version, with the text forms the platforms use.
class IndexedVersionType final
{
public:
    enum class VersionType : quint8 { Unknown = 0, Release = 1, Beta = 2, Alpha = 3 };
    using enum VersionType;

    constexpr IndexedVersionType(VersionType type = VersionType::Unknown) : m_type(type) {}

    // Exact and case-sensitive; Unknown when the text is none of "release", "beta", "alpha".
    static IndexedVersionType fromString(const QString& type);
    // "unknown" for Unknown and any value without a text.
    QString toString() const;

    constexpr VersionType type() const { return m_type; }
    constexpr bool operator==(const IndexedVersionType& other) const = default;

private:
    VersionType m_type;
};

// Each enumerator is named after its text form.
enum class DependencyType : quint8 { REQUIRED, OPTIONAL, INCOMPATIBLE, EMBEDDED, TOOL, INCLUDE, UNKNOWN };

namespace DependencyTypeUtils {
QString toString(DependencyType type);
// Any letter case; UNKNOWN for a text that is none of the seven.
DependencyType fromString(const QString& type);
}  // namespace DependencyTypeUtils

struct ModpackAuthor
{
    QString name;
    QString url;
};

struct DonationData
{
    QString id;
    QString platform;
    QString url;
};

struct Category
{
    QString id;
    QString name;
};

struct Dependency
{
    QVariant projectId;
    DependencyType type = DependencyType::UNKNOWN;
    // The exact version, when the platform names one.
    QString versionId;
};

// One version (Modrinth) or file (CurseForge) of a project, with the one file chosen of it.
struct IndexedVersion
{
    QVariant projectId;
    QVariant fileId;
    QString displayName;
    QString versionNumber;
    IndexedVersionType releaseType;
    QStringList gameVersions;
    // Empty when the platform offers no address for the file.
    QString downloadUrl;
    // As the platform sends it; newest-first orders compare these texts.
    QString date;
    QString fileName;
    ModLoaderTypes loaders;
    QString hashAlgorithm;
    QString hash;
    bool preferred = true;
    QString changelog;
    QList<Dependency> dependencies;
    Side side = Side::NoSide;
    bool selected = false;

    // The label of the version in lists, such as "Sodium 0.5.3 for 1.20.1 — mc1.20.1-0.5.3 [release]".
    QString getVersionDisplayString() const;
};

struct ExtraPackData
{
    QList<DonationData> donations;
    QString issuesUrl;
    QString sourceUrl;
    QString wikiUrl;
    QString discordUrl;
    QString status;
    // Markdown or HTML, as the platform sends it.
    QString body;
};

// One project on a platform. Always shared: search results, models, the dependency resolver and the download
// task hold one record, which the readers fill in place.
struct IndexedPack
{
    using Ptr = std::shared_ptr<IndexedPack>;

    QVariant projectId;
    ResourceProvider provider = ResourceProvider::MODRINTH;
    QString name;
    // Also the base name of the project's metadata file.
    QString slug;
    QString description;
    QList<ModpackAuthor> authors;
    // The key of the icon cache.
    QString logoName;
    QString logoUrl;
    QString websiteUrl;
    Side side = Side::NoSide;
    // The author lets only the platform's own site hand out the files.
    bool downloadsBlocked = false;

    bool versionsLoaded = false;
    QList<IndexedVersion> versions;

    // A fresh record has nothing to fetch; the readers clear and set the flag.
    bool extraDataLoaded = true;
    ExtraPackData extraData;
};
}  // namespace ModPlatform

Q_DECLARE_METATYPE(ModPlatform::IndexedPack::Ptr)
Q_DECLARE_METATYPE(ModPlatform::IndexedVersion)
Q_DECLARE_METATYPE(ModPlatform::Dependency)
Q_DECLARE_METATYPE(QList<ModPlatform::Category>)
