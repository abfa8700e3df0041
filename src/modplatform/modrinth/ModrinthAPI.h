#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "modplatform/ModIndex.h"
#include "modplatform/ResourceAPI.h"

// The Modrinth client: the search with its filters and sort orders, the category list, the project,
// version and dependency addresses, the bulk project request and the look-ups by file hash. It holds no
// data; every address starts with Modrinth::apiBaseUrl() of its network context. Values that end up in a path are
// checked first: an id must be one segment that is not empty, "." or "..", a hash must be hexadecimal. A refused value
// makes no request (no address, or a null job).
class ModrinthAPI final : public ResourceAPI
{
public:
    using JobAndResponse = std::pair<Task::Ptr, QByteArray*>;

    explicit ModrinthAPI(const Net::Context& net) : ResourceAPI(net) {}

    QList<SortingMethod> getSortingMethods() const override;
    JobAndResponse getProjects(QStringList ids) const override;

    // No address when the loader filter holds only loaders Modrinth does not serve.
    std::optional<QString> getSearchURL(const SearchArgs& args) const override;
    std::optional<QString> getInfoURL(const QString& id) const override;
    std::optional<QString> getVersionsURL(const VersionSearchArgs& args) const override;
    std::optional<QString> getDependencyURL(const DependencySearchArgs& args) const override;

    void loadIndexedPack(ModPlatform::IndexedPack& pack, QJsonObject& object) const override;
    // "sha512" preferred, no file-name hint; the resource type is not consulted.
    ModPlatform::IndexedVersion loadIndexedPackVersion(QJsonObject& object,
                                                       ModPlatform::ResourceType type) const override;
    // The search reply's "hits"; empty when missing or not an array.
    QJsonArray documentToArray(QJsonDocument& document) const override;
    void loadExtraPackInfo(ModPlatform::IndexedPack& pack, QJsonObject& object) const override;

    // The facet groups of a search, as a JSON array of arrays.
    QString createFacets(const SearchArgs& args) const;
    // `"versions:1.20.1","versions:1.20"`.
    QString getGameVersionsArray(const std::vector<Version>& versions) const;
    QString getMultipleModInfoURL(const QStringList& ids) const;

    // The version a file belongs to, by its digest.
    JobAndResponse currentVersion(const QString& hash, const QString& algorithm) const;
    // The versions several files belong to; the job never asks the user to retry.
    JobAndResponse currentVersions(const QStringList& hashes, QString algorithm) const;
    // The newest version compatible with the game versions and loaders, for one file or for several.
    JobAndResponse latestVersion(const QString& hash,
                                 const QString& algorithm,
                                 const std::optional<std::vector<Version>>& gameVersions,
                                 const std::optional<ModPlatform::ModLoaderTypes>& loaders) const;
    JobAndResponse latestVersions(const QStringList& hashes,
                                  const QString& algorithm,
                                  const std::optional<std::vector<Version>>& gameVersions,
                                  const std::optional<ModPlatform::ModLoaderTypes>& loaders) const;

    // Modrinth's names of the set flags, in the order NeoForge, Forge, Fabric, Quilt, LiteLoader, DataPack,
    // Babric, BTA, LegacyFabric, Ornithe, Rift; Cauldron has none.
    static QStringList getModLoaderStrings(ModPlatform::ModLoaderTypes types);
    static QString getModLoaderFilters(ModPlatform::ModLoaderTypes types);
    // Two facet groups (the text holds the "],[" between them); empty for NoSide.
    static QString getSideFilters(ModPlatform::Side side);
    static QString getCategoriesFilters(const QStringList& categoryIds);
    // Modrinth's project type; empty (with a warning) for a kind Modrinth has no projects of.
    static QString resourceTypeParameter(ModPlatform::ResourceType type);
    // True when the set holds a loader Modrinth serves: any but Cauldron.
    static bool validateModLoaders(ModPlatform::ModLoaderTypes loaders);
    // "1.19-pre1" becomes "1.19 Pre-Release 1", other hyphens become spaces.
    static QString mapMCVersionFromModrinth(QString version);

    // The category list; the caller reads the reply with loadCategories once the job succeeded.
    static JobAndResponse getModCategories(const Net::Context& net);
    // The categories of one project type, in reply order; what was read before an error is kept.
    static QList<ModPlatform::Category> loadCategories(const QByteArray& response, const QString& projectType);
    static QList<ModPlatform::Category> loadModCategories(const QByteArray& response);

    // Lower- or upper-case hexadecimal digits, at least one.
    static bool isHexDigest(const QString& hash);
};
