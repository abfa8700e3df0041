#include "WorldList.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QMimeData>
#include <QPixmap>
#include <QSet>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>

#include "filesystem/FileIO.h"
#include "platform/WorkPool.h"
#include "tasks/GuardedPoolRun.h"
#include "tasks/PoolWork.h"
#include "util/MainThreadCheck.h"
#include "util/RowMerge.h"
#include "worlds/WorldIcon.h"

qint64 calculateWorldSize(const QFileInfo& file, const std::atomic_bool* stop)
{
    MainThreadCheck::warnIfMain("measuring a world");
    if (file.isFile() && file.suffix() == QLatin1String("zip"))
        return file.size();
    if (!file.isDir())
        return -1;
    qint64 total = 0;
    QDirIterator it(file.absoluteFilePath(), QDir::Files, QDirIterator::Subdirectories);
    // A world holds tens of thousands of region and data files: a list that goes stops the walk soon.
    for (int seen = 0; it.hasNext(); ++seen) {
        if (stop && seen % 256 == 0 && stop->load())
            return -1;
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

namespace {
// Pixmaps belong to the GUI thread, so the pool hands images over.
QIcon iconOf(const QImage& image)
{
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}
}  // namespace

WorldList::WorldList(const QString& dir, const QString& instanceRoot, QObject* parent)
    : QAbstractListModel(parent), m_instanceRoot(instanceRoot), m_dir(dir), m_diskChanges(m_dir.absolutePath())
{
    // Made on the pool: ahead of every change of the list's own on its queue, and by the first scan.
    m_diskChanges.run(nullptr, [path = m_dir.absolutePath()] { return FS::ensureFolderPathExists(path); });
}

WorldList::~WorldList()
{
    // The measurements hand back through the application and stop at their next look: nothing waits for them.
    m_closing->store(true);
}

WorldList::Scan WorldList::scanFolder(const QString& folder,
                                      const QString& instanceRoot,
                                      bool makeFolder,
                                      const std::shared_ptr<Platform::FolderWatches::Set>& watches)
{
    Scan scan;
    if (makeFolder)
        FS::ensureFolderPathExists(folder);
    QDir dir(folder);
    scan.folderThere = dir.exists();
    // Before the listing, so whatever changes after it is told.
    if (scan.folderThere && watches)
        scan.watchAdded = !Platform::FolderWatches::add(*watches, {dir.absolutePath()}).isEmpty();
    if (!scan.folderThere || !dir.isReadable())
        return scan;
    dir.setFilter(QDir::Readable | QDir::NoDotAndDotDot | QDir::Dirs);
    dir.setSorting(QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    for (const QFileInfo& entry : dir.entryInfoList()) {
        World world(entry);
        if (!world.isValid())
            continue;
        LinkNote note;
        note.symLinked = world.isSymLinkUnder(instanceRoot);
        if (note.symLinked)
            note.canonicalPath = world.container().canonicalFilePath();
        else
            note.hardLinked = world.isMoreThanOneHardLink();
        scan.notes.append(std::move(note));
        scan.icons.append(world.iconFile().isNull() ? QImage() : WorldIcon::read(world.iconFile()));
        scan.worlds.append(std::move(world));
    }
    return scan;
}

void WorldList::update()
{
    // Asks that come while a read runs are answered by one more read after it.
    if (m_scanning) {
        m_rescanAsked = true;
        return;
    }
    m_scanning = true;
    // Handed back through the application, which outlives the list: nobody waits for a read of a slow disk.
    runOnPool(
        Platform::workPool(), QCoreApplication::instance(),
        [folder = m_dir.absolutePath(), root = m_instanceRoot, make = std::exchange(m_folderToMake, false),
         watches = m_watches ? (*m_watches)->set() : nullptr] { return scanFolder(folder, root, make, watches); },
        [self = QPointer<WorldList>(this), generation = m_generation,
         waiting = std::exchange(m_afterNextScan, {})](Scan scan) mutable {
            if (self)
                self->scanned(std::move(scan), generation, std::move(waiting));
        });
}

void WorldList::update(QObject* receiver, std::function<void()> then)
{
    m_afterNextScan.append({QPointer<QObject>(receiver), std::move(then)});
    update();
}

void WorldList::whenCurrent(QObject* receiver, std::function<void()> then)
{
    if (m_watching && m_loaded && !m_scanning && m_ownChangesInFlight == 0)
        then();
    else
        update(receiver, std::move(then));
}

void WorldList::scanned(Scan scan, quint64 generation, Waiters waiting)
{
    m_scanning = false;
    // The watch came with this read; one added to a hold let go since is dropped with it.
    if (scan.watchAdded && m_watches)
        m_watching = true;
    // A read begun before a removal of the list's own would bring its rows back; the removal's end reads again.
    if (generation != m_generation) {
        waiting.append(std::exchange(m_afterNextScan, {}));
        m_afterNextScan = std::move(waiting);
        if (std::exchange(m_rescanAsked, false))
            update();
        return;
    }
    // Measurements of the old rows would land on the new ones.
    m_closing->store(true);
    m_closing = std::make_shared<std::atomic_bool>(false);
    showRows(std::move(scan));
    m_loaded = true;
    loadWorldsAsync();
    if (std::exchange(m_rescanAsked, false))
        update();
    // A waiter may open a dialog, whose event loop may see the list go.
    const QPointer<WorldList> self(this);
    emit rebuilt();
    for (const auto& [receiver, then] : std::as_const(waiting)) {
        if (!self)
            return;
        if (receiver)
            then();
    }
}

void WorldList::showRows(Scan scan)
{
    QStringList before;
    for (const World& world : std::as_const(m_worlds))
        before.append(world.folderName());
    QStringList after;
    for (const World& world : std::as_const(scan.worlds))
        after.append(world.folderName());
    // Rows change in place, so the view keeps its selection and scroll position.
    const bool merged = mergeRows(
        before, after,
        [this](int first, int last) {
            beginRemoveRows(QModelIndex(), first, last);
            m_worlds.remove(first, last - first + 1);
            m_linkNotes.remove(first, last - first + 1);
            m_icons.remove(first, last - first + 1);
            endRemoveRows();
        },
        [this, &scan](int row, int from, int to) {
            beginInsertRows(QModelIndex(), row, row + to - from);
            for (int i = from; i <= to; ++i) {
                m_worlds.insert(row + i - from, scan.worlds.at(i));
                m_linkNotes.insert(row + i - from, scan.notes.at(i));
                m_icons.insert(row + i - from, iconOf(scan.icons.at(i)));
            }
            endInsertRows();
        },
        [this, &scan](int row, int from) {
            // The size shown stays until the new measurement lands.
            const qint64 size = m_worlds.at(row).size();
            m_worlds[row] = scan.worlds.at(from);
            m_worlds[row].setSize(size);
            m_linkNotes[row] = scan.notes.at(from);
            m_icons[row] = iconOf(scan.icons.at(from));
            emit dataChanged(index(row, NameColumn), index(row, InfoColumn));
        });
    if (merged)
        return;
    beginResetModel();
    m_worlds = std::move(scan.worlds);
    m_linkNotes = std::move(scan.notes);
    m_icons.clear();
    for (const QImage& image : std::as_const(scan.icons))
        m_icons.append(iconOf(image));
    endResetModel();
}

void WorldList::loadWorldsAsync()
{
    if (m_worlds.isEmpty())
        return;
    // One job per pool thread, each measuring every n-th world: queueing a job per world costs the GUI thread
    // more than the measuring saves.
    const int jobs = int(std::min<qsizetype>(m_worlds.size(), std::max(1, Platform::workPool()->maxThreadCount())));
    const std::shared_ptr<std::atomic_bool> closing = m_closing;
    for (int job = 0; job < jobs; ++job) {
        // Paths, not the rows' file infos: those fill their caches on the thread that asks them.
        QList<std::pair<int, QString>> share;
        for (int row = job; row < m_worlds.size(); row += jobs)
            share.append({row, m_worlds.at(row).container().filePath()});
        runOnPoolFor(
            this,
            [share, closing] {
                QList<qint64> sizes;
                for (const auto& [row, container] : share) {
                    if (closing->load())
                        break;
                    sizes.append(calculateWorldSize(QFileInfo(container), closing.get()));
                }
                return sizes;
            },
            [this, share, closing](const QList<qint64>& sizes) {
                if (closing->load())
                    return;
                for (qsizetype i = 0; i < sizes.size(); ++i) {
                    const auto& [row, container] = share.at(i);
                    if (row >= m_worlds.size() || m_worlds.at(row).container().filePath() != container)
                        continue;
                    m_worlds[row].setSize(sizes.at(i));
                    const QModelIndex cell = index(row, SizeColumn);
                    emit dataChanged(cell, cell, {SizeRole});
                }
            });
    }
}

void WorldList::startWatching()
{
    if (m_watches)
        return;
    // The next read adds the folder's watch on the pool.
    m_watches = std::make_unique<WatcherHold<Platform::FolderWatches>>();
    connect(m_watches->get(), &Platform::FolderWatches::folderChanged, this, &WorldList::directoryChanged);
    update();
}

void WorldList::stopWatching()
{
    m_watches.reset();
    m_watching = false;
}

void WorldList::directoryChanged(const QString&)
{
    // The end of a change of the list's own reads the folder again, which takes in whatever changed meanwhile.
    if (m_ownChangesInFlight > 0)
        return;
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
        case IconRole:
            return m_icons.at(index.row());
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
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        // A world of this folder dropped on its own list stays; told by the path alone, without the disk.
        const QFileInfo file(QDir::cleanPath(url.toLocalFile()));
        if (file.absolutePath() == m_dir.absolutePath())
            continue;
        installWorld(file);
    }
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

void WorldList::installWorld(const QFileInfo& file, QObject* context, std::function<void(const QString&)> failed)
{
    qDebug() << "installing:" << file.absoluteFilePath();
    // Whether it is a world is read on the pool too; a file that holds none is told as a failed change.
    changeOnPool(
        [path = file.absoluteFilePath(), to = m_dir.absolutePath()] {
            World world{QFileInfo(path)};
            if (!world.isValid())
                return tr("%1 holds no world.").arg(QFileInfo(path).fileName());
            return world.install(to) ? QString()
                                     : tr("%1 could not be added. %2").arg(world.name(), world.errorString());
        },
        context, std::move(failed));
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
        if (world.install(to, name))
            return QString();
        if (world.keptUnrenamedCopy())
            return tr("%1 was copied, but the copy could not be named %2, so it keeps the name %1. %3")
                .arg(world.name(), name, world.errorString());
        return tr("%1 could not be copied. %2").arg(world.name(), world.errorString());
    });
}

void WorldList::changeOnPool(std::function<QString()> change,
                             QPointer<QObject> context,
                             std::function<void(const QString&)> failed)
{
    // Written on the pool, read in `then`, which the queue runs after the change.
    auto reason = std::make_shared<QString>();
    ++m_ownChangesInFlight;
    // A world is a folder of hundreds of files: copying or unpacking one holds the disk for seconds.
    m_diskChanges.run(
        this,
        [change = std::move(change), reason] {
            *reason = change();
            return reason->isEmpty();
        },
        [this, reason, context, failed = std::move(failed)](bool done) {
            --m_ownChangesInFlight;
            update(this, [this, done, reason, context, failed] {
                if (!failed) {
                    emit worldChangeFinished(done, *reason);
                    return;
                }
                emit worldChangeFinished(done, QString());
                if (!done && context)
                    failed(*reason);
            });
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
    // A read under way found them still there.
    ++m_generation;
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
    m_icons.removeAt(row);
    endRemoveRows();
}

bool WorldList::resetIcon(int row)
{
    if (row < 0 || row >= m_worlds.size())
        return false;
    const QString icon = m_worlds[row].iconFile();
    if (icon.isNull())
        return false;
    m_worlds[row].forgetIcon();
    m_icons[row] = QIcon();
    const QModelIndex cell = index(row, NameColumn);
    emit dataChanged(cell, cell, {IconFileRole, IconRole, Qt::DecorationRole});
    // A read under way found it still there.
    ++m_generation;
    // An icon that could not go is back after the rebuild.
    changeOnPool([icon] { return QFile::remove(icon) ? QString() : tr("The icon could not be removed."); });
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
