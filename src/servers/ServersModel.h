#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QHash>
#include <QIcon>
#include <QImage>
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
// when shown, follows the game's changes to the file. The file is read and its icons decoded on the pool, the
// rows shown staying until the new ones land; a save makes the bytes here and writes them on the pool.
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
    // Hands a pending save to the pool at once; saved() follows.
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

    // What a read of the file found, on the pool.
    struct FileRead
    {
        // False when the file's stamp was the known one and nothing was read.
        bool changed = true;
        FileStamp stamp;
        // Nothing when the file cannot be read as a server list; empty contents when there is no file.
        std::optional<ServersFile::Contents> contents;
        // One per server of the contents; null where there is none to show.
        QList<QImage> icons;
    };
    // Reads the file on the pool; with `onlyIfChanged`, only when its stamp differs from the one read last.
    void load(bool onlyIfChanged);
    void landRead(FileRead read, quint64 generation);
    // `rows` in place of the shown ones.
    void showRows(QList<Row> rows);
    static FileRead readFile(const QString& path, const std::optional<FileStamp>& known);
    static FileStamp stampOf(const QString& path);
    // Nothing when the file cannot be read as a server list; empty contents when there is no file.
    static std::optional<ServersFile::Contents> readFromDisk(const QString& path, const FileStamp& stamp);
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
    bool m_reading = false;
    bool m_rereadAsked = false;
    // The next read is asked for whatever the file's stamp.
    bool m_rereadForced = false;
    // Counts edits: a read begun before one would take it back.
    quint64 m_editGeneration = 0;
    FileStamp m_stamp;
    QFileSystemWatcher m_watcher;
    QTimer m_saveTimer;
    ConcurrentTask::Ptr m_currentQuery;
    quint64 m_queryGeneration = 0;
};
