#include "ServersModel.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

#include "filesystem/FileIO.h"
#include "filesystem/FileSystemException.h"
#include "filesystem/PathUtils.h"
#include "platform/MoveWithoutReplacing.h"
#include "servers/ServerPingTask.h"
#include "tasks/DurableWrites.h"
#include "tasks/PoolWork.h"
#include "util/HostPort.h"
#include "util/MainThreadCheck.h"
#include "util/RowMerge.h"

namespace {
constexpr int g_columnCount = 3;
constexpr quint16 g_defaultPort = 25565;
// The game's icons are 64 pixels square; anything far larger is not decoded.
constexpr qsizetype g_maxIconBytes = 256 * 1024;
constexpr int g_maxIconSide = 512;

QImage decodeIcon(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > g_maxIconBytes)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > g_maxIconSide || size.height() > g_maxIconSide)
        return {};
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

// Pixmaps belong to the GUI thread.
QIcon iconOfImage(const QImage& image)
{
    return image.isNull() ? QIcon::fromTheme("unknown_server") : QIcon(QPixmap::fromImage(image));
}
}  // namespace

ServersModel::ServersModel(const QString& gameFolder, Options options, QObject* parent)
    : QAbstractListModel(parent), m_gameFolder(gameFolder), m_options(options)
{
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &ServersModel::fileChanged);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &ServersModel::dirChanged);
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(m_options.saveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &ServersModel::save_internal);
    // The end of the process waits for the writes handed over before it; the model itself goes after that wait.
    if (const QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &ServersModel::saveIfDirty);
}

ServersModel::~ServersModel()
{
    if (m_currentQuery && m_currentQuery->isRunning())
        m_currentQuery->abort();
}

int ServersModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ServersModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : g_columnCount;
}

QVariant ServersModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size() || index.column() >= g_columnCount)
        return {};
    const Row& row = m_rows.at(index.row());
    const Server& server = row.server;
    switch (index.column()) {
        case 0:
            if (role == Qt::DisplayRole)
                return server.name;
            if (role == Qt::DecorationRole)
                return iconOf(row);
            if (role == Qt::UserRole)
                return QVariant::fromValue(static_cast<void*>(const_cast<Server*>(&server)));
            return {};
        case 1:
            return role == Qt::DisplayRole ? QVariant(server.address) : QVariant();
        case 2:
            if (role != Qt::DisplayRole)
                return {};
            if (server.onlinePlayers)
                return *server.onlinePlayers;
            return QStringLiteral("...");
    }
    return {};
}

QIcon ServersModel::iconOf(const Row& row) const
{
    // The icons of a read arrive decoded with its rows; a row merged in at a save is decoded at its first paint.
    auto cached = m_icons.constFind(row.key);
    if (cached == m_icons.cend())
        cached = m_icons.insert(row.key, iconOfImage(decodeIcon(row.server.icon)));
    return *cached;
}

QVariant ServersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractListModel::headerData(section, orientation, role);
    switch (section) {
        case 0:
            return tr("Name");
        case 1:
            return tr("Address");
        case 2:
            return tr("Online");
    }
    return {};
}

bool ServersModel::editable(int row) const
{
    return !m_locked && row >= 0 && row < m_rows.size();
}

void ServersModel::rowChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, g_columnCount - 1));
}

void ServersModel::setName(int row, const QString& name)
{
    if (!editable(row) || m_rows[row].server.name == name)
        return;
    m_rows[row].server.name = name;
    rowChanged(row);
    scheduleSave();
}

void ServersModel::setAddress(int row, const QString& address)
{
    if (!editable(row) || m_rows[row].server.address == address)
        return;
    m_rows[row].server.address = address;
    rowChanged(row);
    scheduleSave();
}

void ServersModel::setAcceptsTextures(int row, Server::AcceptsTextures accepts)
{
    if (!editable(row) || m_rows[row].server.acceptsTextures == accepts)
        return;
    m_rows[row].server.acceptsTextures = accepts;
    rowChanged(row);
    scheduleSave();
}

int ServersModel::addEmptyRow(int position)
{
    // Before the read lands, its rows would replace the new one.
    if (m_locked || !m_loaded)
        return -1;
    if (position < 0 || position >= m_rows.size())
        position = int(m_rows.size());
    beginInsertRows(QModelIndex(), position, position);
    m_rows.insert(position, Row{m_nextKey++, Server()});
    endInsertRows();
    scheduleSave();
    return position;
}

bool ServersModel::removeRow(int row)
{
    if (!editable(row))
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    scheduleSave();
    return true;
}

bool ServersModel::moveUp(int row)
{
    if (!editable(row) || row < 1)
        return false;
    beginMoveRows(QModelIndex(), row, row, QModelIndex(), row - 1);
    m_rows.swapItemsAt(row - 1, row);
    endMoveRows();
    scheduleSave();
    return true;
}

bool ServersModel::moveDown(int row)
{
    if (!editable(row) || row + 1 >= m_rows.size())
        return false;
    beginMoveRows(QModelIndex(), row, row, QModelIndex(), row + 2);
    m_rows.swapItemsAt(row, row + 1);
    endMoveRows();
    scheduleSave();
    return true;
}

const Server* ServersModel::serverAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? &m_rows.at(row).server : nullptr;
}

void ServersModel::queryServersStatus()
{
    if (m_currentQuery) {
        m_currentQuery->abort();
        qDebug() << "Aborted previous server query task";
    }
    // Results of an earlier query that arrive late are dropped.
    const quint64 generation = ++m_queryGeneration;
    m_currentQuery = makeShared<ConcurrentTask>("Query servers status", m_options.maxConcurrentPings);
    for (int row = 0; row < m_rows.size(); ++row) {
        Row& entry = m_rows[row];
        entry.server.onlinePlayers.reset();
        rowChanged(row);
        const HostPort target = HostPort::parse(entry.server.address, g_defaultPort);
        auto ping = makeShared<ServerPingTask>(target.host, target.port, m_options.dns, m_options.pingTimeLimitMs);
        m_currentQuery->addTask(ping);
        ServerPingTask* task = ping.get();
        connect(task, &Task::finished, this, [this, task, generation, key = entry.key] {
            if (generation != m_queryGeneration)
                return;
            for (int at = 0; at < m_rows.size(); ++at) {
                if (m_rows[at].key == key) {
                    m_rows[at].server.onlinePlayers = task->onlinePlayers();
                    rowChanged(at);
                    return;
                }
            }
        });
    }
    m_currentQuery->start();
}

QString ServersModel::serversPath() const
{
    return FS::PathCombine(m_gameFolder, "servers.dat");
}

ServersModel::FileStamp ServersModel::stampOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {true, info.lastModified(), info.size()};
}

ServersModel::FileStamp ServersModel::stampOnDisk() const
{
    return stampOf(serversPath());
}

std::optional<ServersFile::Contents> ServersModel::readFromDisk(const QString& path, const FileStamp& stamp)
{
    if (!stamp.exists)
        return ServersFile::Contents{};
    QByteArray bytes;
    try {
        bytes = FS::readAtMost(path, ServersFile::MaxFileSize);
    } catch (const FS::FileSystemException& e) {
        qWarning() << "Failed to read the server list:" << e.cause();
    }
    // Nothing read (too large, or unreadable) parses as no list, so the file is kept aside.
    std::optional<ServersFile::Contents> contents = ServersFile::parse(bytes);
    if (!contents)
        qWarning() << "The server list" << path << "cannot be read; it is kept aside before the next save";
    return contents;
}

ServersModel::FileRead ServersModel::readFile(const QString& path, const std::optional<FileStamp>& known)
{
    MainThreadCheck::warnIfMain("reading the server list");
    FileRead read;
    read.stamp = stampOf(path);
    if (known && read.stamp == *known) {
        read.changed = false;
        return read;
    }
    read.contents = readFromDisk(path, read.stamp);
    if (read.contents) {
        read.icons.reserve(read.contents->servers.size());
        for (const Server& server : std::as_const(read.contents->servers))
            read.icons.append(decodeIcon(server.icon));
    }
    return read;
}

QList<ServersModel::Row> ServersModel::adopt(ServersFile::Contents contents)
{
    QList<Row> rows;
    rows.reserve(contents.servers.size());
    for (Server& server : contents.servers)
        rows.append(Row{m_nextKey++, std::move(server)});
    m_kept.clear();
    for (ServersFile::Kept& kept : contents.kept) {
        const std::optional<quint64> before =
            kept.before < rows.size() ? std::optional<quint64>(rows.at(kept.before).key) : std::nullopt;
        m_kept.append(KeptEntry{before, std::move(kept.entry)});
    }
    m_root = std::move(contents.root);
    m_icons.clear();
    return rows;
}

void ServersModel::load(bool onlyIfChanged)
{
    // Asks that come while a read runs are answered by one more read after it.
    if (m_reading) {
        m_rereadAsked = true;
        m_rereadForced = m_rereadForced || !onlyIfChanged;
        return;
    }
    m_reading = true;
    std::optional<FileStamp> known;
    if (onlyIfChanged && m_loaded)
        known = m_stamp;
    // Handed back through the application, which outlives the model: nobody waits for a read of a slow disk.
    runOnPool(
        QThreadPool::globalInstance(), QCoreApplication::instance(),
        [path = serversPath(), known] { return readFile(path, known); },
        [self = QPointer<ServersModel>(this), generation = m_editGeneration](FileRead read) {
            if (self)
                self->landRead(std::move(read), generation);
        });
}

void ServersModel::landRead(FileRead read, quint64 generation)
{
    m_reading = false;
    // Edits made meanwhile, or a write of ours under way, keep the rows: the save makes them again on the file.
    const bool edited = generation != m_editGeneration || m_dirty || m_writesInFlight > 0;
    if (read.changed && !edited) {
        m_stamp = read.stamp;
        m_unreadableOnDisk = !read.contents;
        QList<Row> rows = adopt(read.contents ? std::move(*read.contents) : ServersFile::Contents{});
        for (qsizetype i = 0; i < read.icons.size() && i < rows.size(); ++i)
            m_icons.insert(rows.at(i).key, iconOfImage(read.icons.at(i)));
        showRows(std::move(rows));
        m_savedRows = m_rows;
        m_loaded = true;
    }
    if (std::exchange(m_rereadAsked, false)) {
        load(!std::exchange(m_rereadForced, false));
        return;
    }
    emit readFinished();
}

void ServersModel::showRows(QList<Row> rows)
{
    const auto keysOf = [](const QList<Row>& list) {
        QStringList keys;
        for (const Row& row : list)
            keys.append(row.server.name + '\n' + row.server.address);
        return keys;
    };
    // Rows change in place, so the view keeps the chosen server while the game rewrites the file.
    const bool merged = mergeRows(
        keysOf(m_rows), keysOf(rows),
        [this](int first, int last) {
            beginRemoveRows(QModelIndex(), first, last);
            m_rows.remove(first, last - first + 1);
            endRemoveRows();
        },
        [this, &rows](int row, int from, int to) {
            beginInsertRows(QModelIndex(), row, row + to - from);
            for (int i = from; i <= to; ++i)
                m_rows.insert(row + i - from, rows.at(i));
            endInsertRows();
        },
        [this, &rows](int row, int from) {
            // The player count shown stays until the next ping.
            const std::optional<int> players = m_rows.at(row).server.onlinePlayers;
            m_rows[row] = rows.at(from);
            if (!m_rows[row].server.onlinePlayers)
                m_rows[row].server.onlinePlayers = players;
            emit dataChanged(index(row, 0), index(row, g_columnCount - 1));
        });
    if (merged)
        return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void ServersModel::mergeWithDisk()
{
    m_stamp = stampOnDisk();
    std::optional<ServersFile::Contents> theirs = readFromDisk(serversPath(), m_stamp);
    if (!theirs) {
        // Nothing to merge with: the player's list is saved, and the file kept aside first.
        m_unreadableOnDisk = true;
        return;
    }
    m_unreadableOnDisk = false;
    beginResetModel();
    const QList<Row> theirRows = adopt(std::move(*theirs));
    m_rows = ServerListMerge::merge(m_savedRows, m_rows, theirRows);
    m_savedRows = theirRows;
    endResetModel();
}

ServersFile::Contents ServersModel::contents() const
{
    ServersFile::Contents contents;
    contents.root = m_root;
    QHash<quint64, qsizetype> rowOfKey;
    for (const Row& row : m_rows) {
        rowOfKey.insert(row.key, contents.servers.size());
        contents.servers.append(row.server);
    }
    for (const KeptEntry& kept : m_kept) {
        const qsizetype before =
            kept.beforeKey ? rowOfKey.value(*kept.beforeKey, contents.servers.size()) : contents.servers.size();
        contents.kept.append(ServersFile::Kept{before, kept.entry});
    }
    std::stable_sort(contents.kept.begin(), contents.kept.end(),
                     [](const ServersFile::Kept& a, const ServersFile::Kept& b) { return a.before < b.before; });
    return contents;
}

bool ServersModel::moveAsideUnreadableFile()
{
    const QString path = serversPath();
    if (!QFileInfo::exists(path))
        return true;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString aside = attempt == 0 ? path + ".bak" : QStringLiteral("%1.bak.%2").arg(path).arg(attempt);
        if (QFileInfo::exists(aside))
            continue;
        switch (Platform::moveWithoutReplacing(path, aside)) {
            case Platform::MoveResult::Moved:
                qWarning() << "Kept the unreadable server list as" << aside;
                return true;
            case Platform::MoveResult::TargetExists:
                continue;
            case Platform::MoveResult::Failed:
                qWarning() << "Failed to keep the unreadable server list aside as" << aside;
                return false;
        }
    }
    return false;
}

void ServersModel::save_internal()
{
    m_dirty = false;
    m_saveTimer.stop();
    // While a write of ours is on its way, the change on disk is that write.
    if (m_writesInFlight == 0 && stampOnDisk() != m_stamp) {
        // Someone else (the game) wrote the file since it was read: the edits go onto their list.
        qWarning() << "The server list changed on disk; the edits are made again on it";
        mergeWithDisk();
    }
    const QString path = serversPath();
    qDebug() << "Server list about to be saved to" << path;
    const std::optional<QByteArray> bytes = ServersFile::serialize(contents());
    if (!bytes || !FS::ensureFilePathExists(path) || (m_unreadableOnDisk && !moveAsideUnreadableFile())) {
        m_stamp = stampOnDisk();
        qDebug() << "Failed to save server list:" << path << "Will try again.";
        scheduleSave();
        return;
    }
    m_unreadableOnDisk = false;
    m_savedRows = m_rows;
    ++m_writesInFlight;
    // The bytes are made here; the pool writes, syncs and renames them, the newest of them winning.
    DurableWrites::write(path, *bytes, this, [this, path](bool landed) {
        if (--m_writesInFlight == 0)
            m_stamp = stampOnDisk();
        if (!landed) {
            qDebug() << "Failed to save server list:" << path << "Will try again.";
            scheduleSave();
        }
        emit saved(landed);
    });
}

void ServersModel::scheduleSave()
{
    if (!m_loaded) {
        qDebug() << "Server list should never save if it didn't successfully load, path:" << m_gameFolder;
        return;
    }
    ++m_editGeneration;
    if (!m_dirty) {
        m_dirty = true;
        qDebug() << "Server list save is scheduled for" << m_gameFolder;
    }
    m_saveTimer.start();
}

void ServersModel::saveIfDirty()
{
    if (m_dirty)
        save_internal();
}

void ServersModel::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    if (locked)
        saveIfDirty();
    m_locked = locked;
    updateFSObserver();
}

void ServersModel::setObserved(bool observed)
{
    if (observed == m_observed)
        return;
    m_observed = observed;
    // The game may have rewritten the file while the list was hidden.
    if (observed && !m_loaded)
        load(false);
    else if (observed && !m_dirty && m_writesInFlight == 0)
        load(true);
    updateFSObserver();
}

void ServersModel::updateFSObserver()
{
    const bool watching = m_watcher.directories().contains(m_gameFolder);
    const bool shouldWatch = m_observed && m_locked;
    if (shouldWatch && !watching) {
        qWarning() << "Will watch" << m_gameFolder;
        if (!m_watcher.addPath(m_gameFolder))
            qWarning() << "Failed to start watching" << m_gameFolder;
    } else if (!shouldWatch && watching) {
        qWarning() << "Will stop watching" << m_gameFolder;
        if (!m_watcher.removePath(m_gameFolder))
            qWarning() << "Failed to stop watching" << m_gameFolder;
    }
}

void ServersModel::dirChanged(const QString& path)
{
    qDebug() << "Changed:" << path;
    // Our own write's scratch file and rename; the game's file is read once no write of ours is left.
    if (m_writesInFlight > 0)
        return;
    load(false);
}

void ServersModel::fileChanged(const QString& path)
{
    qDebug() << "Changed:" << path;
}
