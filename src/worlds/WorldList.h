#pragma once

#include <QAbstractListModel>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

#include "platform/FolderWatches.h"
#include "tasks/SerialPoolQueue.h"
#include "tasks/WatcherHold.h"
#include "worlds/World.h"

// The worlds folder of one instance as a list model: one row per readable world folder, rebuilt when
// entries come and go while watched. The folder is read (with each world's icon) and the sizes measured on the
// work pool; the rows shown stay until the new ones land.
class WorldList : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorldList)
public:
    enum Columns { NameColumn, GameModeColumn, LastPlayedColumn, SizeColumn, InfoColumn };
    enum Roles {
        SortRole = Qt::UserRole,
        WorldRole = Qt::UserRole + 1,
        FolderRole,
        SeedRole,
        NameRole,
        LastPlayedRole = Qt::UserRole + 6,
        SizeRole,
        IconFileRole,
        // The world's icon as read with the rows; null when it has none.
        IconRole,
    };

    // `instanceRoot` is the instance folder the link notes are told against.
    WorldList(const QString& dir, const QString& instanceRoot, QObject* parent = nullptr);
    ~WorldList() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data,
                      Qt::DropAction action,
                      int row,
                      int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;

    // Reads the folder again on the pool. Asks that come while a read runs are answered by one more read after
    // it.
    void update();
    // As update(), then `then` once the new rows landed, unless `receiver` is gone by then.
    void update(QObject* receiver, std::function<void()> then);
    // `then` at once while the list is watched and its rows are current, else once the read it asks for landed.
    void whenCurrent(QObject* receiver, std::function<void()> then);
    // The rows go at once and their worlds on the pool, then worldChangeFinished follows (false when any world
    // could not go; the rebuild brings it back). False when a row is out of range.
    bool deleteWorld(int row);
    // The icon goes from the row at once and from the folder on the pool. False when the row has none.
    bool resetIcon(int row);
    bool deleteWorlds(int first, int last);

    void startWatching();
    void stopWatching();
    bool isWatching() const { return m_watching; }
    // Installs a world folder or archive into the folder on the pool, whether it holds a world read there too.
    // The list is rebuilt once it landed (or was found to be no world), then worldChangeFinished follows. With
    // `failed`, the reason of a failure goes to it (while `context` lives) instead of the signal, whose reason is
    // then empty: the one who asked tells it.
    void installWorld(const QFileInfo& file,
                      QObject* context = nullptr,
                      std::function<void(const QString& reason)> failed = {});
    // Gives the world in `folder` a new level name (and folder name) on the pool, or copies it under one.
    void renameWorld(const QString& folder, const QString& name);
    void copyWorld(const QString& folder, const QString& name);
    QString instDirPath() const { return m_instanceRoot; }
    const QList<World>& worlds() const { return m_worlds; }
    // A level name for a copy of `name` that no listed world has yet: "Name (copy)", then "Name (copy 2)", ...
    QString freeCopyName(const QString& name) const;
    QDir dir() const { return m_dir; }

signals:
    void changed();
    // New rows from the folder landed.
    void rebuilt();
    // A change asked for through the list landed (`done`) or failed for `reason`, a sentence for the player;
    // the list was rebuilt after it, and the new rows landed.
    void worldChangeFinished(bool done, const QString& reason);

public slots:
    void directoryChanged(const QString& path);
    void loadWorldsAsync();

private:
    // How a world is linked, looked up once per rebuild: the Info column is painted and sorted often.
    struct LinkNote
    {
        bool symLinked = false;
        bool hardLinked = false;
        QString canonicalPath;
    };

    // What a read of the folder found, on the pool.
    struct Scan
    {
        QList<World> worlds;
        QList<LinkNote> notes;
        QList<QImage> icons;
        // The folder was there (or made) when the scan read it.
        bool folderThere = false;
        // The scan added the folder's watch, before it read the folder.
        bool watchAdded = false;
    };
    using Waiters = QList<std::pair<QPointer<QObject>, std::function<void()>>>;
    // Adds the folder's watch to `watches`, when given, once the folder is there.
    static Scan scanFolder(const QString& folder,
                           const QString& instanceRoot,
                           bool makeFolder,
                           const std::shared_ptr<Platform::FolderWatches::Set>& watches);
    void scanned(Scan scan, quint64 generation, Waiters waiting);
    // The rows of `scan` in place of the shown ones.
    void showRows(Scan scan);
    void dropRow(int row);
    // `change` runs on the pool and answers why it failed, or nothing when it landed; `failed`, when set, takes
    // that answer instead of the signal.
    void changeOnPool(std::function<QString()> change,
                      QPointer<QObject> context = nullptr,
                      std::function<void(const QString&)> failed = {});

    QString m_instanceRoot;
    // While watching; the folder's watch is added by the pool's reads, so a folder made again is watched again.
    std::unique_ptr<WatcherHold<Platform::FolderWatches>> m_watches;
    // A read added the folder's watch since startWatching.
    bool m_watching = false;
    bool m_folderToMake = true;
    // Changes of the list's own not ended yet: the watch stays while they run (dropping and adding it waits on
    // the kernel), and what it tells meanwhile is left to their ends, which read the folder again.
    int m_ownChangesInFlight = 0;
    QDir m_dir;
    QList<World> m_worlds;
    // One per world, in the same order.
    QList<LinkNote> m_linkNotes;
    // One per world, in the same order: decoded with the rows, so a paint never reads the disk.
    QList<QIcon> m_icons;
    // Measurements still queued stop early once the list is going.
    std::shared_ptr<std::atomic_bool> m_closing = std::make_shared<std::atomic_bool>(false);
    SerialPoolQueue m_diskChanges;
    bool m_scanning = false;
    bool m_rescanAsked = false;
    // Rows read from the folder have landed.
    bool m_loaded = false;
    // Counts the list's own removals: a read begun before one would bring its rows back.
    quint64 m_generation = 0;
    // For the next read to begin.
    Waiters m_afterNextScan;
};

// Bytes on disk of a world folder (its files, recursively; hidden files and folder links not counted) or of
// an archive; -1 for anything else, and when `stop` was set during the walk.
qint64 calculateWorldSize(const QFileInfo& file, const std::atomic_bool* stop = nullptr);
