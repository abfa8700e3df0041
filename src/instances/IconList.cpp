/*
 * Keeps the instance icons as a Qt list model that joins built-in icons with the picture files of
 * one chosen folder. Changes on disk enter through rescan(): the folder tree is read on the pool,
 * then applyScan() brings the rows, the recorded file facts and the name index into line with it.
 * The name index maps a key to its row, so it has to be rebuilt whenever rows move. An icon
 * installed from a file gets its row without waiting for a scan. Saving a copy of an icon is split
 * into drawIcon(), which needs the list, and writeIcon(), which does not.
 */
#include "IconList.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QPixmap>
#include <QResource>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "filesystem/BoundedRead.h"
#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/PathUtils.h"
#include "instances/IconUtils.h"
#include "settings/Setting.h"
#include "util/MainThreadCheck.h"
#include "util/PngText.h"

namespace {
// Used for the key "default" in getIconIndex() and for unknown keys in getIcon().
const QString iconListFallbackKey = QStringLiteral("grass");
// The text entry of a saved instance icon that says which icon it was made from.
const QString g_iconStampKey = QStringLiteral("QuillmereIcon");

// A null image gives a null icon, which addLoadedIcon() turns away. The pixmap is made here and
// not in the scan because QPixmap belongs to the window's thread.
QIcon iconOf(const QImage& image)
{
    QIcon icon;
    if (!image.isNull())
        icon.addPixmap(QPixmap::fromImage(image), QIcon::Normal, QIcon::Off);
    return icon;
}

bool iconKeyOrderLess(const OvxIcon& a, const OvxIcon& b)
{
    const bool aNested = a.key.contains('\\');
    const bool bNested = b.key.contains('\\');
    // Keys without a backslash come first: for a = "zoo" and b = "a\b", bNested is true, so "zoo"
    // sorts ahead. Within each group the locale decides.
    if (aNested != bNested)
        return bNested;
    return QString::localeAwareCompare(a.key, b.key) < 0;
}
}  // namespace

QString formatName(const QDir& iconsDir, const QFileInfo& iconFile)
{
    if (iconFile.dir() == iconsDir)
        return iconFile.completeBaseName();
    // A file "packs/gear.png" below the icons folder becomes "packs\gear" and is shown as "packs »
    // gear".
    const QString relativeFolder = iconsDir.relativeFilePath(iconFile.path());
    QString name = relativeFolder + '\\' + iconFile.completeBaseName();
    return name.replace('\\', QStringLiteral(" » "));
}

namespace {
// The files of a folder of the built-in resources; any other folder is listed as usual.
class ResourceFolder : public QResource
{
public:
    explicit ResourceFolder(const QString& path) : QResource(path), m_prefix(path.endsWith('/') ? path : path + '/') {}

    // QResource keeps isDir() and children() protected, so listing a folder takes a subclass.
    QStringList fileNames() const
    {
        QStringList names;
        if (!isValid() || !isDir())
            return names;
        // children() gives bare names of files and folders alike; each is looked up again under
        // the prefix to leave the folders out.
        for (const QString& child : children())
            if (!ResourceFolder(m_prefix + child).isDir())
                names.append(child);
        return names;
    }

private:
    const QString m_prefix;
};

QStringList builtInFileNames(const QString& folder)
{
    if (folder.startsWith(':'))
        return ResourceFolder(folder).fileNames();
    return QDir(folder).entryList(QDir::Files);
}
}  // namespace

IconList::IconList(const QStringList& builtinPaths, const QString& path, QObject* parent) : QAbstractListModel(parent)
{
    // The names straight from the resource tree: a listing through file information took about 2 ms of the
    // start before the first window. The list is sorted once below.
    QSet<QString> builtinNames;
    for (const QString& builtinPath : builtinPaths) {
        for (const QString& name : builtInFileNames(builtinPath)) {
            // Cut at the last dot, as completeBaseName() does for user files, so both kinds get
            // matching keys. "grass.png" in two size folders ends up as one name in the set.
            const qsizetype suffix = name.lastIndexOf('.');
            builtinNames.insert(suffix < 0 ? name : name.left(suffix));
        }
    }
    for (const QString& name : builtinNames)
        addThemeIcon(name);
    sortIconList();

    // rescan() dereferences m_watches, so the watches must exist before the first
    // directoryChanged(), which makes none itself while m_folder is empty.
    watchAnew();
    directoryChanged(path);
    emit iconUpdated({});
}

IconList::~IconList() = default;

QStringList IconList::builtInFolders()
{
    Q_INIT_RESOURCE(instanceicons);
    return {":/icons/orvidex/32x32/instances/", ":/icons/orvidex/50x50/instances/",
            ":/icons/orvidex/128x128/instances/", ":/icons/orvidex/scalable/instances/"};
}

// Folders

void IconList::directoryChanged(const QString& path)
{
    // Compared in absolute form, so the same folder given by a relative path does not count as a
    // new one.
    const QString requested = QFileInfo(path).absoluteFilePath();
    if (requested != m_folder) {
        // The folders of the first one have no watches yet.
        if (!m_folder.isEmpty())
            watchAnew();
        m_folder = requested;
    }
    rescan();
}

void IconList::SettingChanged(const Setting& setting, QVariant value)
{
    if (setting.id() != "IconsDir")
        return;
    directoryChanged(value.toString());
}

void IconList::rescan()
{
    // At most one scan runs at a time. However many requests come in during a scan, they set one
    // flag and are answered by one further scan after it.
    if (m_scanRunning) {
        m_scanAgain = true;
        return;
    }
    m_scanRunning = true;
    // Numbers the scan, so that applyScan() can tell whether an icon was installed before or after
    // it was asked for.
    const quint64 started = ++m_scansStarted;
    auto scan = std::make_shared<IconFolderScan>();
    auto newlyWatched = std::make_shared<bool>(false);
    // The work gets its own copies of the folder and the known facts, because the members may
    // change on the main thread meanwhile. Its results come back through the shared pointers.
    m_diskChanges.run(
        this,
        [scan, newlyWatched, folder = m_folder, known = m_fileFacts, watches = (*m_watches)->set()] {
            *scan = IconScan::scanFolder(folder, known);
            if (scan->found) {
                QStringList folders = scan->folders;
                // The chosen folder may be a link; a link found inside it is not followed.
                if (!folders.isEmpty() && folders.first() == folder)
                    folders.first() = QFileInfo(folder).canonicalFilePath();
                *newlyWatched = !Platform::FolderWatches::add(*watches, folders).isEmpty();
            }
            return scan->found;
        },
        [this, scan, newlyWatched, started](bool) {
            // Cleared before the rescan() below, which would otherwise just set m_scanAgain again
            // and return without a scan.
            m_scanRunning = false;
            // What came into a folder between its listing and its first watch is seen by one more look.
            if (*newlyWatched && scan->folder == m_folder)
                m_scanAgain = true;
            applyScan(*scan, started);
            if (m_scanAgain) {
                m_scanAgain = false;
                rescan();
            }
        });
}

// Compares the scanned files with the files the rows stand for: what is gone is taken out first,
// then the files that were read are added or refreshed. `started` is the number rescan() gave this
// scan.
void IconList::applyScan(const IconFolderScan& scan, quint64 started)
{
    // The folder was changed while it was read: the rows of the new one come with its own scan.
    if (scan.folder != m_folder || !scan.found)
        return;
    QSet<QString> found;
    for (const ScannedIconFile& file : scan.files)
        found.insert(file.path);
    QSet<QString> known;
    for (const OvxIcon& entry : std::as_const(m_icons)) {
        if (entry.has(FromFile))
            known.insert(entry.images[FromFile].filePath);
    }
    // Installed after this listing was asked for: a later scan sees the file, or that it went.
    for (auto it = m_installedDuringScan.begin(); it != m_installedDuringScan.end();) {
        // An icon installed while scan 7 ran is noted with 7. The result of scan 7 leaves its row
        // alone; scan 8 drops the note and judges the file like the others.
        if (it.value() >= started) {
            known.remove(it.key());
            ++it;
        } else {
            it = m_installedDuringScan.erase(it);
        }
    }
    // Facts of a file that went must go too. If it came back with the same size and time, the scan
    // would take it as known, not read it, and it would get no row.
    for (auto it = m_fileFacts.begin(); it != m_fileFacts.end();) {
        if (found.contains(it.key()))
            ++it;
        else
            it = m_fileFacts.erase(it);
    }

    QStringList changedKeys;
    for (const QString& removed : known - found) {
        const QString key = keyOfFile(removed);
        // Exact: a user file named "default" has an entry of its own, not the alias's.
        const int row = m_nameIndex.value(key, -1);
        if (row < 0)
            continue;
        // One entry can hold a built-in and a file image under the same key. When the file of a
        // user's "grass" goes, the row stays with the built-in picture; the row is removed when no
        // image is left.
        m_icons[row].remove(FromFile);
        if (m_icons[row].type() == Unset) {
            beginRemoveRows(QModelIndex(), row, row);
            m_icons.removeAt(row);
            endRemoveRows();
            // Rows below the removed one moved up by one, and the next turn of the loop looks up
            // its row in this index.
            rebuildKeyIndex();
        } else {
            emit dataChanged(index(row), index(row));
        }
        changedKeys.append(key);
    }

    const QDir folder(m_folder);
    for (const ScannedIconFile& file : scan.files) {
        // Its size and time are the known ones, so the row already shows it.
        if (!file.read)
            continue;
        // A file that gave no image may have been read while it was still being written: the next look reads it
        // again instead of taking it as known.
        if (file.image.isNull())
            m_fileFacts.remove(file.path);
        else
            m_fileFacts.insert(file.path, file.facts);
        // A file that no longer gives an image keeps the picture it gave before.
        const QString key = keyOfFile(file.path);
        if (addLoadedIcon(key, formatName(folder, QFileInfo(file.path)), iconOf(file.image), file.path, FromFile))
            changedKeys.append(key);
    }

    // sortIconList() sends iconUpdated for each row, so a scan that changed nothing stops here,
    // while a removal goes on although the order still holds.
    if (changedKeys.isEmpty())
        return;
    sortIconList();
}

void IconList::watchAnew()
{
    // The whole set is replaced instead of taking folders out of it. The new one watches nothing
    // until a scan adds the folders it found, and the connection has to be made again for the new
    // object.
    m_watches.reset();
    m_watches.emplace();
    // Files are not watched one by one: a write by rename shows as a change of the folder, and the scan
    // compares each file's size and time.
    connect(m_watches->get(), &Platform::FolderWatches::folderChanged, this, [this] { rescan(); });
}

QString IconList::keyOfFile(const QString& path) const
{
    // The key is the file name without its last suffix and without its folder: "packs/gear.v2.png"
    // gives "gear.v2".
    return QFileInfo(QDir(m_folder).relativeFilePath(path)).completeBaseName();
}

// Order

void IconList::sortIconList()
{
    qDebug() << "Sorting icon list...";
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    // Persistent indexes, such as a view's selection, must stay on the same icon. Rows change in
    // the sort, so the keys are noted first: a selected icon in row 9 that sorts to row 2 is
    // followed there.
    QStringList keysBefore;
    keysBefore.reserve(before.size());
    for (const QModelIndex& index : before)
        keysBefore.append(m_icons.at(index.row()).key);

    std::sort(m_icons.begin(), m_icons.end(), iconKeyOrderLess);
    // Needed before the loop below, which finds the new rows through the index.
    rebuildKeyIndex();

    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(m_nameIndex.value(keysBefore.at(i)), before.at(i).column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
    // Comes after layoutChanged(), so iconUpdated goes out when the views already have the new
    // order.
    reindex();
}

void IconList::rebuildKeyIndex()
{
    // Sends no signals, unlike reindex(), so it can run in the middle of a sort or between row
    // removals.
    m_nameIndex.clear();
    for (int row = 0; row < m_icons.size(); ++row)
        m_nameIndex.insert(m_icons.at(row).key, row);
}

void IconList::reindex()
{
    m_nameIndex.clear();
    for (int row = 0; row < m_icons.size(); ++row) {
        m_nameIndex.insert(m_icons.at(row).key, row);
        emit iconUpdated(m_icons.at(row).key);
    }
}

// Entries

bool IconList::addThemeIcon(const QString& key)
{
    // A key has one row at most: a known key gets its built-in image replaced instead of a second
    // entry.
    if (const auto it = m_nameIndex.constFind(key); it != m_nameIndex.cend()) {
        m_icons[*it].replace(BuiltIn, key);
        emit dataChanged(index(*it), index(*it));
        return true;
    }
    // The new row goes to the end, so the order holds again after the caller has run
    // sortIconList().
    const int row = int(m_icons.size());
    beginInsertRows(QModelIndex(), row, row);
    OvxIcon entry(key, key);
    entry.replace(BuiltIn, key);
    m_icons.append(entry);
    m_nameIndex.insert(key, row);
    endInsertRows();
    return true;
}

void IconList::addInstalledIcon(const QString& key, const QString& path, const QImage& image)
{
    if (image.isNull())
        return;
    // It lies directly in the folder: its name is its base name.
    if (!addLoadedIcon(key, QFileInfo(path).completeBaseName(), iconOf(image), path, FromFile))
        return;
    // The running scan may have listed the folder before the file was there; the note keeps
    // applyScan() from taking the row away. The file's facts are not recorded here, so a later
    // scan still reads it once.
    if (m_scanRunning)
        m_installedDuringScan.insert(path, m_scansStarted);
    sortIconList();
    emit iconUpdated(key);
}

bool IconList::addLoadedIcon(const QString& key,
                             const QString& name,
                             const QIcon& loaded,
                             const QString& path,
                             IconType type)
{
    // Refused before the lookup, so a picture that gave no image neither makes a row nor replaces
    // one. The callers take false as "nothing changed".
    if (loaded.isNull())
        return false;
    if (const auto it = m_nameIndex.constFind(key); it != m_nameIndex.cend()) {
        m_icons[*it].replace(type, loaded, path);
        emit dataChanged(index(*it), index(*it));
        return true;
    }
    const int row = int(m_icons.size());
    beginInsertRows(QModelIndex(), row, row);
    OvxIcon entry(key, name);
    entry.replace(type, loaded, path);
    m_icons.append(entry);
    m_nameIndex.insert(key, row);
    endInsertRows();
    return true;
}

int IconList::getIconIndex(const QString& key) const
{
    // Gives -1 for an unknown key. "default" is an alias for "grass" here, so an entry whose own
    // key is "default" is not reached this way.
    return m_nameIndex.value(key == "default" ? iconListFallbackKey : key, -1);
}

const OvxIcon* IconList::icon(const QString& key) const
{
    const int row = getIconIndex(key);
    // The pointer leads into m_icons and holds until the list next changes.
    return row < 0 ? nullptr : &m_icons.at(row);
}

QIcon IconList::getIcon(const QString& key) const
{
    if (const OvxIcon* entry = icon(key))
        return entry->icon();
    // An unknown key shows the grass icon; without a grass entry the result is a null icon.
    if (const OvxIcon* fallback = icon(iconListFallbackKey))
        return fallback->icon();
    return {};
}

QSet<QString> IconList::keys() const
{
    // The alias has no row of its own but is a valid key, so the set can be larger than the list.
    QSet<QString> keys{"default"};
    for (auto it = m_nameIndex.cbegin(); it != m_nameIndex.cend(); ++it)
        keys.insert(it.key());
    return keys;
}

bool IconList::iconFileExists(const QString& key) const
{
    const OvxIcon* entry = icon(key);
    return entry && entry->has(FromFile);
}

// Files

void IconList::installIcons(const QStringList& iconFiles)
{
    for (const QString& file : iconFiles)
        installIcon(file, {});
}

// Returns the key the icon is to have, or an empty string when refused. The copying goes on
// afterwards and may still fail, so a returned key does not prove that the icon exists.
QString IconList::installIcon(const QString& file, const QString& name)
{
    const QString targetName = name.isEmpty() ? QFileInfo(file).fileName() : name;
    if (!IconUtils::isIconSuffix(QFileInfo(file).suffix()))
        return {};
    const FS::ConfinedPath target(getDirectory(), targetName, FS::ConfinedPath::OneName);
    if (!target.isValid()) {
        qWarning() << "Refusing to install an icon as" << targetName << "-" << target.reason();
        return {};
    }
    const QString key = QFileInfo(targetName).completeBaseName();
    // A key that already has a file is refused. One with a built-in image alone passes, so a
    // user's "grass" can join the built-in one.
    if (iconFileExists(key))
        return {};
    auto copied = std::make_shared<QImage>();
    m_diskChanges.run(
        this,
        [copied, file, path = target.path()] {
            const QFileInfo source(file);
            // A file that came meanwhile is the player's: it stays.
            if (source.isSymLink() || !source.isFile() || QFileInfo(path).exists() || QFileInfo(path).isSymLink())
                return false;
            try {
                // The source is read once and the bytes that were decoded are the ones written, so
                // what lands in the folder gave an image.
                const QByteArray data = FS::readAtMost(file, IconScan::maxIconFileBytes);
                *copied = IconScan::decodeIcon(data);
                if (copied->isNull())
                    return false;
                FS::write(path, data);
                return true;
            } catch (const FS::FileSystemException& e) {
                qWarning() << "Could not install an icon:" << e.cause();
                return false;
            }
        },
        [this, copied, key, folder = m_folder, path = target.path()](bool done) {
            // The chosen folder may have been switched during the copy; the file then does not
            // belong to the list now shown.
            if (done && folder == m_folder)
                addInstalledIcon(key, path, *copied);
        });
    return key;
}

// True means that the write was handed over, not that it succeeded. No row is added here: the icon
// appears once a scan finds the file.
bool IconList::installIconImage(const QImage& image, const QString& name)
{
    const FS::ConfinedPath target(getDirectory(), name, FS::ConfinedPath::OneName);
    // The image is encoded as PNG whatever the name says, so the name has to end in ".png", in
    // lower case.
    if (image.isNull() || !name.endsWith(".png") || !target.isValid())
        return false;
    if (iconFileExists(QFileInfo(name).completeBaseName()))
        return false;
    m_diskChanges.run(this, [image, path = target.path()] {
        // A file that came meanwhile is the player's: it stays.
        if (QFileInfo::exists(path))
            return false;
        // Encoded in memory first, so a failed encoding leaves no file behind.
        QByteArray png;
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
            return false;
        try {
            FS::write(path, png);
            return true;
        } catch (const FS::FileSystemException& e) {
            qWarning() << "Could not install an icon:" << e.cause();
            return false;
        }
    });
    return true;
}

bool IconList::deleteIcon(const QString& key)
{
    const OvxIcon* entry = icon(key);
    if (!entry || !entry->has(FromFile))
        return false;
    // Runs at once on the calling thread. The row stays until a scan finds the file gone.
    return FS::deletePath(entry->getFilePath());
}

bool IconList::trashIcon(const QString& key)
{
    const OvxIcon* entry = icon(key);
    if (!entry || !entry->has(FromFile))
        return false;
    // Deleted outright when it cannot be moved to the trash. The path is copied into the work
    // because `entry` may no longer be valid when it runs.
    m_diskChanges.run(this, [path = entry->getFilePath()] { return FS::trash(path) || FS::deletePath(path); });
    return true;
}

namespace {
// The stamp of an icon saved earlier. A PNG's text is read from its first bytes: an image reader would load
// and ask every image format plugin first, which costs a launch more than the drawing it saves.
QString savedStamp(const QString& path, const char* format)
{
    if (qstricmp(format, "PNG") == 0) {
        QFile file(path);
        constexpr qint64 headOfSmallImage = 64 * 1024;
        // A file that cannot be opened gives an empty string, which equals no stamp, so
        // writeIcon() goes on to write it.
        return file.open(QIODevice::ReadOnly)
                   ? PngText::find(FS::readUpTo(file, headOfSmallImage), g_iconStampKey.toLatin1())
                   : QString();
    }
    QImageReader saved(path, format);
    return saved.canRead() ? saved.text(g_iconStampKey) : QString();
}
}  // namespace

IconDrawing IconList::drawIcon(const QString& key) const
{
    // Takes from the list what writeIcon() needs, which can then run on another thread. The
    // application version is part of the origin, so a copy saved by another version counts as
    // outdated.
    const OvxIcon* entry = icon(key);
    return {getIcon(key).pixmap(QSize(128, 128), QIcon::Normal, QIcon::Off).toImage(),
            key + ':' + QCoreApplication::applicationVersion(),
            entry && entry->has(FromFile) ? entry->getFilePath() : QString()};
}

bool IconList::writeIcon(const IconDrawing& drawing, const QString& path, const char* format)
{
    MainThreadCheck::warnIfMain("writing a copy of an icon");
    // The written image carries a digest of what it was drawn from, so a launch with an unchanged icon does not
    // encode and write it again. The digest is short enough to be stored uncompressed.
    const QFileInfo source(drawing.sourceFile);
    const bool fromFile = !drawing.sourceFile.isEmpty() && source.exists();
    // Without a source file this ends in ":0:0", so the stamp changes with the key or the version
    // alone. With one, a new time or size changes it too.
    const QString made =
        QString("%1:%2:%3")
            .arg(drawing.origin, QString::number(fromFile ? source.lastModified().toMSecsSinceEpoch() : 0),
                 QString::number(fromFile ? source.size() : 0));
    const QString stamp =
        QString::fromLatin1(QCryptographicHash::hash(made.toUtf8(), QCryptographicHash::Sha1).toHex().left(32));
    if (savedStamp(path, format) == stamp)
        return true;
    QImage image = drawing.image;
    image.setText(g_iconStampKey, stamp);
    // Encoding into memory first leaves the older copy at `path` untouched when it fails.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format))
        return false;
    try {
        FS::write(path, encoded);
        return true;
    } catch (const FS::FileSystemException& e) {
        qWarning() << "Could not write a copy of an icon:" << e.cause();
        return false;
    }
}

QString IconList::getDirectory() const
{
    return m_folder;
}

QString IconList::iconDirectory(const QString& key) const
{
    // Compares the keys themselves, so "default" is not turned into "grass" here. A key without a
    // file gets the chosen folder, and one from a sub-folder gets that sub-folder.
    for (const OvxIcon& entry : m_icons) {
        if (entry.key == key && entry.has(FromFile))
            return QFileInfo(entry.getFilePath()).absolutePath();
    }
    return getDirectory();
}

// Model

int IconList::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and the rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_icons.size());
}

QVariant IconList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_icons.size())
        return {};
    const OvxIcon& entry = m_icons.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return entry.name();
        case Qt::DecorationRole:
            return entry.icon();
        // The key is what the lookups take; the shown name can differ, as for a file in a
        // sub-folder.
        case Qt::UserRole:
            return entry.key;
        default:
            return {};
    }
}

Qt::ItemFlags IconList::flags(const QModelIndex& index) const
{
    // An invalid index gets the flag as well, so icons can be dropped on the empty part of a view.
    return QAbstractListModel::flags(index) | Qt::ItemIsDropEnabled;
}

QStringList IconList::mimeTypes() const
{
    return {"text/uri-list"};
}

Qt::DropActions IconList::supportedDropActions() const
{
    return Qt::CopyAction;
}

// The drop position is ignored, since the order follows from the keys.
bool IconList::dropMimeData(const QMimeData* data, Qt::DropAction action, int, int, const QModelIndex&)
{
    if (action == Qt::IgnoreAction)
        return true;
    if (!data || action != Qt::CopyAction || !data->hasUrls())
        return false;
    QStringList files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    installIcons(files);
    // True tells that the drop was taken, not that an icon was added: addresses that are no local
    // files were left out, and installIcon() may refuse a file.
    return true;
}
