#pragma once

#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "instances/InstanceTask.h"
#include "modpacks/PackFileSync.h"
#include "modpacks/PackServices.h"
#include "modpacks/atlauncher/ATLManifestRead.h"
#include "modpacks/atlauncher/ATLModPlacement.h"
#include "modpacks/atlauncher/ATLPackComponents.h"
#include "modpacks/atlauncher/ATLPackManifest.h"
#include "net/NetJob.h"
#include "tasks/ChildSlot.h"
#include "tasks/PoolWork.h"
#include "tasks/Recipe.h"

class BlockedModsPrompt;
namespace Meta {
class Index;
class Version;
class VersionList;
}  // namespace Meta

namespace ATLauncher {

class UserInteractionSupport;

enum class InstallMode : quint8 { Install = 0, Reinstall = 1, Update = 2 };

// Installs one version of an ATLauncher pack into the staging folder: reads the version manifest, clears
// an earlier install's files (reinstall, update), unpacks the config archive, downloads the chosen mods and
// the pack's libraries with their digests checked, places the mods and writes the instance's components.
class PackInstallTask final : public InstanceTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PackInstallTask)
public:
    // Takes `support`; `blockedPrompt` (not owned, may be null: blocked files are then refused) must outlive
    // the task, as must the services.
    PackInstallTask(const PackServices& services,
                    UserInteractionSupport* support,
                    BlockedModsPrompt* blockedPrompt,
                    const QString& packName,
                    const QString& version,
                    InstallMode mode);
    ~PackInstallTask() override;

    QString safePackName() const { return m_safePackName; }
    QString versionName() const { return m_versionName; }
    bool canAbort() const override { return true; }
    // Runs on the pool before each entry of the config archive is written, for a caller that follows the entries
    // one by one.
    void setUnpackingHook(std::function<void(const QString& relativeName)> hook) { m_unpackingHook = std::move(hook); }

public Q_SLOTS:
    // Only while a config or mod download has reported progress.
    bool abort() override;

protected:
    void executeTask() override;

private:
    // What the last copies wrote and the digests of the pack's libraries, taken on the pool.
    struct PlacedCopies
    {
        bool placed = false;
        // Files the placement wrote itself, which must reach the disk.
        QStringList written;
        QList<LibraryDigest> digests;
    };

    // Each answers the failure, or empty.
    QString applyManifest(ManifestRead read);
    QString readGameVersion();
    QString selectMods();
    QString planDownloads();
    QString findLoader();
    QString writeInstance();
    void showPackMessage(FunctionStep& step);
    void clearEarlierInstall(FunctionStep& step);
    // Null when there is nothing to run.
    Task::Ptr makeConfigsDownload();
    Task::Ptr makeVersionLoads();
    Task::Ptr makeLoaderListLoad();
    void extractConfigs(FunctionStep& step);
    void chooseOptionalMods(FunctionStep& step);
    void askForBlockedMods(FunctionStep& step);
    void downloadMods(FunctionStep& step);
    void placeRemainingMods(FunctionStep& step);
    void chooseLoaderVersion(FunctionStep& step);
    void awaitCopiesBeside(FunctionStep& step);
    void syncWrittenFiles(FunctionStep& step);
    // Ends the task through `end`, at once or, while pool work writes into the staging folder, once it stopped.
    void endOnceWorkStopped(std::function<void()> end);
    // Runs an end that waited for the pool work; true when there was one.
    bool endWaitingForWork();
    // Starts pool work whose `done` runs only when no end waited for it.
    template <typename Work, typename Done>
    void startWork(Work work, Done done);
    void planMod(const VersionMod& mod, const QString& localPath, NetJob* job, const QString& url);
    QString planLibraries(NetJob* job);
    void onArchiveLanded(const QString& path);
    void onCopySourceLanded(const QString& source);
    // Starts the next placement on the pool when none runs while the mods download: the archives once they are
    // all there, then copies of the mods landed so far while others still download. Ends the mods' step once
    // every mod has landed and no placement runs.
    void continuePlacement();
    // Unpacks the archive mods on the pool.
    void placeArchives();
    // Copies the mods that landed since the last copy, while the other mods download.
    void copyLanded();
    // Hands what a placement wrote to the sync; false when the mods' step ended (meanwhile, or now, failing).
    bool takePlacement(const PoolOutcome<std::pair<bool, QStringList>>& outcome);
    void onModsDownloaded();
    void endWithCopiesBeside(FunctionStep& step);
    // Shows a download's progress as the task's; an abort stops it from then until it ends.
    void follow(NetJob* job);
    std::shared_ptr<Meta::Version> loadedVersion(const QString& uid, const QString& version) const;
    Meta::Index* index() const;
    QString gameFolder() const;

    PackServices m_services;
    std::unique_ptr<UserInteractionSupport> m_support;
    BlockedModsPrompt* m_blockedPrompt;
    bool m_downloadAbortable = false;
    InstallMode m_mode;
    QString m_packName;
    QString m_safePackName;
    QString m_versionName;
    PackVersion m_packVersion;
    QStringList m_chosenOptional;
    QList<VersionMod> m_selectedMods;
    // Mods the player fetches by hand.
    QList<VersionMod> m_blockedMods;
    NetJob::Ptr m_plannedDownloads;
    ModPlacement m_placement;
    QString m_configsArchivePath;
    std::function<void(const QString&)> m_unpackingHook;
    // Downloaded archives not there yet; the archive placement starts once none is left.
    QSet<QString> m_archivesPending;
    enum class ArchiveStage : quint8 { Waiting, Running, Done };
    ArchiveStage m_archiveStage = ArchiveStage::Waiting;
    bool m_modsDownloaded = false;
    // Landed mods waiting for a copy, and the mods copied while others downloaded, both by local file.
    QMap<QString, QString> m_copiesLanded;
    QSet<QString> m_copiedEarly;
    // Targets more than one mod is copied to.
    QSet<QString> m_sharedTargets;
    QStringList m_jarModPaths;
    std::shared_ptr<Meta::Version> m_gameVersion;
    ExtraComponents m_extraComponents;
    QList<PlannedLibrary> m_libraries;
    QList<LibraryDigest> m_libraryDigests;
    QString m_loaderUid;
    QString m_loaderVersion;
    // Set when the loader version is picked from the list.
    std::shared_ptr<Meta::VersionList> m_loaderList;
    // The last copies, made beside the instance's own files when those need nothing the copies make; their
    // outcome waits here for the step that waits for them.
    std::optional<PoolOutcome<PlacedCopies>> m_copiesBeside;
    QPointer<FunctionStep> m_awaitingCopies;
    // Where the placements that run while the mods download find their step again.
    QPointer<FunctionStep> m_modsStep;
    // A failure or abort that came while the pool work ran; the work's continuation delivers it.
    std::function<void()> m_endAfterWork;
    Recipe::Ptr m_recipe;
    // The mods' download, which runs beside their placement within one step.
    Task::ChildSlot m_modDownload{this};
    // What the install wrote, put on disk while later files arrive, all of it before the end.
    PackFileSync m_sync{this};
    // The manifest's read works on its own copy of the reply; a task that goes leaves it to end alone.
    PoolWork m_reading{this};
    // The extractions use the paths above by copy; a task that goes leaves them to end alone, in its staging folder.
    PoolWork m_work{this};
};

}  // namespace ATLauncher
