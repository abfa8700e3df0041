#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "modplatform/ModIndex.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/packwiz/Packwiz.h"
#include "tasks/SequentialTask.h"
#include "util/Version.h"

class BaseInstance;
class ModFolderModel;
class ResourceAPI;

// Finds the projects the chosen versions need: the required dependencies, on the platform each version came
// from (among those given), level by level down to a fixed depth, each at the version the platform offers for the
// instance's game version and loaders. What is chosen, installed (by metadata or file name) or found already is left
// out. On Fabric and Quilt instances a few library projects are swapped for their counterpart of the instance's loader.
class GetModDependenciesTask final : public SequentialTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GetModDependenciesTask)
public:
    struct PackDependency
    {
        PackDependency() = default;
        PackDependency(ModPlatform::IndexedPack::Ptr p, const ModPlatform::IndexedVersion& v)
            : pack(std::move(p)), version(v)
        {}

        // Empty for the caller's own choices.
        ModPlatform::Dependency dependency;
        ModPlatform::IndexedPack::Ptr pack;
        ModPlatform::IndexedVersion version;
    };

    struct PackDependencyExtraInfo
    {
        bool maybeInstalled = false;
        // Display names of the projects that require this one.
        QStringList requiredBy;
    };

    // Dependencies of the chosen versions are this many levels deep at most.
    static constexpr int maxDepth = 20;

    // The instance must be a game instance with the component "net.minecraft"; without one the task fails
    // when started.
    GetModDependenciesTask(BaseInstance* instance,
                           ModFolderModel* folder,
                           QList<std::shared_ptr<PackDependency>> chosen,
                           ModPlatform::PlatformRegistry platforms);
    ~GetModDependenciesTask() override;

    QList<std::shared_ptr<PackDependency>> getFoundDependencies() const { return m_found; }
    // By the project id's text.
    QHash<QString, PackDependencyExtraInfo> getExtraInfo() const;

    // Equal after lower-casing and turning '-', '+', '.', '_' (and, with `ignoreDigits`, every digit) into
    // spaces, with runs of spaces collapsed.
    static bool fileNamesMatch(const QString& a, const QString& b, bool ignoreDigits);

protected:
    void executeTask() override;

private:
    void prepare();
    QList<ModPlatform::Dependency> getDependenciesForVersion(const ModPlatform::IndexedVersion& version,
                                                             ModPlatform::ResourceProvider provider) const;
    // Queues the look-up of one dependency; a dependency the client can build no request for is dropped.
    void prepareDependencyTask(const ModPlatform::Dependency& dependency,
                               ModPlatform::ResourceProvider provider,
                               int level);
    void onDependencyVersion(const ModPlatform::Dependency& dependency,
                             const std::shared_ptr<PackDependency>& entry,
                             ModPlatform::ResourceProvider provider,
                             int level,
                             ModPlatform::IndexedVersion& version);
    // The Fabric and Quilt twins of the platform's libraries.
    QList<ModPlatform::OverrideDep> overrideDeps(ModPlatform::ResourceProvider provider) const;
    ModPlatform::Dependency getOverride(const ModPlatform::Dependency& dependency,
                                        ModPlatform::ResourceProvider provider) const;
    Task::Ptr getProjectInfoTask(const std::shared_ptr<PackDependency>& entry);
    void removePack(const QVariant& projectId);
    void removeEntry(const std::shared_ptr<PackDependency>& entry);
    bool isLocalyInstalled(const std::shared_ptr<PackDependency>& entry) const;
    bool maybeInstalled(const std::shared_ptr<PackDependency>& entry) const;
    const ResourceAPI* client(ModPlatform::ResourceProvider provider) const;
    // The platform's name in the log.
    QString nameOf(ModPlatform::ResourceProvider provider) const;
    // True when a dependency without a project id names a version on the platform.
    bool dependsOnVersions(ModPlatform::ResourceProvider provider) const;

    QList<std::shared_ptr<PackDependency>> m_chosen;
    QList<std::shared_ptr<PackDependency>> m_found;
    QList<std::shared_ptr<Packwiz::V1::Mod>> m_installedMetadata;
    QStringList m_installedFileNames;
    Version m_gameVersion;
    ModPlatform::ModLoaderTypes m_loaders;
    const ModPlatform::PlatformRegistry m_platforms;
    QMap<ModPlatform::ResourceProvider, std::shared_ptr<const ResourceAPI>> m_clients;
    // Why the resolution cannot run; it fails with this when started.
    QString m_refusal;
};
