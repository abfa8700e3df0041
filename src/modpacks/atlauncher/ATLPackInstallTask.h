#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>

#include "instances/InstanceTask.h"
#include "modpacks/PackFileSync.h"
#include "modpacks/PackServices.h"
#include "modpacks/atlauncher/ATLModPlacement.h"
#include "modpacks/atlauncher/ATLPackComponents.h"
#include "modpacks/atlauncher/ATLPackManifest.h"
#include "net/NetJob.h"
#include "tasks/PoolWork.h"

class BlockedModsPrompt;
namespace Meta {
class Index;
class Version;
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

public Q_SLOTS:
    // Only while a config or mod download has reported progress.
    bool abort() override;

protected:
    void executeTask() override;

private:
    void onDownloadSucceeded(QByteArray* response);
    void onDownloadFailed(const QString& reason);
    void onDownloadAborted();
    // Ends the task through `end`, at once or, while pool work writes into the staging folder, once it stopped.
    void endOnceWorkStopped(std::function<void()> end);
    // Runs an end that waited for the pool work; true when there was one.
    bool endWaitingForWork();
    // Runs the metadata loads one after another, then `next` unless the task ended meanwhile.
    void afterLoads(QList<Task::Ptr> loads, std::function<void()> next);
    void onGameVersionLoaded();
    void deleteExistingFiles();
    void installConfigs();
    void extractConfigs();
    void downloadMods();
    void startModJob();
    bool planMod(const VersionMod& mod, const QString& localPath, NetJob* job, const QString& url);
    bool planLibraries(NetJob* job);
    bool supplyBlockedMods(const QList<VersionMod>& blocked);
    void onArchiveLanded(const QString& path);
    void onCopySourceLanded(const QString& source);
    // Starts the next placement on the pool when none runs, in the order the game folder needs: the archives
    // once they are all there, then copies of the mods landed so far while others still download, then the rest.
    void continuePlacement();
    // Unpacks the archive mods on the pool.
    void placeArchives();
    // Copies the mods that landed since the last copy, while the other mods download.
    void copyLanded();
    // Hands what a placement wrote to the sync; false when the task ended (meanwhile, or now, failing with it).
    bool takePlacement(const PoolOutcome<std::pair<bool, QStringList>>& outcome);
    void onModsDownloaded();
    // Places the mods not copied yet once the downloads and the archives are done.
    void placeCopies();
    void onModsPlaced(bool placed, const QList<LibraryDigest>& digests);
    // Ends the task once the mods are placed and the instance is written, and all of it is on disk.
    void finishWhenAllWritten();
    void resolveLoaderThen(std::function<void(const QString& uid, const QString& version)> next);
    void install(const QString& loaderUid, const QString& loaderVersion);
    // Connects a download job's ending and progress to the task.
    void watchJob(NetJob* job, std::function<void()> succeeded);
    std::shared_ptr<Meta::Version> loadedVersion(const QString& uid, const QString& version) const;
    Meta::Index* index() const;
    QString gameFolder() const;

    PackServices m_services;
    std::unique_ptr<UserInteractionSupport> m_support;
    BlockedModsPrompt* m_blockedPrompt;
    bool m_downloadAbortable = false;
    NetJob::Ptr m_currentJob;
    Task::Ptr m_currentLoad;
    InstallMode m_mode;
    QString m_packName;
    QString m_safePackName;
    QString m_versionName;
    PackVersion m_packVersion;
    QList<VersionMod> m_selectedMods;
    ModPlacement m_placement;
    QString m_configsArchivePath;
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
    bool m_lastCopiesStarted = false;
    bool m_copiesPlaced = false;
    bool m_instanceWritten = false;
    QStringList m_jarModPaths;
    std::shared_ptr<Meta::Version> m_gameVersion;
    ExtraComponents m_extraComponents;
    QList<PlannedLibrary> m_libraries;
    QList<LibraryDigest> m_libraryDigests;
    // A failure or abort that came while the pool work ran; the work's continuation delivers it.
    std::function<void()> m_endAfterWork;
    // What the install wrote, put on disk while later files arrive, all of it before the end.
    PackFileSync m_sync{this};
    // Last: its destructor waits for the extractions, which use the paths above by copy.
    PoolWork m_work{this};
};

}  // namespace ATLauncher
