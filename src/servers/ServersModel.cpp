#include "ServersModel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPixmap>
#include <QSet>

#include "filesystem/PathUtils.h"
#include "servers/ServerPingTask.h"
#include "util/HostPort.h"
#include "util/RowMerge.h"

namespace {
constexpr int g_columnCount = 3;
constexpr quint16 g_defaultPort = 25565;

// Pixmaps belong to the GUI thread.
QIcon iconOfImage(const QImage& image)
{
    return image.isNull() ? QIcon::fromTheme("unknown_server") : QIcon(QPixmap::fromImage(image));
}
}  // namespace

ServersModel::ServersModel(const QString& gameFolder, Options options, QObject* parent)
    : QAbstractListModel(parent)
    , m_gameFolder(gameFolder)
    , m_options(options)
    , m_disk(std::make_shared<ServersOnDisk>(serversPath()))
    , m_queue(SerialPoolQueue::ofFolder(gameFolder))
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(m_options.saveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &ServersModel::save_internal);
    // The end of the process waits for the queue's changes asked for before it; the model itself goes after that
    // wait.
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
    // The icons of a read or a merge arrive decoded with its rows; a server added here has none.
    auto cached = m_icons.constFind(row.key);
    if (cached == m_icons.cend())
        cached = m_icons.insert(row.key, iconOfImage(m_images.value(row.key)));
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
    m_rows.insert(position, Row{m_disk->newKey(), Server()});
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

void ServersModel::load(bool onlyIfChanged)
{
    // Asks that come while a read runs are answered by one more read after it.
    if (m_reading) {
        m_rereadAsked = true;
        m_rereadForced = m_rereadForced || !onlyIfChanged;
        return;
    }
    m_reading = true;
    auto read = std::make_shared<ServersOnDisk::Read>();
    m_queue.run(
        this,
        [disk = m_disk, read, onlyIfChanged, folder = m_gameFolder,
         watches = m_watches ? (*m_watches)->set() : nullptr] {
            // Watched before the read: a change right after it is not missed. A folder made again after it went
            // is watched again here, the kernel having dropped the watch of the one that went.
            if (watches)
                Platform::FolderWatches::add(*watches, {folder});
            *read = disk->read(onlyIfChanged);
            return true;
        },
        [this, read, generation = m_editGeneration](bool) { landRead(std::move(*read), generation); });
}

void ServersModel::landRead(ServersOnDisk::Read read, quint64 generation)
{
    m_reading = false;
    // Edits made meanwhile, or a save of ours under way, keep the rows: the save makes them again on the file.
    const bool edited = generation != m_editGeneration || m_dirty || m_savesInFlight > 0;
    if (read.changed && !edited) {
        QList<Row> rows = read.rows.value_or(QList<Row>());
        m_images.clear();
        m_icons.clear();
        for (qsizetype i = 0; i < read.icons.size() && i < rows.size(); ++i)
            m_images.insert(rows.at(i).key, read.icons.at(i));
        showRows(std::move(rows));
        m_savedRows = m_rows;
        m_savedVersion = read.version;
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

void ServersModel::keepIconsOfShownRows()
{
    QSet<quint64> shown;
    for (const Row& row : std::as_const(m_rows))
        shown.insert(row.key);
    m_images.removeIf([&shown](const auto& entry) { return !shown.contains(entry.key()); });
    m_icons.removeIf([&shown](const auto& entry) { return !shown.contains(entry.key()); });
}

void ServersModel::save_internal()
{
    m_dirty = false;
    m_saveTimer.stop();
    qDebug() << "Server list about to be saved to" << serversPath();
    ServersOnDisk::Edits edits{m_savedRows, m_savedVersion, m_rows};
    // A save asked for after this one is told against this one's list, which is on disk once that landed.
    m_savedRows = m_rows;
    ++m_savesInFlight;
    auto saved = std::make_shared<ServersOnDisk::Saved>();
    m_queue.run(
        this,
        [disk = m_disk, edits, saved] {
            *saved = disk->save(edits);
            return saved->landed;
        },
        [this, saved, edited = edits.rows, generation = m_editGeneration](bool) {
            landSave(std::move(*saved), edited, generation);
        });
}

void ServersModel::landSave(ServersOnDisk::Saved saved, const QList<Row>& edited, quint64 generation)
{
    --m_savesInFlight;
    if (!saved.landed) {
        qDebug() << "Failed to save server list:" << serversPath() << "Will try again.";
        scheduleSave();
        emit this->saved(false);
        return;
    }
    if (saved.merged) {
        for (qsizetype i = 0; i < saved.icons.size() && i < saved.rows.size(); ++i)
            m_images.insert(saved.rows.at(i).key, saved.icons.at(i));
        // Edits made since the save was asked for are made again on the list it wrote.
        showRows(generation == m_editGeneration ? saved.rows : ServerListMerge::merge(edited, m_rows, saved.rows));
        keepIconsOfShownRows();
        // A later save under way was told against the older list, and makes its edits again on this one.
        if (m_savesInFlight == 0) {
            m_savedRows = saved.rows;
            m_savedVersion = saved.version;
        }
    }
    emit this->saved(true);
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
    if (updateFSObserver())
        load(true);
}

void ServersModel::setObserved(bool observed)
{
    if (observed == m_observed)
        return;
    m_observed = observed;
    const bool watchStarts = updateFSObserver();
    // The game may have rewritten the file while the list was hidden. A read with edits waiting keeps the rows.
    if (observed && !m_loaded)
        load(false);
    else if (watchStarts || (observed && !m_dirty && m_savesInFlight == 0))
        load(true);
}

bool ServersModel::updateFSObserver()
{
    const bool shouldWatch = m_observed && m_locked;
    if (shouldWatch == bool(m_watches))
        return false;
    if (!shouldWatch) {
        qDebug() << "Will stop watching" << m_gameFolder;
        m_watches.reset();
        return false;
    }
    qDebug() << "Will watch" << m_gameFolder;
    m_watches = std::make_unique<WatcherHold<Platform::FolderWatches>>();
    connect(m_watches->get(), &Platform::FolderWatches::folderChanged, this, &ServersModel::dirChanged);
    return true;
}

void ServersModel::dirChanged(const QString& path)
{
    qDebug() << "Changed:" << path;
    // Our own save's scratch file and rename; the game's file is read once no save of ours is left.
    if (m_savesInFlight > 0)
        return;
    load(false);
}
