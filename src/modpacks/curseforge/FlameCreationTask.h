#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "modpacks/BlockedMod.h"
#include "modpacks/ManagedPackCreationTask.h"
#include "modpacks/curseforge/FlameFileResolvingTask.h"
#include "modpacks/curseforge/FlameManifest.h"
#include "modpacks/curseforge/FlamePackUpdate.h"
#include "net/NetJob.h"
#include "tasks/ChildSlot.h"
#include "tasks/PoolWork.h"
#include "tasks/Recipe.h"

class BaseInstance;
class MinecraftInstance;

// Creates an instance from an extracted CurseForge pack, or updates the instance an earlier version of the
// pack made: reads the manifest, moves the overrides into the game folder, sets the components, memory,
// icon and managed-pack data, then resolves the pack's files, lets the player choose the optional ones and
// supply the blocked ones, downloads the rest, sorts non-mod files into their folders and writes the mods'
// metadata.
class FlameCreationTask final : public ManagedPackCreationTask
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

    const Flame::Manifest& manifest() const { return m_pack; }

    // The loader of a manifest's loader id; nothing for a loader the launcher does not know.
    static std::optional<Loader> loaderFromId(const QString& id);

    // Puts the player's copies of blocked files on disk, on a pool thread; false when one could not be.
    using CopySync = std::function<bool(const QStringList& paths)>;
    // Replaces the plain sync, so a test can see which copies reach the disk; before the task starts.
    void setCopySync(CopySync sync) { m_copySync = std::move(sync); }

    // The manifest as the pack's archive holds it: read on the pool at once, so that the questions to CurseForge
    // need not wait for the extraction. The staged copy must hold the same bytes before the staging folder is
    // arranged. Once, before the task starts, with its name set.
    void readManifestEarly(QByteArray manifest);
    // What makes the staged files (an import's extraction): the task runs it beside its first steps and looks
    // at the staging folder only once it has ended; its failure ends the task in its own words. Before start.
    void setStagedFilesPreparation(Task::Ptr preparation) { m_stagedPreparation = std::move(preparation); }

public Q_SLOTS:
    // Kept because the base class would end the task at once: until the instance is handed on, the abort goes to
    // the install's steps, and the task ends once they and the writers on the pool have stopped. The base class
    // stops the game files after that.
    bool abort() override;

protected:
    void startCreation() override;
    // The instance is saved here, set up, before its game files come.
    void beforeGameFiles() override;
    // The mods still coming are of no use to an update that cannot go on.
    void claimRefused(const QString& reason) override { failAsIs(reason); }

private:
    // How the install ends when it does not get through its steps.
    struct Ending
    {
        enum class Kind { Aborted, Failed, FailedAsIs };
        Kind kind;
        QString reason;
        // The player has seen the failure already.
        bool answered = false;
    };

    // The steps that set up the instance, in this order; each answers the failure, or empty, or ends `step`.
    QString checkServices() const;
    // Reads the new manifest and, for an update, the older version's kept files on the pool, then plans the
    // update from them.
    void readManifest(FunctionStep& step);
    void takeEarlyManifest(FunctionStep& step);
    void planFromManifest(FunctionStep& step, FlamePackUpdate::Files files);
    void arrangeStaging(FunctionStep& step);
    // Leaves only the manifest and the overrides' folder (`named`) in the staging folder, files the manifest away
    // and moves the overrides into the game folder; the error text, or nothing.
    static QString arrangeStagingFolder(const QString& staging,
                                        const QStringList& named,
                                        const QString& overrides,
                                        const QString& game,
                                        const std::optional<QByteArray>& readManifest,
                                        PoolReporter& reporter);
    // The files the archive brought, where the arrangement put them.
    static QStringList arrangedArchiveFiles(const QString& staging, const QString& game);
    void askAboutCodeFiles(FunctionStep& step);
    void readLoader();
    std::unique_ptr<MinecraftInstance> makeInstance();
    // The loader's version, which for "recommended" first needs its version list.
    void chooseLoaderVersion(FunctionStep& step);
    void finishInstanceSettings();
    // The one save of the instance's components and settings; later changes are saved as they come.
    void saveInstanceOnce(BaseInstance* instance);

    // The staging folder's arrangement and the question about the jars the overrides brought, run beside the
    // file stage's requests.
    Recipe::Ptr makeArrangingStage();
    // The file stage, run beside the instance's setup: the downloads need no instance yet.
    Recipe::Ptr makeFileStage();
    void askOldFiles(FunctionStep& step);
    void resolveFiles(FunctionStep& step);
    // Fails at the first file that would land outside its folder or come from elsewhere than the web; walks
    // every destination through its links on the pool, where planDownloads() finds them.
    void checkResolvedFiles(FunctionStep& step);
    void chooseOptionalFiles(FunctionStep& step);
    // Warns about every download the pack gives no digest for and, for a pack from outside the platforms, asks
    // whether to install them unchecked.
    void confirmUncheckedFiles(FunctionStep& step);
    void askForBlockedMods(FunctionStep& step);
    void copyBlockedMods(FunctionStep& step);
    QString planDownloads();
    void downloadFiles(FunctionStep& step);
    void placeOtherResources(FunctionStep& step);
    using ModRecord = std::pair<ModPlatform::IndexedPack, ModPlatform::IndexedVersion>;
    // The mods to describe: those with plain names, or the archives found to be mods.
    QList<ModRecord> metadataRecords(bool archives) const;
    void writeMetadata(FunctionStep& step, const QList<ModRecord>& mods);

    // Runs `child` as the work of `step`, held by `slot`: its end ends the step, a failure in the words
    // `failureText` makes of its reason.
    void runChild(FunctionStep& step,
                  Task::ChildSlot& slot,
                  Task::Ptr child,
                  std::function<QString(const QString&)> failureText);
    // Starts a step beside the ones that follow, held by `slot`: its failure or abort ends the install at once,
    // and a later step waits for its success through awaitBeside().
    void startBeside(Task::ChildSlot& slot, FunctionStep::Body body);
    void startBeside(Task::ChildSlot& slot, Task::Ptr task);
    static void awaitBeside(FunctionStep& step, const Task::ChildSlot& slot);
    // Runs `work` for `step` on `pool`; `done` gets the step and the outcome while the step still runs.
    template <typename Work, typename Done>
    void runStepOnPool(PoolWork& pool, FunctionStep& step, Work work, Done done);
    // A run that threw ends the install in the words of what it threw; false for one that returned.
    template <typename Result>
    bool endedByThrow(const PoolOutcome<Result>& outcome);

    QString gameFolder() const;
    QString relativePathOf(const Flame::File& file) const;
    bool isDisabled(const Flame::File& file) const;
    quint64 totalRamMiB() const;
    // A failure of a step or of a step beside them, framed as a failed creation.
    void fail(const QString& reason);
    // Ends with `reason` itself, not framed as a failed creation.
    void failAsIs(const QString& reason);
    // Stops every step and every task they run, and ends once the writers on the pool left the staging folder.
    void endInstall(Ending ending);
    // True when an end is decided; it comes once no writer runs.
    bool endOnceWritersStopped();

    Flame::Manifest m_pack;
    std::optional<Loader> m_loader;
    std::unique_ptr<MinecraftInstance> m_instance;
    QStringList m_selectedOptionalFiles;
    // Files that are not mods: name and the folder they were given.
    QList<std::pair<QString, QString>> m_otherResources;
    // What the staging folder keeps of the archive: the manifest and the overrides' folder.
    QStringList m_keptEntries;
    // The jars the overrides brought, listed for a pack from elsewhere.
    QStringList m_codeFiles;
    // The files of the overrides' `jarmods/`, listed on the pool; nothing without that folder.
    std::optional<QStringList> m_jarMods;
    // The staged instance's game folder, looked at on the pool once the overrides are in place.
    QVariant m_stagedFolderLook;
    QList<BlockedMod> m_blockedMods;
    QStringList m_foundMods;
    QSet<QString> m_suppliedBlocked;
    CopySync m_copySync;
    bool m_instanceSaved = false;
    Flame::Manifest m_resolved;
    NetJob::Ptr m_plannedDownloads;
    // The load of the loader's version list: the metadata index's own, which others may wait for too, so the
    // install's end only lets it go.
    Task::Ptr m_loaderListLoad;
    // Where an update's downloads land unsynced, for the commit to put on disk.
    QStringList m_unsyncedDownloads;
    // The file name of each planned download, to name those that fail.
    QHash<const Net::NetRequest*, QString> m_downloadNames;
    // The instance an earlier version made and what of it goes.
    std::unique_ptr<FlamePackUpdate> m_update;
    // The manifest read from the archive, the read once it ended, and the step that waits for it meanwhile.
    std::optional<QByteArray> m_earlyManifest;
    std::optional<PoolOutcome<FlamePackUpdate::Files>> m_earlyRead;
    QPointer<FunctionStep> m_earlyReadWaiter;
    // The import's extraction, until the task starts it.
    Task::Ptr m_stagedPreparation;
    // The game folder's name in the staging folder: an update keeps the one of the instance it updates.
    QString m_gameFolderName = "minecraft";
    // Decided by the first end that did not get through the steps.
    std::optional<Ending> m_ending;
    // While the game files and the update's claim begun beside the steps end; then what of the old files could
    // not come back, in words.
    bool m_endingBeside = false;
    QString m_keptAside;
    // Held until the task goes: a step's question may still be open when the install has ended.
    Recipe::Ptr m_steps;
    // Beside the steps: the question about an update's older files, the staging folder's arrangement, the file
    // stage, the first metadata.
    Task::ChildSlot m_preparation{this};
    Task::ChildSlot m_oldFilesAsk{this};
    Task::ChildSlot m_arranging{this};
    Task::ChildSlot m_fileStage{this};
    Task::ChildSlot m_earlyMetadata{this};
    // The tasks steps run; their reports reach the task until they are let go.
    Task::ChildSlot m_oldFilesJob{this};
    Task::ChildSlot m_resolving{this};
    Task::ChildSlot m_downloads{this};
    // Each resolved file's destination by its path in the game folder, and by that path with ".disabled":
    // empty for one that leads out of it.
    QHash<QString, QString> m_destinations;
    // Last: their destructors wait for the metadata files being written and the files being placed.
    PoolWork m_metadataWork{this};
    PoolWork m_placementWork{this};
    PoolWork m_earlyReading{this};
};
