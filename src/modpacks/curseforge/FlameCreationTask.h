#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "instances/InstanceCreationTask.h"
#include "modpacks/BlockedMod.h"
#include "modpacks/PackServices.h"
#include "modpacks/curseforge/FlameFileResolvingTask.h"
#include "modpacks/curseforge/FlameManifest.h"
#include "tasks/PoolWork.h"

class BaseInstance;
class FlamePackUpdate;
class MinecraftInstance;

// Creates an instance from an extracted CurseForge pack, or updates the instance an earlier version of the
// pack made: reads the manifest, moves the overrides into the game folder, sets the components, memory,
// icon and managed-pack data, then resolves the pack's files, lets the player choose the optional ones and
// supply the blocked ones, downloads the rest, sorts non-mod files into their folders and writes the mods'
// metadata.
class FlameCreationTask final : public InstanceCreationTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlameCreationTask)
public:
    // A mod loader as a manifest names it ("forge-47.2.0").
    struct Loader
    {
        QString type;
        QString uid;
        QString version;
    };

    FlameCreationTask(const PackServices& services,
                      const QString& stagingPath,
                      SettingsObject* globalSettings,
                      bool trustedSource,
                      const QString& managedId,
                      const QString& managedVersionId,
                      const QString& originalInstanceId = {});
    ~FlameCreationTask() override;

    bool trustedSource() const { return m_trustedSource; }
    QString managedId() const { return m_managedId; }
    QString managedVersionId() const { return m_managedVersionId; }
    const Flame::Manifest& manifest() const { return m_pack; }

    // The loader of a manifest's loader id; nothing for a loader the launcher does not know.
    static std::optional<Loader> loaderFromId(const QString& id);

public Q_SLOTS:
    bool abort() override;

protected:
    bool updateInstance() override;
    void startCreation() override;
    // An update's instance is saved here, once all its files are in place.
    void beforeGameFiles() override;

private:
    // The folders below the game folder a pack file may be placed in.
    static bool isResourceFolder(const QString& folder);
    // Steps up to the components; false when creation ended (failed or aborted).
    bool readManifest();
    // Leaves only the manifest and the overrides' folder (`named`) in the staging folder, files the manifest away
    // and moves the overrides into the game folder; the error text, or nothing.
    static QString arrangeStaging(const QString& staging,
                                  const QStringList& named,
                                  const QString& overrides,
                                  const QString& game,
                                  PoolReporter& reporter);
    // Once the staging folder is arranged.
    void continueCreation();
    bool promptForUntrustedMods();
    std::unique_ptr<MinecraftInstance> makeInstance();
    // The loader's version, which for "recommended" first needs its version list.
    void chooseLoaderVersion(const Loader& loader);
    void loaderVersionChosen(const Loader& loader, const QString& version);
    void finishInstanceSetup();
    // Saves the components and the settings of a new instance once they are set.
    void saveInstanceSetup();
    // The one save of the instance's components and settings; later changes are saved as they come.
    void saveInstanceOnce(BaseInstance* instance);
    void finishInstanceSettings();
    // Runs `step` from the event loop, unless creation ended meanwhile.
    void later(std::function<void()> step);

    // The file stage, in this order.
    void startFileResolution();
    // Once the files are resolved and an update knows the older version's files: the downloads need no instance
    // yet.
    void startFileStage();
    void idResolverSucceeded();
    // False with the error set when a file would land outside its folder or come from elsewhere than the web.
    bool checkFilePaths(const Flame::Manifest& resolved);
    // Warns about every download the pack gives no digest for and, for a pack from outside the platforms, asks
    // whether to install them unchecked; false when the creation stops.
    bool confirmUncheckedFiles();
    void copyBlockedMods(const QList<BlockedMod>& mods);
    void setupDownloadJob();
    void validateOtherResources();
    using ModRecord = std::pair<ModPlatform::IndexedPack, ModPlatform::IndexedVersion>;
    // The mods to describe: those with plain names, or the archives found to be mods.
    QList<ModRecord> metadataRecords(bool archives) const;
    // Writes the records' metadata files on the pool, then runs `then` on this thread.
    void writeMetadata(const QList<ModRecord>& mods, std::function<void()> then);
    // Once the files are in place, the first metadata written and the instance set up: the rest of the metadata,
    // then the end.
    void continueAfterPlacement();

    QString gameFolder() const;
    QString relativePathOf(const Flame::File& file) const;
    bool isDisabled(const Flame::File& file) const;
    quint64 totalRamMiB() const;
    void failCreation(const QString& reason);
    // Fails with `reason` itself, not framed as a failed creation, once every job and writer stopped.
    void failAsIs(const QString& reason);
    // True when the metadata writers or the file placement still run; the end then comes once they stopped.
    bool endAfterMetadataWriters();
    // In a pool run's end: true when an end waits for the runs, and ends the task once the last one stopped.
    bool endIfWaitedFor();
    // Forgets every running sub-task, so that none of their endings reach this task.
    void dropRunningJobs();
    // Forgets and aborts them, and lets the instance go.
    void stopRunningJobs();

    PackServices m_services;
    bool m_trustedSource;
    QString m_managedId;
    QString m_managedVersionId;
    Flame::Manifest m_pack;
    std::unique_ptr<MinecraftInstance> m_instance;
    QStringList m_selectedOptionalFiles;
    // Files that are not mods: name and the folder they were given.
    QList<std::pair<QString, QString>> m_otherResources;
    // What the staging folder keeps of the archive: the manifest and the overrides' folder.
    QStringList m_keptEntries;
    QStringList m_foundMods;
    QSet<QString> m_suppliedBlocked;
    bool m_filesResolved = false;
    // False while an update still waits for CurseForge's word on the older version's files.
    bool m_oldFilesKnown = true;
    bool m_instanceSaved = false;
    bool m_instanceReady = false;
    bool m_filesPlaced = false;
    bool m_earlyMetadataWritten = false;
    // A failure or abort waits for the metadata writers before the task ends.
    bool m_endAfterMetadata = false;
    // The reason that end gives as it stands, when it is not a failed creation.
    QString m_failureAsIs;
    Flame::FileResolvingTask::Ptr m_fileResolver;
    Flame::Manifest m_resolved;
    Task::Ptr m_filesJob;
    Task::Ptr m_pendingJob;
    // The load of the loader's version list: the metadata index's own, which others may wait for too, so an
    // abort only lets it go.
    Task::Ptr m_loaderList;
    // Set by updateInstance(): the instance an earlier version made and what of it goes.
    std::unique_ptr<FlamePackUpdate> m_update;
    // Last: their destructors wait for the metadata files being written and the files being placed.
    PoolWork m_metadataWork{this};
    PoolWork m_placementWork{this};
};
