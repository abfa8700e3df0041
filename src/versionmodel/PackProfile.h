#pragma once

#include <QAbstractListModel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "net/Mode.h"
#include "tasks/DurableWrites.h"
#include "util/SharedQObjectPtr.h"
#include "versionfiles/RuntimeContext.h"
#include "versionmodel/Component.h"
#include "versionmodel/ComponentListEdit.h"
#include "versionmodel/LaunchProfile.h"
#include "versionmodel/MetadataCopies.h"
#include "versionmodel/PackProfileOwner.h"

// The ordered component list of one game instance and the owner of its pack file "ovx-pack.json": a
// two-column model (name, version) that the version page edits. Changes are saved together, 5 s after the
// last one, by a write on the pool (saved() tells when it landed); saveNow hands a scheduled save to the pool at
// once, behind any such write.
class ComponentUpdateTask;

class PackProfile : public QAbstractListModel, public ComponentListEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PackProfile)

public:
    struct Result
    {
        bool success = false;
        QString error;
    };
    // A pack file entry whose uid may not name a file: never listed or resolved, but written back unchanged
    // at the place it had among the entries.
    struct InertEntry
    {
        qsizetype position = 0;
        QJsonObject entry;
    };
    // What a read of the pack file found: the entries to list, each with its uid, in file order, and the
    // ones set aside.
    struct FileContents
    {
        // The requirements come parsed: a broken one fails the read.
        struct Entry
        {
            QString uid;
            QJsonObject fields;
            Meta::RequireSet requirements;
            Meta::RequireSet conflicts;
        };
        Result result;
        QList<Entry> entries;
        QList<InertEntry> inert;
    };
    enum MoveDirection { Up = 0, Down = 1 };

    // Follow the owner's running state through disableInteraction.
    explicit PackProfile(PackProfileOwner* owner);
    ~PackProfile() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Reads the pack file on the pool and puts its rows in place on this list's thread; the rows shown stay
    // until then, and stay when the read fails. A list edited meanwhile, or with its own bytes on their way to
    // the file, is newer than what the file holds: it stays as it is. `done` follows with the outcome, unless
    // `context` or this list is gone by then.
    void load(QObject* context = nullptr, std::function<void(const Result&)> done = {});
    // Whether a list was read (or built in code) at all.
    bool isLoaded() const { return m_loaded; }
    // Saves a pending change and starts resolving, beginning with a read of the pack file on the pool; a task
    // already running in the same network mode is kept, one in the other mode is aborted quietly. A read that
    // fails fails the resolution with its reason (and readFailed tells it).
    // A resolution that fails inside its start() makes the reload fail with its reason.
    Result reload(Net::Mode netmode, MetadataCopies copies = MetadataCopies::AfterIndexAnswer);
    // The task started; it may already have ended.
    shared_qobject_ptr<ComponentUpdateTask> resolve(Net::Mode netmode,
                                                    MetadataCopies copies = MetadataCopies::AfterIndexAnswer);
    shared_qobject_ptr<ComponentUpdateTask> getCurrentTask() const { return m_currentTask; }
    // The merged profile of all components in list order, built on first use; empty when merging threw.
    std::shared_ptr<LaunchProfile> getProfile() const;
    // The merged profile only when already built.
    std::shared_ptr<LaunchProfile> cachedProfile() const { return m_launchProfile; }
    void scheduleSave();
    // Hands a scheduled save to the pool at once; a folder about to be moved or read waits for it to land
    // (DurableWrites::whenLanded).
    void saveNow();
    bool saveIsScheduled() const { return m_saveScheduled; }
    // While the pack file is being replaced from outside: saves wait. Released over a replaced file, a save
    // that waited is dropped and the list read again; else it goes.
    void holdSaves();
    void releaseSaves(bool replaced);
    // Lets a list made in code, without a pack file yet, be saved.
    void buildingFromScratch();

    QString logPrefix() const override;
    QString componentsFilePath() const;
    QString patchesPattern() const;
    // Empty for a uid that may not name a file; always inside the "patches" folder otherwise.
    QString patchFilePathForUid(const QString& uid) const;
    // The same for a patches folder given, on any thread.
    static QString patchFilePathIn(const QString& patchesFolder, const QString& uid);
    RuntimeContext runtimeContext() const;
    // The owner's package index.
    Meta::Index* metadataIndex() const;
    void invalidateLaunchProfile() { m_launchProfile.reset(); }

    const QList<shared_qobject_ptr<Component>>& components() const override { return m_components; }
    void appendComponent(shared_qobject_ptr<Component> component);
    void insertComponent(size_t index, shared_qobject_ptr<Component> component) override;
    bool remove(int row);
    bool remove(const QString& uid) override;
    bool customize(int row);
    bool revertToBase(int row);
    void move(int row, MoveDirection direction);
    shared_qobject_ptr<Component> getComponent(size_t row) const;
    shared_qobject_ptr<Component> getComponent(const QString& uid) const override;
    QString getComponentVersion(const QString& uid) const;
    // Adds the component, or reverts it to the metadata version and changes that; an important change
    // resolves at once so the components tied to the old version follow. False when a local patch stays.
    bool setComponentVersion(const QString& uid, const QString& version, bool important = false);

    // The flags of the enabled known loaders; no value when there is none.
    std::optional<ModPlatform::ModLoaderTypes> getModLoaders() const;
    // Also the loaders whose mods those loaders run.
    std::optional<ModPlatform::ModLoaderTypes> getSupportedModLoaders() const;
    // The same as getSupportedModLoaders, in list order, the loaders run through compatibility last.
    QList<ModPlatform::ModLoaderType> getModLoadersList() const;

    // What puts on disk the files the custom components' copies made, and their names in the given folders,
    // before the pack file names them; by default a sync of both. Tests replace it to see when it runs.
    using CopiesSync = std::function<bool(const QStringList& folders, const QStringList& files)>;
    void setCopiesSync(CopiesSync sync);
    // Adding the user's own files as custom components. The jar mods are listed at once and copied on the pool
    // ahead of the pack file's write, then `afterCopies` runs there; saved() tells when both landed.
    void installJarMods(const QStringList& selectedFiles, DurableWrites::Step afterCopies = {})
    {
        installJarMods_internal(selectedFiles, std::move(afterCopies));
    }
    bool installJarMods_internal(const QStringList& filepaths, DurableWrites::Step afterCopies = {});
    // Lists a new custom component at once; its patch file is written on the pool right before the pack file's
    // next write, which fails with it. False when nothing was listed.
    bool addLocalComponent(const QString& uid, const VersionFile::Ptr& file);
    // Installing jar mods in three steps, so that the copies and patch files can be written on the pool: the
    // plan is made on the list's thread, written on any, then listed on the list's thread.
    struct JarModPlan
    {
        struct Entry
        {
            QString source;
            QString target;
            QString patchPath;
            QJsonDocument patch;
            VersionFile::Ptr file;
        };
        // False when a component of the plan could not be listed; nothing is to be written then.
        bool valid = true;
        QStringList folders;
        QList<Entry> entries;
    };
    JarModPlan planJarMods(const QStringList& filepaths) const;
    // Touches nothing but the disk.
    static bool writeJarMods(const JarModPlan& plan);
    bool listJarMods(const JarModPlan& plan);
    void installCustomJar(const QString& selectedFile) { installCustomJar_internal(selectedFile); }
    bool installCustomJar_internal(const QString& filepath);
    // The files are read and checked on the pool; those that may be listed are listed, and copied and synced
    // on the pool before the list names them. `done(allTaken)` follows on this list's thread, unless it is gone.
    void installComponents(const QStringList& selectedFiles, std::function<void(bool allTaken)> done);
    void installAgents(const QStringList& selectedFiles) { installAgents_internal(selectedFiles); }
    bool installAgents_internal(const QStringList& filepaths);
    bool installEmpty(const QString& uid, const QString& name);

Q_SIGNALS:
    void minecraftChanged();
    // The last save handed to the pool has landed (`landed`), or failed and is scheduled again.
    void saved(bool landed);
    // A read of the pack file failed; the list stayed as it was.
    void readFailed(const QString& error);

public Q_SLOTS:
    // The deferred save: the bytes are made here, written, synced and renamed on the pool.
    void saveOnPool();
    void disableInteraction(bool disable);
    void updateSucceeded();
    void updateFailed(const QString& error);

private:
    void watchComponent(const Component* component);
    void unwatchComponent(const Component* component);
    // The component's row shows the change; a change to what the list file holds is saved too.
    void componentChanged(const Component* component, bool listChanged);
    // The component's own files go with the next save, on the pool.
    void removeComponent_internal(const shared_qobject_ptr<Component>& component);
    QByteArray packBytes() const;
    shared_qobject_ptr<ComponentUpdateTask> startTask(Net::Mode netmode, MetadataCopies copies, bool readListFirst);
    // Where the list stood when a read was asked for: a read lands only over the same list.
    struct ReadStamp
    {
        quint64 read = 0;
        quint64 edits = 0;
        quint64 saves = 0;
    };
    // Puts the rows read in place, unless the list changed since `stamp`; the list stays when the read failed.
    Result adopt(const FileContents& contents, const ReadStamp& stamp);
    // A player's file copied into the instance for a new custom component.
    struct LocalFileCopy
    {
        QString source;
        QString target;
        VersionFile::Ptr file;
    };
    // Copies each file on the pool, then writes its component's patch file, and lists the components (or
    // updates the listed one of a uid) once all have ended: a copy that fails lists nothing. False when a
    // component cannot be listed at all.
    bool copyThenList(const QList<LocalFileCopy>& copies);
    void listCopied(const QList<LocalFileCopy>& copies, const QList<bool>& landed);
    QString patchesFolder() const;
    bool isListed(const QString& uid) const { return m_componentsByUid.contains(uid); }

    PackProfileOwner* m_owner;
    shared_qobject_ptr<ComponentUpdateTask> m_currentTask;
    mutable std::shared_ptr<LaunchProfile> m_launchProfile;
    QList<shared_qobject_ptr<Component>> m_components;
    QMap<QString, shared_qobject_ptr<Component>> m_componentsByUid;
    QList<InertEntry> m_inertEntries;
    bool m_saveScheduled = false;
    // Saves handed to the pool that have not landed yet.
    int m_writesInFlight = 0;
    CopiesSync m_copiesSync;
    // Disk work the next save's write runs first on the pool: patch files and jar mods written or removed.
    struct StepBeforeSave
    {
        DurableWrites::Step step;
        // The components listed ahead of the files the step writes: taken off the list again when the step
        // cannot write them, so no later save lists what is not on disk.
        QList<shared_qobject_ptr<Component>> listed;
        // The components reverted ahead of the removal of their patch files, with the files they had: bound to
        // them again when the step cannot remove the file, as the next load would bind them.
        QList<std::pair<shared_qobject_ptr<Component>, VersionFile::Ptr>> reverted;
    };
    QList<StepBeforeSave> m_stepsBeforeSave;
    // Which steps of the saves in flight wrote their files; a save asked for meanwhile lists what they were to
    // write, and must not land without it.
    QList<std::shared_ptr<const std::vector<char>>> m_stepsInFlight;
    void takeBackUnwritten(const QList<StepBeforeSave>& steps, const std::vector<char>& written);
    // Binds the metadata version again; a patch file of the component goes with the next save, on the pool, and
    // one that cannot go fails that save and makes the component custom again.
    bool revertComponent(const shared_qobject_ptr<Component>& component);
    QTimer m_saveTimer;
    // Counted up by every read asked for, every change to save and every save handed to the pool.
    ReadStamp m_stamp;
    // The read whose rows are shown.
    quint64 m_readApplied = 0;
    bool m_savesHeld = false;
    bool m_loaded = false;
    bool m_interactionDisabled = false;
};
