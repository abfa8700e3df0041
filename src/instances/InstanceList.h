#pragma once

#include <QAbstractListModel>
#include <QFuture>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "instances/BaseInstance.h"
#include "instances/InstanceFactory.h"
#include "instances/InstanceFolderScan.h"
#include "instances/InstanceGroups.h"
#include "instances/InstanceTrashHistory.h"
#include "platform/FolderWatches.h"
#include "settings/INIFile.h"
#include "tasks/SerialPoolQueue.h"
#include "tasks/WatcherHold.h"

class InstanceName;
class InstanceStaging;
class InstanceTask;
class Setting;
class SettingsObject;

// The one list of all instances: it owns every instance object, finds the instance folders in the instances
// folder and follows changes there, and commits new instances built in its staging folder ".tmp". Serves the
// instances to views as a one-column list model. The groups (InstanceGroups) and the trash history
// (InstanceTrashHistory) are kept by their own classes; the list keeps them in step with its instances.
class InstanceList : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstanceList)
public:
    enum AdditionalRoles {
        GroupNameRole = Qt::UserRole,
        InstanceObjectRole = 0x34B1CB48,
        InstanceIdRole = 0x34B1CB49,
    };

    // `globalSettings` is the launcher's settings object, handed to every instance; not owned.
    // `instancesFolder` is an existing folder by its canonical path, as makeFolder() answers. `gameType` makes
    // the game instances; empty, they load as placeholders.
    InstanceList(SettingsObject* globalSettings,
                 const QString& instancesFolder,
                 InstanceFactory::Constructor gameType = {},
                 InstanceFactory::FolderLook folderLook = {},
                 QObject* parent = nullptr);
    ~InstanceList() override;

    QString instancesFolder() const { return m_instDir; }
    // The instances folder at `requested`, made when missing, by its canonical path; empty when it could not be
    // made. On any thread: it waits for the disk.
    static QString makeFolder(const QString& requested);

    // Scans the instances folder and brings the rows in line with it here, waiting for the disk: for a thread
    // that may wait (tools, tests). The launcher loads its list with rescan().
    int loadList();
    // The same without waiting: the folder is scanned on the pool and the rows follow on this thread, then
    // `then` runs unless the receiver is gone. Asks that come while a scan runs are answered together by one
    // more scan.
    void rescan(QObject* receiver = nullptr, std::function<void()> then = {});
    // Whether the rows have followed a scan of the instances folder yet; `loaded` says when they first did.
    bool isLoaded() const { return m_loaded; }
    QStringList discoverInstances();
    void add(std::vector<std::unique_ptr<BaseInstance>> instances);
    void saveNow();

    int count() const { return int(m_instances.size()); }
    BaseInstance* at(int row) const { return m_instances.at(size_t(row)).get(); }
    // By folder name or by uuid.
    BaseInstance* getInstanceById(const QString& id) const;
    BaseInstance* getInstanceByManagedName(const QString& name) const;
    int getInstIndex(BaseInstance* instance) const;
    QModelIndex getInstanceIndexById(const QString& id) const;
    QStringList getLinkedInstancesById(const QString& id) const;
    qint64 getTotalPlayTime();

    void suspendWatch();
    void resumeWatch();

    QString getInstanceGroup(const QString& id) const;
    void setInstanceGroup(const QString& id, QString name);
    QStringList getGroups() const;
    void deleteGroup(const QString& name);
    void renameGroup(const QString& oldName, const QString& newName);
    bool isGroupCollapsed(const QString& name) const;
    // Hands the group file to the pool; groupsSaved follows once it landed.
    void saveGroupList();
    void loadGroupList();

    // Moves the instance folder and its shortcut files to the recycle bin once the settings writes on their way
    // into it have landed; `done` runs on the receiver's thread, at once when none was on its way, and says
    // whether the folder went (false when it stayed or the instance is gone); nothing runs once the receiver is
    // gone, though the folder still goes.
    void trashInstance(const QString& id, QObject* receiver, std::function<void(bool inTrash)> done);
    bool trashedSomething() const { return !m_trashHistory.isEmpty(); }
    // Brings back the most recently trashed instance on the pool; `done` runs on the receiver's thread, unless it
    // is gone, and says whether all of it came back or nothing was trashed.
    void undoTrashInstance(QObject* receiver, std::function<void(bool restored)> done);
    // Renames an instance folder on the queue of the instances folder's changes; `done` says whether it was
    // renamed, on the receiver's thread unless the receiver went first.
    void renameInstanceFolder(const QString& root,
                              const QString& newRoot,
                              QObject* receiver,
                              std::function<void(bool renamed)> done);
    // Deletes the instance folder and its shortcut files on the pool; instanceDeleted follows.
    void deleteInstance(const QString& id);

    // The caller owns the returned task; it owns `task`.
    InstanceStaging* wrapInstanceTask(InstanceTask* task);
    struct StagingFolders
    {
        // Empty when it could not be made.
        QString staging;
        QString aside;
    };
    // Makes a fresh staging folder under ".tmp" and picks where an update may keep what it sets aside from an
    // instance, on the queue of the instances folder's changes; `done` gets both on the receiver's thread unless
    // the receiver went first.
    void makeStagingFolders(QObject* receiver, std::function<void(const StagingFolders& folders)> done);
    // A new, empty staging folder under the instances folder's ".tmp"; empty when none could be made. Off the
    // GUI thread.
    static QString makeStagingFolder(const QString& instancesFolder);
    // Where an update keeps what it sets aside from an instance until it is final: beside the staging area, which
    // start-up clears, not in it. Made when used. Off the GUI thread.
    static QString freeAsidePath(const QString& instancesFolder);
    struct CommitResult
    {
        bool committed = false;
        // The instance it placed, when committed.
        QString instanceId;
        // Trying again finds the same: files of the instance stand in the new version's way.
        bool clash = false;
        QString problem;
        // Where files that could not go back are kept, with the record that brings them back at the next start.
        QString keptIn;
        // Once committed: the old version's files that could not be removed, below the instance's folder.
        QStringList oldFilesLeft;
    };
    // Moves the staging folder into the instances folder (or lays it over the instance an update replaces, all
    // or nothing) on the pool and lists it, then runs `then` on the receiver's thread unless it is gone. The
    // instance an update replaces has its writes held from holdWrites on; they are released here.
    void commitStagedInstance(const QString& stagingPath,
                              const InstanceName& name,
                              QString group,
                              const InstanceTask& task,
                              QObject* receiver,
                              std::function<void(const CommitResult& result)> then);
    // Holds the writes of the instance an update is about to replace (BaseInstance::holdWrites); the commit, or
    // releaseWrites, lets them go.
    void holdWrites(const QString& instanceId);
    void releaseWrites(const QString& instanceId, bool replaced);
    // Deletes the staging folder on the pool, then runs `then` on the receiver's thread unless it is gone.
    void destroyStagingPath(const QString& path, QObject* receiver, std::function<void(bool deleted)> then);

    QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data,
                         Qt::DropAction action,
                         int row,
                         int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data,
                      Qt::DropAction action,
                      int row,
                      int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

public Q_SLOTS:
    void on_InstFolderChanged(const Setting& setting, QVariant value);
    void on_GroupStateChanged(const QString& group, bool collapsed);

private Q_SLOTS:
    void propertiesChanged(BaseInstance* instance);
    void providerUpdated();
    void instanceDirContentsChanged(const QString& folder);

Q_SIGNALS:
    void instancesChanged();
    void instanceSelectRequest(QString instanceId);
    // A deletion asked for by deleteInstance ended; the watcher takes the row away.
    void instanceDeleted(const QString& id, bool deleted);
    // The last group file save asked for of that instances folder landed (`saved`) or failed.
    void groupsSaved(bool saved);
    // The rows follow the instances folder for the first time.
    void loaded();

private:
    // `groupsRead`: the group file was read with the scan, and is not read again here.
    std::vector<std::unique_ptr<BaseInstance>> loadNewInstances(QList<InstanceFolderScan::PreloadedInstance> preloaded,
                                                                bool groupsRead);
    void noteInstanceFolders(const QStringList& ids);
    QString settingsFileOf(const QString& id) const;
    std::unique_ptr<BaseInstance> createInstanceObject(InstanceFolderScan::PreloadedInstance preloaded) const;
    void removeVanishedRows(const QList<int>& rows);
    // Deletes an instance taken out of the list once nothing runs or holds it.
    static void retire(BaseInstance* gone);
    // Each listed instance's row by id.
    QHash<QString, int> listedRows() const;
    // Brings the rows in line with a scan that began while `known` were listed. With `rowsIn`, the new rows
    // come in turns of the event loop and `rowsIn` runs once all are in; without it, all come at once.
    void applyScan(InstanceFolderScan::FolderScan scan,
                   const QSet<QString>& known,
                   bool groupsRead,
                   std::function<void()> rowsIn = {});
    // Adds the rows of the last scan still to come, for one turn or all of them.
    void addScannedRows(bool allAtOnce);
    void forgetTotalPlayTime();
    void emitGroupChanged(int row);
    void removeInstanceFromGroup(const QString& id);
    void trashLandedInstance(const QString& id, std::function<void(bool inTrash)> done);
    // `preloaded`: the new instance, listed at once.
    void listCommitted(const QString& instanceId,
                       bool replaced,
                       const QString& group,
                       std::optional<InstanceFolderScan::PreloadedInstance> preloaded);
    // A commit's move is no news to the list: what the folder's watch tells while it lands is left to the
    // commit's end, which looks at the folder again. The watch stays, as dropping and adding it waits on the
    // kernel.
    void beginOwnChange(const QString& folder);
    void endOwnChange(const QString& folder);
    // Follows `folder`, watched by `watches`, in place of the folder followed so far.
    void switchFolder(const QString& folder, std::unique_ptr<WatcherHold<Platform::FolderWatches>> watches);
    void watchFolder(std::unique_ptr<WatcherHold<Platform::FolderWatches>> watches);
    // Ids of the loaded instances in the group.
    QStringList loadedMembers(const QString& group) const;

    int m_watchLevel = 0;
    // Sum over the instances whose properties have not changed since it was taken; the others are read on
    // each ask, as a running game's time grows without a signal.
    std::optional<qint64> m_untouchedPlayTime;
    QSet<const BaseInstance*> m_touchedPlayTime;
    bool m_dirty = false;
    bool m_loaded = false;
    // The instances of the last scan not made yet, and what runs once they are in.
    QList<InstanceFolderScan::PreloadedInstance> m_rowsToAdd;
    std::function<void()> m_afterRowsAdded;
    QFuture<void> m_scan;
    bool m_scanning = false;
    bool m_rescanAsked = false;
    // Told once a scan that begins after their ask has been applied.
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_afterNextScan;
    std::vector<std::unique_ptr<BaseInstance>> m_instances;
    SettingsObject* m_globalSettings;
    const InstanceFactory::Constructor m_gameType;
    // Taken with each settings read on the pool, so no folder getter looks on this thread.
    const InstanceFactory::FolderLook m_folderLook;
    QString m_instDir;
    std::unique_ptr<WatcherHold<Platform::FolderWatches>> m_watches;
    // Counts the asks to follow another folder; the one being made and its watch.
    quint64 m_folderAsk = 0;
    std::unique_ptr<WatcherHold<Platform::FolderWatches>> m_nextWatches;
    InstanceGroups m_groups;
    QSet<QString> m_instanceFolderIds;
    bool m_instancesProbed = false;
    // Updates an earlier run left half-way are undone once, before the first look at the folder.
    bool m_leftoversSettled = false;
    InstanceTrashHistory m_trashHistory;
    SerialPoolQueue m_diskChanges{"instance folders"};
    // Commits not landed yet, by instances folder.
    QHash<QString, int> m_ownChangesInFlight;
};
