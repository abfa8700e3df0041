#include "WorldList.h"

#include <QDebug>
#include <QDirIterator>
#include <QLocale>
#include <QMimeData>
#include <QSet>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>

#include "filesystem/FileIO.h"
#include "tasks/PoolWork.h"

qint64 calculateWorldSize(const QFileInfo& file)
{
    if (file.isFile() && file.suffix() == QLatin1String("zip"))
        return file.size();
    if (!file.isDir())
        return -1;
    qint64 total = 0;
    QDirIterator it(file.absoluteFilePath(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

WorldList::WorldList(const QString& dir, const QString& instanceRoot, QObject* parent)
    : QAbstractListModel(parent), m_instanceRoot(instanceRoot), m_dir(dir)
{
    m_diskChanges = SerialPoolQueue(m_dir.absolutePath());
    FS::ensureFolderPathExists(m_dir.absolutePath());
    m_dir.setFilter(QDir::Readable | QDir::NoDotAndDotDot | QDir::Files | QDir::Dirs);
    m_dir.setSorting(QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &WorldList::directoryChanged);
}

WorldList::~WorldList()
{
    waitForMeasurements();
}

void WorldList::waitForMeasurements()
{
    m_closing->store(true);
    for (QFuture<void>& future : m_measurements)
        future.waitForFinished();
    m_measurements.clear();
    m_closing = std::make_shared<std::atomic_bool>(false);
}

bool WorldList::isValid() const
{
    return m_dir.exists() && m_dir.isReadable();
}

bool WorldList::update()
{
    if (!isValid())
        return false;
    m_dir.refresh();
    QList<World> worlds;
    QList<LinkNote> notes;
    for (const QFileInfo& entry : m_dir.entryInfoList()) {
        if (!entry.isDir())
            continue;
        World world(entry);
        if (!world.isValid())
            continue;
        LinkNote note;
        note.symLinked = world.isSymLinkUnder(m_instanceRoot);
        if (note.symLinked)
            note.canonicalPath = world.container().canonicalFilePath();
        else
            note.hardLinked = world.isMoreThanOneHardLink();
        notes.append(std::move(note));
        worlds.append(std::move(world));
    }
    // Measurements of the old rows would land on the new ones.
    m_closing->store(true);
    m_closing = std::make_shared<std::atomic_bool>(false);
    beginResetModel();
    m_worlds = std::move(worlds);
    m_linkNotes = std::move(notes);
    endResetModel();
    loadWorldsAsync();
    return true;
}

void WorldList::loadWorldsAsync()
{
    // Finished measurements need no keeping.
    m_measurements.removeIf([](const QFuture<void>& future) { return future.isFinished(); });
    if (m_worlds.isEmpty())
        return;
    // One job per pool thread, each measuring every n-th world: queueing a job per world costs the GUI thread
    // more than the measuring saves.
    const int jobs =
        int(std::min<qsizetype>(m_worlds.size(), std::max(1, QThreadPool::globalInstance()->maxThreadCount())));
    const std::shared_ptr<std::atomic_bool> closing = m_closing;
    for (int job = 0; job < jobs; ++job) {
        QList<std::pair<int, QFileInfo>> share;
        for (int row = job; row < m_worlds.size(); row += jobs)
            share.append({row, m_worlds.at(row).container()});
        m_measurements.append(runOnPool(
            QThreadPool::globalInstance(), this,
            [share, closing] {
                QList<qint64> sizes;
                for (const auto& [row, container] : share) {
                    if (closing->load())
                        break;
                    sizes.append(calculateWorldSize(container));
                }
                return sizes;
            },
            [this, share, closing](const QList<qint64>& sizes) {
                if (closing->load())
                    return;
                for (qsizetype i = 0; i < sizes.size(); ++i) {
                    const auto& [row, container] = share.at(i);
                    if (row >= m_worlds.size() || m_worlds.at(row).container().filePath() != container.filePath())
                        continue;
                    m_worlds[row].setSize(sizes.at(i));
                    const QModelIndex cell = index(row, SizeColumn);
                    emit dataChanged(cell, cell, {SizeRole});
                }
            }));
    }
}

void WorldList::startWatching()
{
    if (m_watching)
        return;
    update();
    m_watching = m_watcher.addPath(m_dir.absolutePath());
    qDebug() << (m_watching ? "Started watching" : "Failed to start watching") << m_dir.absolutePath();
}

void WorldList::stopWatching()
{
    if (!m_watching)
        return;
    m_watching = !m_watcher.removePath(m_dir.absolutePath());
    qDebug() << (m_watching ? "Failed to stop watching" : "Stopped watching") << m_dir.absolutePath();
}

void WorldList::directoryChanged(const QString&)
{
    update();
}

int WorldList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_worlds.size());
}

int WorldList::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant WorldList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_worlds.size() || index.column() < 0 ||
        index.column() > InfoColumn)
        return {};
    const World& world = m_worlds.at(index.row());
    const LinkNote& links = m_linkNotes.at(index.row());
    const auto display = [&]() -> QVariant {
        switch (index.column()) {
            case NameColumn:
                return world.name();
            case GameModeColumn:
                return world.gameType().toTranslatedString();
            case LastPlayedColumn:
                return world.lastPlayed();
            case SizeColumn:
                return QLocale().formattedDataSize(world.size(), 2, QLocale::DataSizeIecFormat);
            case InfoColumn:
                if (links.symLinked)
                    return tr("This world is symbolically linked from elsewhere.");
                if (links.hardLinked)
                    return tr("\nThis world is hard linked elsewhere.");
                return world.problem();
        }
        return {};
    };
    switch (role) {
        case Qt::DisplayRole:
            return display();
        case Qt::ToolTipRole:
            if (index.column() == InfoColumn) {
                if (links.symLinked)
                    return tr("Warning: This world is symbolically linked from elsewhere. Editing it will also change "
                              "the original.\nCanonical Path: %1")
                        .arg(links.canonicalPath);
                if (links.hardLinked)
                    return tr(
                        "Warning: This world is hard linked elsewhere. Editing it will also change the original.");
                if (!world.problem().isEmpty())
                    return world.problem();
            }
            return world.folderName();
        case SortRole:
            return index.column() == SizeColumn ? QVariant(world.size()) : display();
        case WorldRole:
            return QVariant::fromValue(static_cast<void*>(const_cast<World*>(&world)));
        case FolderRole:
            return QDir::toNativeSeparators(m_dir.absoluteFilePath(world.folderName()));
        case SeedRole:
            return world.seed();
        case NameRole:
            return world.name();
        case LastPlayedRole:
            return world.lastPlayed();
        case SizeRole:
            return world.size();
        case IconFileRole:
            return world.iconFile();
    }
    return {};
}

QVariant WorldList::headerData(int section, Qt::Orientation, int role) const
{
    if (role == Qt::DisplayRole) {
        switch (section) {
            case NameColumn:
                return tr("Name");
            case GameModeColumn:
                return tr("Game Mode");
            case LastPlayedColumn:
                return tr("Last Played");
            case SizeColumn:
                return tr("Size");
            case InfoColumn:
                return tr("Info");
        }
    } else if (role == Qt::ToolTipRole) {
        switch (section) {
            case NameColumn:
                return tr("The name of the world.");
            case GameModeColumn:
                return tr("Game mode of the world.");
            case LastPlayedColumn:
                return tr("Date and time the world was last played.");
            case SizeColumn:
                return tr("Size of the world on disk.");
            case InfoColumn:
                return tr("Information and warnings about the world.");
        }
    }
    return {};
}

Qt::ItemFlags WorldList::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags base = QAbstractListModel::flags(index);
    if (index.isValid())
        return base | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsUserCheckable;
    return base | Qt::ItemIsDropEnabled;
}

QStringList WorldList::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData* WorldList::mimeData(const QModelIndexList& indexes) const
{
    QList<QUrl> urls;
    for (const QModelIndex& index : indexes) {
        if (index.column() != 0 || index.row() < 0 || index.row() >= m_worlds.size())
            continue;
        const World& world = m_worlds.at(index.row());
        if (!world.isValid() || !world.container().isDir())
            continue;
        const QString path = world.container().absoluteFilePath();
        qDebug() << "Dragging" << path;
        urls.append(QUrl::fromLocalFile(path));
    }
    auto* data = new QMimeData();
    data->setUrls(urls);
    return data;
}

bool WorldList::dropMimeData(const QMimeData* data, Qt::DropAction action, int, int, const QModelIndex&)
{
    if (action == Qt::IgnoreAction)
        return true;
    if (!data || !(action & supportedDropActions()) || !data->hasUrls())
        return false;
    const bool wasWatching = m_watching;
    if (wasWatching)
        stopWatching();
    const QFileInfoList entries = m_dir.entryInfoList();
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo file(url.toLocalFile());
        if (entries.contains(file))
            continue;
        installWorld(file);
    }
    if (wasWatching)
        startWatching();
    return true;
}

Qt::DropActions WorldList::supportedDragActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions WorldList::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

bool WorldList::installWorld(const QFileInfo& file)
{
    qDebug() << "installing:" << file.absoluteFilePath();
    World world(file);
    if (!world.isValid())
        return false;
    changeOnPool([world, to = m_dir.absolutePath()]() mutable {
        return world.install(to) ? QString() : tr("%1 could not be added. %2").arg(world.name(), world.errorString());
    });
    return true;
}

void WorldList::renameWorld(const QString& folder, const QString& name)
{
    changeOnPool([folder, name] {
        World world{QFileInfo(folder)};
        if (!world.isValid())
            return tr("The world in %1 could not be read.").arg(QFileInfo(folder).fileName());
        return world.rename(name) ? QString()
                                  : tr("%1 could not be renamed. %2").arg(world.name(), world.errorString());
    });
}

void WorldList::copyWorld(const QString& folder, const QString& name)
{
    changeOnPool([folder, name, to = m_dir.absolutePath()] {
        World world{QFileInfo(folder)};
        if (!world.isValid())
            return tr("The world in %1 could not be read.").arg(QFileInfo(folder).fileName());
        return world.install(to, name) ? QString()
                                       : tr("%1 could not be copied. %2").arg(world.name(), world.errorString());
    });
}

void WorldList::changeOnPool(std::function<QString()> change)
{
    // Written on the pool, read in `then`, which the queue runs after the change.
    auto reason = std::make_shared<QString>();
    // A world is a folder of hundreds of files: copying or unpacking one holds the disk for seconds.
    m_diskChanges.run(
        this,
        [change = std::move(change), reason] {
            *reason = change();
            return reason->isEmpty();
        },
        [this, reason](bool done) {
            update();
            emit worldChangeFinished(done, *reason);
        });
}

bool WorldList::deleteWorld(int row)
{
    return deleteWorlds(row, row);
}

bool WorldList::deleteWorlds(int first, int last)
{
    if (first < 0 || last >= m_worlds.size() || first > last)
        return false;
    QStringList folders;
    // From the end, so the rows still to be handled keep their numbers.
    for (int row = last; row >= first; --row) {
        folders.append(m_worlds[row].container().absoluteFilePath());
        dropRow(row);
    }
    emit changed();
    // Behind any copy or rename asked before; a world that could not go is back after the rebuild.
    changeOnPool([folders] {
        QStringList kept;
        for (const QString& folder : folders) {
            World world{QFileInfo(folder)};
            if (!world.destroy()) {
                qWarning() << "Failed to delete the world" << world.folderName();
                kept.append(world.isValid() ? world.name() : world.folderName());
            }
        }
        return kept.isEmpty() ? QString() : tr("These worlds could not be deleted: %1").arg(kept.join(", "));
    });
    return true;
}

void WorldList::dropRow(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    m_worlds.removeAt(row);
    m_linkNotes.removeAt(row);
    endRemoveRows();
}

bool WorldList::resetIcon(int row)
{
    if (row < 0 || row >= m_worlds.size())
        return false;
    if (!m_worlds[row].resetIcon())
        return false;
    const QModelIndex cell = index(row, NameColumn);
    emit dataChanged(cell, cell, {IconFileRole});
    return true;
}

QString WorldList::freeCopyName(const QString& name) const
{
    QSet<QString> taken;
    for (const World& world : m_worlds)
        taken.insert(world.name());
    QString candidate = tr("%1 (copy)").arg(name);
    for (int number = 2; taken.contains(candidate); ++number)
        candidate = tr("%1 (copy %2)").arg(name).arg(number);
    return candidate;
}
