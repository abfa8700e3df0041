#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QTimer>

#include <optional>

#include "servers/McClient.h"
#include "servers/Server.h"
#include "servers/ServerListMerge.h"
#include "servers/ServersFile.h"
#include "tasks/ConcurrentTask.h"

class ServerDns;

// The saved servers of one instance, kept in the game folder's servers.dat. Edits are saved a while after the
// last one, made again on the file when it changed meanwhile; while the game runs the list is read-only and,
// when shown, follows the game's changes to the file. A save makes the bytes here and writes them on the pool.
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
    // The row of the new server, or -1 while locked; a position outside the list appends.
    int addEmptyRow(int position);
    bool removeRow(int row);
    bool moveUp(int row);
    bool moveDown(int row);

    void queryServersStatus();

    void setLocked(bool locked);
    void setObserved(bool observed);
    // Hands a pending save to the pool at once; saved() follows.
    void saveIfDirty();
    // Null for a row outside the list.
    const Server* serverAt(int row) const;

signals:
    // A save landed (`landed`), or failed and is scheduled again.
    void saved(bool landed);

private slots:
    void dirChanged(const QString& path);
    void fileChanged(const QString& path);
    void save_internal();

private:
    // The key lets a ping result find its server after moves.
    using Row = ServerListMerge::Row;
    // An entry the list does not show, kept before the server of that key (none: at the end).
    struct KeptEntry
    {
        std::optional<quint64> beforeKey;
        Nbt::Compound entry;
    };
    struct FileStamp
    {
        bool exists = false;
        QDateTime modified;
        qint64 size = 0;
        bool operator==(const FileStamp&) const = default;
    };

    void load();
    // Nothing when the file cannot be read as a server list; empty contents when there is no file.
    std::optional<ServersFile::Contents> readFromDisk(const FileStamp& stamp) const;
    // Takes what was read as the list of rows with fresh keys.
    QList<Row> adopt(ServersFile::Contents contents);
    // The player's edits made again on the file that changed since it was read.
    void mergeWithDisk();
    ServersFile::Contents contents() const;
    QIcon iconOf(const Row& row) const;
    QString serversPath() const;
    FileStamp stampOnDisk() const;
    // Keeps an unreadable file the game wrote before it is replaced; false when it could not be moved.
    bool moveAsideUnreadableFile();
    void scheduleSave();
    void updateFSObserver();
    bool editable(int row) const;
    void rowChanged(int row);

    bool m_loaded = false;
    bool m_locked = false;
    bool m_observed = false;
    bool m_dirty = false;
    // Saves handed to the pool that have not landed yet.
    int m_writesInFlight = 0;
    bool m_unreadableOnDisk = false;
    QString m_gameFolder;
    Options m_options;
    QList<Row> m_rows;
    // The rows as they are in the file, the base the edits are told against.
    QList<Row> m_savedRows;
    Nbt::Compound m_root;
    QList<KeptEntry> m_kept;
    // Decoded at the first paint of each server.
    mutable QHash<quint64, QIcon> m_icons;
    quint64 m_nextKey = 0;
    FileStamp m_stamp;
    QFileSystemWatcher m_watcher;
    QTimer m_saveTimer;
    ConcurrentTask::Ptr m_currentQuery;
    quint64 m_queryGeneration = 0;
};
