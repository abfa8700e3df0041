/*
 * Shows the skins folder as a flat list model and keeps it in step with the disk. scan() gathers
 * what a read needs on the window's thread, scanFolder() works on those copies on the pool, and
 * scanned() merges the answer into the rows. Edits of a row change memory first, then save()
 * writes the index, while copies, renames and removals of files run through m_diskChanges.
 * m_generation goes up with each save, so a read begun before an edit is thrown away and repeated.
 * m_knownState remembers how the files looked, which lets a folder report that changed nothing end
 * early.
 */
#include "SkinList.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QThreadPool>
#include <QUrl>
#include <QtDebug>
#include <algorithm>

#include "filesystem/FileCopy.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/JsonFile.h"
#include "filesystem/PathUtils.h"
#include "platform/FileFacts.h"
#include "platform/WorkPool.h"
#include "tasks/DurableWrites.h"
#include "tasks/PoolWork.h"
#include "util/MainThreadCheck.h"
#include "util/RowMerge.h"

namespace {
constexpr auto skinsIndexName = "index.json";
constexpr int burstMs = 50;

// The text is compared without regard to case: slim gives SLIM, and any other text, an empty one
// too, gives CLASSIC.
SkinModel::Model modelOfVariant(const QString& variant)
{
    return variant.toUpper() == "SLIM" ? SkinModel::SLIM : SkinModel::CLASSIC;
}
}  // namespace

SkinList::SkinList(QObject* parent, QString path, MinecraftAccount::Ptr account)
    : QAbstractListModel(parent), m_account(std::move(account))
{
    m_rebuildTimer.setSingleShot(true);
    m_rebuildTimer.setInterval(burstMs);
    connect(&m_rebuildTimer, &QTimer::timeout, this, &SkinList::rebuildIfChanged);
    directoryChanged(path);
}

SkinList::~SkinList()
{
    save();
}

// Each report restarts the wait, so reports at 0, 30 and 60 ms lead to one look at about 110 ms.
void SkinList::watchedFolderChanged()
{
    m_rebuildTimer.start();
}

QFileInfoList SkinList::listFolder(const QString& folder)
{
    MainThreadCheck::warnIfMain("listing the skins folder");
    QDir dir(folder);
    // Folders and hidden files make no rows, but they are listed so that the state compared by
    // scanFolder() covers them.
    dir.setFilter(QDir::Readable | QDir::NoDotAndDotDot | QDir::Files | QDir::Dirs | QDir::Hidden);
    dir.setSorting(QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    return dir.entryInfoList();
}

QHash<QString, SkinList::EntryState> SkinList::stateOf(const QFileInfoList& entries)
{
    QHash<QString, EntryState> state;
    state.reserve(entries.size());
    for (const QFileInfo& entry : entries)
        state.insert(entry.fileName(), entryState(entry.absoluteFilePath()));
    return state;
}

SkinList::EntryState SkinList::entryState(const QString& path)
{
    MainThreadCheck::warnIfMain("looking at a skin library file");
    // Straight from the system: a QFileInfo time costs a time zone conversion per file.
    const auto facts = Platform::fileFacts(path);
    if (!facts)
        return {};
    return {facts->size, facts->modified.seconds, facts->modified.nanoseconds};
}

void SkinList::rebuildIfChanged()
{
    // The library's own index write, and folder reports that changed nothing, need no rebuild.
    scan(true);
}

void SkinList::startWatching()
{
    if (m_watches)
        return;
    // The next read of the folder adds its watch on the pool.
    m_watches = std::make_unique<WatcherHold<Platform::FolderWatches>>();
    connect(m_watches->get(), &Platform::FolderWatches::folderChanged, this, &SkinList::watchedFolderChanged);
    update();
}

void SkinList::stopWatching()
{
    save();
    m_watches.reset();
}

void SkinList::directoryChanged(const QString& path)
{
    const QDir newFolder(path);
    if (newFolder.absolutePath() != m_folder.absolutePath()) {
        // stopWatching() saves the rows, so it must run before m_folder changes, or the old
        // folder's rows would go into the new one's index.
        stopWatching();
        m_folder.setPath(path);
        // Until the first read is shown, this keeps save() from writing the old rows into the new
        // folder and scan() from comparing with the old folder's state.
        m_loaded = false;
        startWatching();
        // Unless starting to watch read it already.
        if (!m_scanning)
            update();
        return;
    }
    update();
}

// The records of a write still under way win over the file, which is older or not there yet. An
// index that cannot be read gives no rows, and scanFolder() then builds them from the image files.
QList<SkinModel> SkinList::readIndex(const QDir& folder,
                                     const std::optional<QJsonArray>& indexInFlight,
                                     const SkinModel::Textures& decoded)
{
    QList<SkinModel> skins;
    const QString indexPath = folder.absoluteFilePath(skinsIndexName);
    if (!indexInFlight && !QFileInfo::exists(indexPath))
        return skins;
    try {
        const QJsonArray records =
            indexInFlight ? *indexInFlight
                          : Json::requireDocument(indexPath, "SkinList JSON file").object().value("skins").toArray();
        for (const QJsonValue& record : records) {
            SkinModel skin(folder, record.toObject(), decoded);
            if (skin.isValid())
                skins.append(skin);
        }
    } catch (const Exception& e) {
        qCritical() << "Couldn't load skins json:" << e.cause();
    }
    return skins;
}

// Makes sure the account's active skin has a row, found by its texture address. Answers true only
// when a new file was written, since the index must then be saved: the image does not hold the
// address, and without it a later read would store the skin again.
bool SkinList::addAccountSkin(const QDir& folder, const AccountSkin& account, QList<SkinModel>& skins)
{
    if (account.url.isEmpty() || account.data.isEmpty())
        return false;
    const SkinModel::Model model = modelOfVariant(account.variant);
    for (SkinModel& skin : skins) {
        if (skin.getURL() == account.url) {
            skin.setCapeId(account.cape);
            skin.setModel(model);
            return false;
        }
    }
    // The names come from the services: they become plain names, and an existing file is never replaced.
    QString fileName = safeSkinFileName(account.profileName);
    // For the profile Steve, Steve.png is tried first. If it is taken, the last segment of the
    // texture address gives the name, which getUniqueFile() numbers if that is taken too.
    if (QFileInfo::exists(folder.absoluteFilePath(fileName)))
        fileName = safeSkinFileName(QUrl(account.url).fileName(QUrl::FullyDecoded));
    const QString path = getUniqueFile(folder.absolutePath(), fileName);
    const QImage image = QImage::fromData(account.data, "PNG");
    if (path.isEmpty() || image.isNull() || !image.save(path, "PNG"))
        return false;
    SkinModel skin(path);
    skin.setModel(model);
    skin.setCapeId(account.cape);
    skin.setURL(account.url);
    skins.append(skin);
    return true;
}

// Runs on the pool and works on the copies scan() made, not on the list's members, because the
// list may change or be gone before the read ends.
SkinList::Scan SkinList::scanFolder(const QString& folder,
                                    const std::optional<QJsonArray>& indexInFlight,
                                    const AccountSkin& account,
                                    const std::optional<QHash<QString, EntryState>>& known,
                                    const QHash<QString, Shown>& shown,
                                    const std::shared_ptr<Platform::FolderWatches::Set>& watches)
{
    Scan scan;
    // A folder removed behind the list's back is made again here, off the window's thread, and watched again:
    // the kernel dropped the watch of the folder that went.
    FS::ensureFolderPathExists(folder);
    if (watches)
        Platform::FolderWatches::add(*watches, {folder});
    // One listing serves the scan and the state: whatever changes after it brings the next rebuild.
    const QFileInfoList entries = listFolder(folder);
    scan.state = stateOf(entries);
    if (known && scan.state == *known) {
        scan.changed = false;
        return scan;
    }
    // Only files that changed since they were decoded are decoded again.
    SkinModel::Textures decoded;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        const auto now = scan.state.constFind(QFileInfo(it.key()).fileName());
        if (now != scan.state.cend() && *now == it->state)
            decoded.insert(it.key(), it->texture);
    }
    const QDir dir(folder);
    scan.skins = readIndex(dir, indexInFlight, decoded);
    scan.saveDue = addAccountSkin(dir, account, scan.skins);

    // Files the index does not name become rows by their base name: with a row Steve, Steve.png is
    // passed over and Alex.png is added. Each addition makes a save due, so the index learns of
    // it. The test for png is exact, so Alex.PNG gets no row.
    QSet<QString> names;
    for (const SkinModel& skin : std::as_const(scan.skins))
        names.insert(skin.name());
    for (const QFileInfo& entry : entries) {
        // The name decides before the file is decoded: a skin of the index is never read twice.
        if (entry.isHidden() || !entry.isFile() || entry.suffix() != "png" || names.contains(entry.completeBaseName()))
            continue;
        SkinModel skin(entry.absoluteFilePath(), decoded);
        if (!skin.isValid())
            continue;
        names.insert(skin.name());
        scan.skins.append(skin);
        scan.saveDue = true;
    }
    std::sort(scan.skins.begin(), scan.skins.end(), [](const SkinModel& a, const SkinModel& b) {
        return QString::localeAwareCompare(a.getPath(), b.getPath()) < 0;
    });
    return scan;
}

void SkinList::update()
{
    scan(false);
}

void SkinList::scan(bool onlyIfChanged)
{
    m_rebuildTimer.stop();
    // Asks that come while a read runs are answered by one more read after it.
    if (m_scanning) {
        // A forced ask outlasts weaker ones: a folder report and then update() during one read
        // leave m_rescanForced true, so the read that follows is a full one.
        m_rescanAsked = true;
        m_rescanForced = m_rescanForced || !onlyIfChanged;
        return;
    }
    m_scanning = true;
    // Everything is copied here because rows, profile and folder may change on this thread while
    // the pool reads.
    const QString folder = m_folder.absolutePath();
    const MinecraftProfile& profile = m_account->accountData()->profile;
    AccountSkin account{profile.skin.url, profile.skin.data, profile.skin.variant, profile.currentCape,
                        m_account->profileName()};
    std::optional<QJsonArray> inFlight;
    if (m_indexInFlight && m_indexInFlightPath == m_folder.absoluteFilePath(skinsIndexName))
        inFlight = m_indexInFlight;
    std::optional<QHash<QString, EntryState>> known;
    if (onlyIfChanged && m_loaded)
        known = m_knownState;
    QHash<QString, Shown> shown;
    if (m_loaded) {
        for (const SkinModel& skin : std::as_const(m_skins)) {
            // A row whose file the known state lacks is not offered for reuse, so its image is
            // decoded afresh.
            const auto state = m_knownState.constFind(QFileInfo(skin.getPath()).fileName());
            if (state != m_knownState.cend())
                shown.insert(skin.getPath(), {*state, skin.getTexture()});
        }
    }
    // Handed back through the application, which outlives the list: nobody waits for a read of a slow disk.
    runOnPool(
        Platform::workPool(), QCoreApplication::instance(),
        [folder, inFlight, account, known, shown, watches = m_watches ? (*m_watches)->set() : nullptr] {
            return scanFolder(folder, inFlight, account, known, shown, watches);
        },
        [self = QPointer<SkinList>(this), folder, generation = m_generation](Scan scan) {
            if (self)
                self->scanned(std::move(scan), folder, generation);
        });
}

void SkinList::scanned(Scan scan, const QString& folder, quint64 generation)
{
    // Cleared first, or the scan() calls below would only note another ask.
    m_scanning = false;
    // A read of a folder the list left, or one begun before an edit of its own, is read again.
    if (folder != m_folder.absolutePath() || generation != m_generation) {
        // The repeated read is forced, so it answers the asks noted meanwhile as well.
        m_rescanAsked = false;
        m_rescanForced = false;
        this->scan(false);
        return;
    }
    if (scan.changed) {
        m_knownState = std::move(scan.state);
        showRows(std::move(scan.skins));
        // Set before save(), which does nothing while m_loaded is false.
        m_loaded = true;
        if (scan.saveDue)
            save();
        emit rebuilt();
    }
    if (std::exchange(m_rescanAsked, false))
        this->scan(!std::exchange(m_rescanForced, false));
}

// Rows are matched by path, and mergeRows() calls back for removals, insertions and replacements.
// The first two change m_skins between the matching begin and end calls, as Qt's views require. If
// the merge answers false, all rows are swapped in one reset.
void SkinList::showRows(QList<SkinModel> skins)
{
    QStringList before;
    for (const SkinModel& skin : std::as_const(m_skins))
        before.append(skin.getPath());
    QStringList after;
    for (const SkinModel& skin : std::as_const(skins))
        after.append(skin.getPath());
    // Rows change in place, so the view keeps the chosen skin and its scroll position.
    const bool merged = mergeRows(
        before, after,
        [this](int first, int last) {
            beginRemoveRows(QModelIndex(), first, last);
            m_skins.remove(first, last - first + 1);
            endRemoveRows();
        },
        [this, &skins](int row, int from, int to) {
            beginInsertRows(QModelIndex(), row, row + to - from);
            for (int i = from; i <= to; ++i)
                m_skins.insert(row + i - from, skins.at(i));
            endInsertRows();
        },
        [this, &skins](int row, int from) {
            m_skins[row] = skins.at(from);
            emit dataChanged(index(row), index(row));
        });
    if (merged)
        return;
    beginResetModel();
    m_skins.swap(skins);
    endResetModel();
}

void SkinList::save()
{
    // Before the first read m_skins does not hold this folder's skins, and writing it would wipe
    // the index.
    if (!m_loaded)
        return;
    // A read under way began before this edit.
    ++m_generation;
    QJsonArray records;
    for (const SkinModel& skin : std::as_const(m_skins))
        records.append(skin.toJSON());
    const QString path = m_folder.absoluteFilePath(skinsIndexName);
    // Until the write lands, reads of this folder take the index from here. The count covers
    // overlapping writes: after two saves the first answer lowers it from 2 to 1 and the records
    // stay, and the second lowers it to 0 and drops them.
    m_indexInFlight = records;
    m_indexInFlightPath = path;
    ++m_indexWritesInFlight;
    // Written and synced on the pool; the library's own write is no news to it once it landed.
    DurableWrites::write(path, QJsonDocument(QJsonObject{{"skins", records}}).toJson(), this,
                         [this, path](bool landed) {
                             if (--m_indexWritesInFlight == 0)
                                 m_indexInFlight.reset();
                             if (landed)
                                 learnIndexState(path);
                             else
                                 qCritical() << "Failed to write skin index file" << path;
                         });
}

// Puts the new index file's size and time into the known state, so that the folder report caused
// by the write finds nothing changed.
void SkinList::learnIndexState(const QString& path)
{
    // Looked at on the pool, in line with the list's own copies and removals, so the answers come in order.
    auto state = std::make_shared<EntryState>();
    m_diskChanges.run(
        this,
        [path, state] {
            *state = entryState(path);
            return true;
        },
        [this, path, state](bool) {
            // The list may have moved to another folder meanwhile.
            if (path == m_folder.absoluteFilePath(skinsIndexName))
                m_knownState.insert(skinsIndexName, *state);
        });
}

// Tries Steve.png, then Steve1.png up to Steve256.png, and answers an empty path when all are
// taken. A name is known to be free only at the moment of the look.
QString SkinList::getUniqueFile(const QString& folder, const QString& fileName)
{
    const QString path = FS::PathCombine(folder, fileName);
    // exists() follows links and is false for a dangling one, so links are checked on their own.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return path;
    const QFileInfo info(fileName);
    for (int n = 1; n <= 256; ++n) {
        const QString candidate =
            FS::PathCombine(folder, QString("%1%2.%3").arg(info.completeBaseName()).arg(n).arg(info.suffix()));
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
    return {};
}

// my skin.v2.PNG becomes my_skin_v2.png, and an empty name or a bare .png becomes skin.png. With
// the cut at 64 characters the result has at most 68, and it holds no separator that could lead
// out of the folder.
QString SkinList::safeSkinFileName(QString name)
{
    if (name.endsWith(".png", Qt::CaseInsensitive))
        name.chop(4);
    static const QRegularExpression unsafe("[^A-Za-z0-9_-]");
    name.replace(unsafe, "_");
    name.truncate(64);
    return (name.isEmpty() ? QString("skin") : name) + ".png";
}

// Answers an empty text on success and otherwise the message for the player. The cheap checks come
// first and the decoding after them.
QString SkinList::copySkinInto(const QString& folder, const QString& path)
{
    if (path.isEmpty())
        return tr("Path is empty.");
    const QFileInfo source(path);
    if (!source.exists())
        return tr("File doesn't exist.");
    if (!source.isFile())
        return tr("Not a file.");
    if (!source.isReadable())
        return tr("File is not readable.");
    // The exact suffix test matches the one in scanFolder(), which would give a copied Skin.PNG no
    // row.
    if (source.suffix() != "png" || !SkinModel(source.absoluteFilePath()).isValid())
        return tr("Skin images must be 64x64 or 64x32 pixel PNG files.");
    const QString target = getUniqueFile(folder, source.fileName());
    if (target.isEmpty())
        return tr("Unable to copy file");
    // Never over a file that took the name meanwhile; on disk before the skins list names it.
    FS::copy copy(source.absoluteFilePath(), target);
    copy.syncCopies();
    if (!copy())
        return tr("Unable to copy file");
    return {};
}

// done gets the text of copySkinInto(), empty on success. update() only asks for a read, so the
// new row need not be there yet when done runs.
void SkinList::installSkin(const QString& path, std::function<void(const QString& error)> done)
{
    auto error = std::make_shared<QString>();
    // Decoded to be checked, then copied: on the pool, behind the changes asked before.
    m_diskChanges.run(
        this,
        [folder = m_folder.absolutePath(), path, error] {
            *error = copySkinInto(folder, path);
            return error->isEmpty();
        },
        [this, error, done = std::move(done)](bool copied) {
            if (copied)
                update();
            if (done)
                done(*error);
        });
}

// One task copies all the files, so a drop of many asks for one read at the end. A refused file
// does not stop the others, and its message is not kept.
void SkinList::installSkins(const QStringList& paths)
{
    m_diskChanges.run(
        this,
        [folder = m_folder.absolutePath(), paths] {
            for (const QString& path : paths)
                copySkinInto(folder, path);
            return true;
        },
        [this](bool) { update(); });
}

int SkinList::getSkinIndex(const QString& name) const
{
    for (int row = 0; row < m_skins.size(); ++row)
        if (m_skins[row].name() == name)
            return row;
    return -1;
}

// The pointer leads into m_skins and holds only until the rows next change, which a finished read
// can also cause.
const SkinModel* SkinList::skin(const QString& name) const
{
    const int row = getSkinIndex(name);
    return row < 0 ? nullptr : &m_skins[row];
}

// Changes made through this pointer do not reach the index by themselves; updateSkin() saves them.
SkinModel* SkinList::skin(const QString& name)
{
    const int row = getSkinIndex(name);
    return row < 0 ? nullptr : &m_skins[row];
}

// True means the row is gone, not yet the file: trashing runs on the pool, with a plain removal if
// that fails.
bool SkinList::deleteSkin(const QString& name)
{
    const int row = getSkinIndex(name);
    if (row < 0)
        return false;
    const QString path = m_skins[row].getPath();
    beginRemoveRows({}, row, row);
    m_skins.removeAt(row);
    endRemoveRows();
    save();
    m_diskChanges.run(
        this, [path] { return FS::trash(path) || QFile::remove(path); },
        [this](bool) {
            // A read begun before the file went would bring the row back; a file that stayed comes back.
            ++m_generation;
            update();
        });
    return true;
}

// Found by texture address, which addAccountSkin() gives the account's row; -1 when no row has it.
int SkinList::getSelectedAccountSkin() const
{
    const QString url = m_account->accountData()->profile.skin.url;
    for (int row = 0; row < m_skins.size(); ++row)
        if (m_skins[row].getURL() == url)
            return row;
    return -1;
}

// Rows are matched by path. A known row takes over only cape, model and address; an unknown skin
// is added at the end and gets its sorted place with the next full read.
void SkinList::updateSkin(const SkinModel* skin)
{
    for (SkinModel& row : m_skins) {
        if (row.getPath() == skin->getPath()) {
            row.setCapeId(skin->getCapeId());
            row.setModel(skin->getModel());
            row.setURL(skin->getURL());
            save();
            return;
        }
    }
    beginInsertRows({}, m_skins.size(), m_skins.size());
    m_skins.append(*skin);
    endInsertRows();
    save();
}

int SkinList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_skins.size();
}

QVariant SkinList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_skins.size())
        return {};
    const SkinModel& skin = m_skins[index.row()];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::UserRole:
            return skin.name();
        case Qt::DecorationRole:
            return skin.getPreview().isNull() ? skin.getTexture() : skin.getPreview();
        default:
            return {};
    }
}

bool SkinList::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_skins.size())
        return false;
    SkinModel& skin = m_skins[index.row()];
    const QString newName = value.toString();
    if (newName == skin.name())
        return true;
    // skin() and deleteSkin() find rows by name, so two rows must not share one.
    if (getSkinIndex(newName) >= 0)
        return false;
    // Copied before setName() changes the row, so that the rename on the pool starts from the
    // file's old name.
    SkinModel moved = skin;
    if (!skin.setName(newName))
        return false;
    save();
    m_diskChanges.run(
        this, [moved, newName]() mutable { return moved.rename(newName); },
        [this](bool renamed) {
            if (renamed)
                return;
            // A file already had that name: the disk says again what the row is.
            ++m_generation;
            update();
        });
    return true;
}

QStringList SkinList::mimeTypes() const
{
    return {"text/uri-list"};
}

bool SkinList::dropMimeData(const QMimeData* data, Qt::DropAction action, int, int, const QModelIndex&)
{
    if (action == Qt::IgnoreAction)
        return true;
    if (!data || !(action & supportedDropActions()) || !data->hasUrls())
        return false;
    // Addresses that are not local files are left out. The answer comes as soon as the copies are
    // asked for, not when they are done.
    QStringList paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    installSkins(paths);
    return true;
}

// Only a copy is offered because after a move the dragging program may delete its original.
Qt::DropActions SkinList::supportedDropActions() const
{
    return Qt::CopyAction;
}

Qt::ItemFlags SkinList::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags base = QAbstractListModel::flags(index);
    // The empty space around the rows has no valid index and must take drops too.
    if (!index.isValid())
        return base | Qt::ItemIsDropEnabled;
    return base | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
}
