#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QHash>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "modpacks/ManagedPackCreationTask.h"
#include "net/NetJob.h"
#include "tasks/ChildSlot.h"
#include "tasks/FunctionStep.h"
#include "tasks/PoolWork.h"

class BaseInstance;
class MinecraftInstance;
class Mod;
class QThread;
class Resource;

// Creates an instance from an extracted Modrinth pack, or updates the instance an earlier version of the pack
// made.
class ModrinthCreationTask final : public ManagedPackCreationTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModrinthCreationTask)
public:
    // One file of the pack to download.
    struct File
    {
        QString path;
        QCryptographicHash::Algorithm hashAlgorithm = QCryptographicHash::Sha512;
        QByteArray hash;
        // Tried from the front.
        QQueue<QUrl> downloads;
        bool required = true;
    };

    ModrinthCreationTask(const PackServices& services,
                         const QString& stagingPath,
                         SettingsObject* globalSettings,
                         bool trustedSource,
                         const QString& managedId,
                         const QString& managedVersionId = {},
                         const QString& originalInstanceId = {});
    ~ModrinthCreationTask() override;

    QString managedName() const { return m_managedName; }
    QString minecraftVersion() const { return m_minecraftVersion; }
    QString fabricVersion() const { return m_fabricVersion; }
    QString quiltVersion() const { return m_quiltVersion; }
    QString forgeVersion() const { return m_forgeVersion; }
    QString neoforgeVersion() const { return m_neoforgeVersion; }
    QString errorMessage() const { return m_errorMessage; }

    // Reads the pack index at `indexPath`, appending its files to `files`. With `readPackData` it also takes
    // the pack's name, version id and dependencies; with `askOptional` the player chooses the optional files,
    // else they are installed disabled. False when the index cannot be used (the error message says why) or
    // the player cancelled.
    bool parseManifest(const QString& indexPath, std::vector<File>& files, bool readPackData, bool askOptional);
    // True when the pack may be installed: it is trusted, or every file comes from Modrinth's file host over
    // https, or the player trusts the files that do not.
    bool promptForUntrustedMods();

    // Takes out of `files` what an instance installed from `oldFiles` already has: the same bytes at the same
    // path, a trailing ".disabled" on either side aside, so the player's choice of enabled files stays. What is
    // left of `oldFiles` is gone from the pack or moved within it and must be removed.
    static void dropUnchangedFiles(std::vector<File>& files, std::vector<File>& oldFiles);

public Q_SLOTS:
    // Kept beside the steps' own abort: a step whose work on the pool arranges the staging folder ends only
    // once that work has stopped, and after the steps the game files are the base's to stop.
    bool abort() override;

protected:
    void executeTask() override;

private:
    // What one read of an index gives, before anything is asked or set: made on the thread pool.
    struct IndexRead
    {
        // The required files, then the optional ones, as far as the reading got.
        std::vector<File> files;
        std::vector<File> optionalFiles;
        // Empty when the index is usable.
        QString error;
        bool packDataRead = false;
        QString versionId;
        QString name;
        bool dependenciesRead = false;
        QString minecraft, fabric, quilt, forge, neoforge;
    };
    // What the update's look at the old version gives: the files still to fetch, the old files to remove and
    // the entries of the old override lists.
    struct OldVersion
    {
        // Whether the old version left its index; without it nothing else is read.
        bool indexFound = false;
        std::vector<File> files;
        std::vector<File> oldFiles;
        QStringList overrides;
        // Why an override list of the old version cannot be read; empty when each was read or is missing.
        QString overridesError;
    };
    enum class IndexUse { Used, Unusable, Cancelled };
    // A pack of thousands of files lists them, with their digests and addresses, in a few MiB.
    static constexpr qint64 maxIndexBytes = qint64(32) << 20;
    static IndexRead readIndex(const QString& indexPath, bool readPackData);
    // Takes what `read` found into `files` and the task, as parseManifest promises.
    IndexUse applyIndex(IndexRead read, std::vector<File>& files, bool readPackData, bool askOptional);
    static OldVersion readOldVersion(const QString& indexFolder, std::vector<File> files);
    // Arranges the unpacked archive in the staging folder; the error text, or nothing.
    static QString placePackFiles(const QString& staging, const QString& rootPath);

    // The steps of the install, in the order the recipe runs them.
    void readNewIndex(FunctionStep& step);
    // Finds an instance of the same pack and asks whether it is to be updated; the new version is built in
    // the staging folder either way.
    void askToUpdate(FunctionStep& step);
    QString missingServices() const;
    void chooseOptionalFiles(FunctionStep& step);
    // Schedules the files of the updated instance's old version for removal, as its kept index and override
    // lists name them, and takes out of the downloads what it has already.
    void scheduleOldFiles(FunctionStep& step);
    void startReadingOldVersion(FunctionStep& step);
    void oldVersionRead(FunctionStep& step, OldVersion old);
    void arrangePackFiles(FunctionStep& step);
    void startPlacingPackFiles(FunctionStep& step);
    void askToTrustPackFiles(FunctionStep& step);
    // Writes the instance and plans the downloads; the error text, or nothing.
    QString writeInstance();
    // The planned downloads, with the metadata look-up started beside them once they are: it needs only the
    // digests the index gave.
    Task::Ptr takeDownloads();
    void awaitMetadata(FunctionStep& step);
    // The updated instance's name and pack data, once the new version is ready to be copied over it.
    void takeOverInstance(FunctionStep& step);

    // Runs `body` from the event loop's next turn, unless the step has ended by then.
    void inNextTurn(FunctionStep& step, void (ModrinthCreationTask::*body)(FunctionStep&));
    BaseInstance* findInstanceToUpdate() const;
    // The instance with its settings and components.
    std::unique_ptr<MinecraftInstance> makeInstance();
    // Null after returning the failure in `failure`.
    NetJob::Ptr planDownloads(QString& failure);
    // Once, after the downloads have started.
    void startMetadata();
    // The records of the pack's mods, by their place in the index, and where their metadata goes (none when
    // that leads out of the game folder).
    struct ModRecords
    {
        std::vector<std::pair<qsizetype, std::unique_ptr<Mod>>> mods;
        std::optional<QString> index;
    };
    // On the pool, once the pack's own files are placed: a record for each of the pack's mods, for the look-up
    // to write, handed to `home`.
    static ModRecords makeModRecords(const QString& gameFolder,
                                     const QStringList& relatives,
                                     const QStringList& destinations,
                                     QThread* home);
    void takeModRecords(ModRecords records);
    // Lets go of what the install built once it ends without an instance.
    void dropBuiltInstance();

    QString m_managedName;
    QString m_minecraftVersion;
    QString m_fabricVersion;
    QString m_quiltVersion;
    QString m_forgeVersion;
    QString m_neoforgeVersion;
    std::vector<File> m_files;
    // Set when the update step has read the index already.
    bool m_indexRead = false;
    // The new index as the pool read it, until the update or the creation takes it.
    std::optional<IndexRead> m_newIndex;
    // The instance the new version is copied over, once the player chose to update it; null otherwise.
    QPointer<BaseInstance> m_instanceToUpdate;
    QString m_loader;
    QString m_rootPath = "minecraft";
    // The jars the overrides brought, listed for a pack from elsewhere.
    QStringList m_codeFiles;
    // Where each of m_files goes, looked at once the pack's own files were placed; empty for a path that
    // leaves the game folder.
    QStringList m_destinations;
    // The staged instance's game folder, looked at on the pool once the pack's own files were placed.
    QVariant m_stagedFolderLook;
    // The instance being built, until the downloads and the metadata are done.
    std::unique_ptr<MinecraftInstance> m_instance;
    // The planned downloads, until their step runs them.
    NetJob::Ptr m_downloads;
    // The mod records the metadata step writes for, by SHA-512 digest; owned.
    QHash<QString, Resource*> m_mods;
    // Where the look-up writes the records' metadata.
    QString m_modsIndex;
    // Until the metadata look-up was started, or was given up with the instance.
    bool m_metadataDue = false;
    // The metadata look-up, which runs beside the downloads.
    Task::ChildSlot m_metadata{this};
    // The install's steps while they run.
    Task::ChildSlot m_steps{this};
    // The reading uses nothing above; a task that goes leaves it to end alone.
    PoolWork m_reading{this};
};
