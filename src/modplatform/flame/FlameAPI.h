#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "modplatform/ModIndex.h"
#include "modplatform/ResourceAPI.h"

// The CurseForge client: search, project, file and dependency addresses, the bulk project and file requests,
// the look-up by fingerprint, categories, a project's description and a file's changelog, and the rule that
// picks the newest suitable file. It holds no data; every address starts with Flame::apiBaseUrl() of its
// network context. An id that ends up in a path must be decimal: any other makes no request (no address, or
// a null job).
class FlameAPI final : public ResourceAPI
{
public:
    using JobAndResponse = std::pair<Task::Ptr, QByteArray*>;

    // CurseForge's game id of Minecraft.
    static constexpr int gameId = 432;

    explicit FlameAPI(const Net::Context& net) : ResourceAPI(net) {}

    QList<SortingMethod> getSortingMethods() const override;
    JobAndResponse getProjects(QStringList ids) const override;
    // The project, then its description: the callback hears of the project once the description arrived or
    // could not be had, and only the project's own request or reply fails the task.
    Task::Ptr getProjectInfo(ProjectInfoArgs&& args,
                             Callback<ModPlatform::IndexedPack::Ptr>&& callbacks,
                             bool askRetry = true) const override;

    std::optional<QString> getSearchURL(const SearchArgs& args) const override;
    std::optional<QString> getInfoURL(const QString& id) const override;
    std::optional<QString> getVersionsURL(const VersionSearchArgs& args) const override;
    std::optional<QString> getDependencyURL(const DependencySearchArgs& args) const override;

    void loadIndexedPack(ModPlatform::IndexedPack& pack, QJsonObject& object) const override;
    // A texture pack file is kept only when it is for 1.6 or older; otherwise the empty record.
    ModPlatform::IndexedVersion loadIndexedPackVersion(QJsonObject& object,
                                                       ModPlatform::ResourceType type) const override;
    // The reply's "data"; empty when missing or not an array.
    QJsonArray documentToArray(QJsonDocument& document) const override;
    // Nothing to read here: the description is a request of its own, which getProjectInfo makes.
    void loadExtraPackInfo(ModPlatform::IndexedPack& pack, QJsonObject& object) const override;

    // The files whose fingerprints (MurmurHash2) match; each sent as a JSON string of its decimal value.
    JobAndResponse matchFingerprints(const QList<uint>& fingerprints) const;
    JobAndResponse getFiles(const QStringList& ids) const;
    JobAndResponse getFile(const QString& projectId, const QString& fileId) const;

    // The HTML description under "data"; an empty text when "data" is no text. A failed request or a reply
    // that is not JSON ends in onFail.
    Task::Ptr getModDescription(int projectId, Callback<QString>&& callbacks) const;
    Task::Ptr getModFileChangelog(int projectId, int fileId, Callback<QString>&& callbacks) const;
    Task::Ptr getVersionChangelog(const ModPlatform::IndexedVersion& version,
                                  Callback<QString>&& callbacks) const override
    {
        return getModFileChangelog(version.projectId.toInt(), version.fileId.toInt(), std::move(callbacks));
    }
    // The address getModFileChangelog asks, for callers that put the request into a job of their own.
    QString modFileChangelogUrl(int projectId, int fileId) const;

    static JobAndResponse getCategories(const Net::Context& net, ModPlatform::ResourceType type);
    static JobAndResponse getModCategories(const Net::Context& net);
    // The categories in reply order; what was read before an error is kept.
    static QList<ModPlatform::Category> loadModCategories(const QByteArray& response);

    // The newest file; with `checkLoaders`, the newest of the first loader in the order preferred, fallback,
    // none that has one, unless the only other candidate is a newer file for no loader.
    static std::optional<ModPlatform::IndexedVersion> getLatestVersion(
        QList<ModPlatform::IndexedVersion> versions,
        QList<ModPlatform::ModLoaderType> preferredLoaders,
        ModPlatform::ModLoaderTypes fallbackLoaders,
        bool checkLoaders);

    // CurseForge's numbers of NeoForge, Forge, Fabric and Quilt when set, in that order.
    static QStringList getModLoaderStrings(ModPlatform::ModLoaderTypes flags);
    // "[1,4]"; "[]" when none of the four is set.
    static QString getModLoaderFilters(ModPlatform::ModLoaderTypes flags);
    static int getClassId(ModPlatform::ResourceType type);

private:
    // The id when it is plain decimal digits, as they go into a path.
    static std::optional<QString> decimalId(const QString& id);
    // 0 for a loader CurseForge does not know, and for anything but one flag.
    static int getMappedModLoader(ModPlatform::ModLoaderTypes loader);
};
