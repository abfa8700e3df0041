#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QTimer>

#include <memory>

#include "platform/FolderWatches.h"
#include "servers/McClient.h"
#include "servers/Server.h"
#include "servers/ServerListMerge.h"
#include "servers/ServersOnDisk.h"
#include "tasks/ConcurrentTask.h"
#include "tasks/SerialPoolQueue.h"
#include "tasks/WatcherHold.h"

class ServerDns;

// The saved servers of one instance, kept in the game folder's servers.dat. Edits are saved a while after the
// last one, made again on the file when it changed meanwhile; while the game runs the list is read-only and,
// when shown, follows the game's changes to the file. Every read and save (the look at the file, the merge with
// what the game wrote, the write) runs on the game folder's queue, the rows shown staying until the new ones
// land; a launch's folder step, on that queue too, follows the save asked for when the game starts.
class ServersModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServersModel)
public:
    struct Options
    {
        // Null: the system resolver.
        ServerDns* dns = nullptr;
        int maxConcurrentPings = 10;
        int pingTimeLimitMs = McClient::DefaultTimeLimitMs;
        int saveDelayMs = 5000;
    };

    ServersModel(const QString& gameFolder, Options options, QObject* parent = nullptr);
    ~ServersModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setName(int row, const QString& name);
    void setAddress(int row, const QString& address);
    void setAcceptsTextures(int row, Server::AcceptsTextures accepts);
    // The row of the new server, or -1 while locked or before the file was read; a position outside the list
    // appends.
    int addEmptyRow(int position);
    bool removeRow(int row);
    bool moveUp(int row);
    bool moveDown(int row);

    void queryServersStatus();

    void setLocked(bool locked);
    void setObserved(bool observed);
    // Hands a pending save to the game folder's queue at once; saved() follows. The end of the process waits
    // for that queue, within its bound.
    void saveIfDirty();
    // Null for a row outside the list.
    const Server* serverAt(int row) const;
    // A read of the file is under way; readFinished follows.
    bool isReading() const { return m_reading; }

signals:
    // A save landed (`landed`), or failed and is scheduled again.
    void saved(bool landed);
    // The reads of the file asked for have ended: their rows landed, or the file was as read before, or edits
    // made meanwhile kept the rows.
    void readFinished();

private slots:
    void dirChanged(const QString& path);
    void save_internal();

private:
    // The key lets a ping result find its server after moves.
    using Row = ServerListMerge::Row;

    // Reads the file on the queue; with `onlyIfChanged`, only when its stamp differs from the one known.
    void load(bool onlyIfChanged);
    void landRead(ServersOnDisk::Read read, quint64 generation);
    // `edited` is the list the save was asked for with, `generation` the edits counted then.
    void landSave(ServersOnDisk::Saved saved, const QList<Row>& edited, quint64 generation);
    // `rows` in place of the shown ones.
    void showRows(QList<Row> rows);
    // Only the icons of the rows shown are kept.
    void keepIconsOfShownRows();
    QIcon iconOf(const Row& row) const;
    QString serversPath() const;
    void scheduleSave();
    // Starts or stops watching the game folder; answers whether watching starts, which wants a read to add the
    // watch.
    bool updateFSObserver();
    bool editable(int row) const;
    void rowChanged(int row);

    bool m_loaded = false;
    bool m_locked = false;
    bool m_observed = false;
    bool m_dirty = false;
    // Saves handed to the queue that have not landed yet.
    int m_savesInFlight = 0;
    QString m_gameFolder;
    Options m_options;
    std::shared_ptr<ServersOnDisk> m_disk;
    SerialPoolQueue m_queue;
    QList<Row> m_rows;
    // The rows as they are in the file once the saves asked for landed: the base the edits are told against,
    // and the version of what others wrote that it holds.
    QList<Row> m_savedRows;
    quint64 m_savedVersion = 0;
    // Decoded on the pool; made into icons at the first paint of each server.
    QHash<quint64, QImage> m_images;
    mutable QHash<quint64, QIcon> m_icons;
    bool m_reading = false;
    bool m_rereadAsked = false;
    // The next read is asked for whatever the file's stamp.
    bool m_rereadForced = false;
    // Counts edits: a read begun before one would take it back.
    quint64 m_editGeneration = 0;
    // While watching: a fresh one for each watching period. The folder's watch is added by the pool's reads.
    std::unique_ptr<WatcherHold<Platform::FolderWatches>> m_watches;
    QTimer m_saveTimer;
    ConcurrentTask::Ptr m_currentQuery;
    quint64 m_queryGeneration = 0;
};
