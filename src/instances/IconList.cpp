#include "IconList.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QImageReader>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>
#include <algorithm>

#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/PathUtils.h"
#include "instances/IconUtils.h"
#include "settings/Setting.h"
#include "util/MainThreadCheck.h"
#include "util/PngText.h"

namespace {
const QString iconListFallbackKey = QStringLiteral("grass");
// The text entry of a saved instance icon that says which icon it was made from.
const QString g_iconStampKey = QStringLiteral("QuillmereIcon");

// JPEG files are read at once; other images are read when first drawn, once their header shows that they
// can be read at all.
QIcon loadIconFromFile(const QString& path)
{
    QIcon icon;
    if (path.endsWith(".jpg") || path.endsWith(".jpeg"))
        icon.addPixmap(QPixmap(path), QIcon::Normal, QIcon::Off);
    else if (QImageReader(path).canRead())
        icon.addFile(path, QSize(), QIcon::Normal, QIcon::Off);
    return icon;
}

bool iconKeyOrderLess(const OvxIcon& a, const OvxIcon& b)
{
    const bool aNested = a.key.contains('\\');
    const bool bNested = b.key.contains('\\');
    if (aNested != bNested)
        return bNested;
    return QString::localeAwareCompare(a.key, b.key) < 0;
}
}  // namespace

QString formatName(const QDir& iconsDir, const QFileInfo& iconFile)
{
    if (iconFile.dir() == iconsDir)
        return iconFile.completeBaseName();
    const QString relativeFolder = iconsDir.relativeFilePath(iconFile.path());
    QString name = relativeFolder + '\\' + iconFile.completeBaseName();
    return name.replace('\\', QStringLiteral(" » "));
}

IconList::IconList(const QStringList& builtinPaths, const QString& path, QObject* parent) : QAbstractListModel(parent)
{
    QSet<QString> builtinNames;
    for (const QString& builtinPath : builtinPaths) {
        const QFileInfoList files = QDir(builtinPath).entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo& file : files)
            builtinNames.insert(file.completeBaseName());
    }
    for (const QString& name : builtinNames)
        addThemeIcon(name);

    m_watcher.reset(new QFileSystemWatcher());
    connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this, [this] { rescan(); });
    connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, this, &IconList::fileChanged);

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
    const QString requested = QFileInfo(path).absoluteFilePath();
    if (requested != m_folder) {
        m_folder = requested;
        if (m_isWatching)
            stopWatching();
        startWatching();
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
    if (!FS::ensureFolderPathExists(m_folder))
        return;

    const QStringList foundList = getIconFilePaths();
    const QSet<QString> found(foundList.cbegin(), foundList.cend());
    QSet<QString> known;
    for (const OvxIcon& entry : std::as_const(m_icons)) {
        if (entry.has(FromFile))
            known.insert(entry.images[FromFile].filePath);
    }

    for (const QString& removed : known - found) {
        qDebug() << "Removing icon" << removed;
        const QString key = keyOfFile(removed);
        // Exact: a user file named "default" has an entry of its own, not the alias's.
        const int row = m_nameIndex.value(key, -1);
        if (row < 0)
            continue;
        m_icons[row].remove(FromFile);
        if (m_icons[row].type() == Unset) {
            beginRemoveRows(QModelIndex(), row, row);
            m_icons.removeAt(row);
            endRemoveRows();
            reindex();
        } else {
            emit dataChanged(index(row), index(row));
        }
        m_watcher->removePath(removed);
        emit iconUpdated(key);
    }

    const QDir folder(m_folder);
    for (const QString& added : found - known) {
        qDebug() << "Adding icon" << added;
        const QString key = keyOfFile(added);
        if (addIcon(key, formatName(folder, QFileInfo(added)), added, FromFile)) {
            m_watcher->addPath(added);
            emit iconUpdated(key);
        }
    }

    sortIconList();
}

void IconList::fileChanged(const QString& path)
{
    qDebug() << "Checking icon" << path;
    if (!QFileInfo::exists(path))
        return;
    const QString key = keyOfFile(path);
    const int row = m_nameIndex.value(key, -1);
    if (row < 0)
        return;
    const QIcon reloaded = loadIconFromFile(path);
    if (reloaded.availableSizes(QIcon::Normal, QIcon::Off).isEmpty())
        return;
    m_icons[row].images[FromFile].icon = reloaded;
    emit dataChanged(index(row), index(row));
    emit iconUpdated(key);
}

QString IconList::keyOfFile(const QString& path) const
{
    return QFileInfo(QDir(m_folder).relativeFilePath(path)).completeBaseName();
}

QStringList IconList::getIconFilePaths() const
{
    QStringList files;
    QStringList queue{m_folder};
    // A link back up the tree must not make the walk endless.
    QSet<QString> visited;
    while (!queue.isEmpty()) {
        const QDir folder(queue.takeFirst());
        if (const QString canonical = folder.canonicalPath(); !canonical.isEmpty()) {
            if (visited.contains(canonical))
                continue;
            visited.insert(canonical);
        }
        const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (entry.isDir())
                queue.append(entry.absoluteFilePath());
            else
                files.append(entry.absoluteFilePath());
        }
    }
    return files;
}

void IconList::startWatching()
{
    FS::ensureFolderPathExists(m_folder);
    QSet<QString> visited;
    m_isWatching = addPathRecursively(m_folder, visited);
    if (m_isWatching)
        qDebug() << "Started watching" << m_folder;
    else
        qDebug() << "Failed to start watching" << m_folder;
}

void IconList::stopWatching()
{
    if (const QStringList files = m_watcher->files(); !files.isEmpty())
        m_watcher->removePaths(files);
    if (const QStringList folders = m_watcher->directories(); !folders.isEmpty())
        m_watcher->removePaths(folders);
    m_isWatching = false;
}

bool IconList::addPathRecursively(const QString& path, QSet<QString>& visited)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return false;
    const QString canonical = info.canonicalFilePath();
    if (visited.contains(canonical))
        return false;
    visited.insert(canonical);
    bool watching = m_watcher->addPath(path);
    const QFileInfoList subfolders = QDir(path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& subfolder : subfolders)
        watching = addPathRecursively(subfolder.absoluteFilePath(), visited) || watching;
    return watching;
}

// Order

void IconList::sortIconList()
{
    qDebug() << "Sorting icon list...";
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    QStringList keysBefore;
    keysBefore.reserve(before.size());
    for (const QModelIndex& index : before)
        keysBefore.append(m_icons.at(index.row()).key);

    std::sort(m_icons.begin(), m_icons.end(), iconKeyOrderLess);
    rebuildKeyIndex();

    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(m_nameIndex.value(keysBefore.at(i)), before.at(i).column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
    reindex();
}

void IconList::rebuildKeyIndex()
{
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
    if (const auto it = m_nameIndex.constFind(key); it != m_nameIndex.cend()) {
        m_icons[*it].replace(BuiltIn, key);
        emit dataChanged(index(*it), index(*it));
        return true;
    }
    const int row = int(m_icons.size());
    beginInsertRows(QModelIndex(), row, row);
    OvxIcon entry(key, key);
    entry.replace(BuiltIn, key);
    m_icons.append(entry);
    m_nameIndex.insert(key, row);
    endInsertRows();
    return true;
}

bool IconList::addIcon(const QString& key, const QString& name, const QString& path, IconType type)
{
    return addLoadedIcon(key, name, loadIconFromFile(path), path, type);
}

void IconList::addInstalledIcon(const QString& key, const QString& path, const QImage& image)
{
    if (image.isNull())
        return;
    QIcon loaded;
    loaded.addPixmap(QPixmap::fromImage(image), QIcon::Normal, QIcon::Off);
    // Known now, the file is left alone when the watcher reports the folder's change. It lies directly in the
    // folder: its name is its base name.
    if (!addLoadedIcon(key, QFileInfo(path).completeBaseName(), loaded, path, FromFile))
        return;
    m_watcher->addPath(path);
    sortIconList();
    emit iconUpdated(key);
}

bool IconList::addLoadedIcon(const QString& key,
                             const QString& name,
                             const QIcon& loaded,
                             const QString& path,
                             IconType type)
{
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
    return m_nameIndex.value(key == "default" ? iconListFallbackKey : key, -1);
}

const OvxIcon* IconList::icon(const QString& key) const
{
    const int row = getIconIndex(key);
    return row < 0 ? nullptr : &m_icons.at(row);
}

QIcon IconList::getIcon(const QString& key) const
{
    if (const OvxIcon* entry = icon(key))
        return entry->icon();
    if (const OvxIcon* fallback = icon(iconListFallbackKey))
        return fallback->icon();
    return {};
}

QSet<QString> IconList::keys() const
{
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

bool IconList::installIcon(const QString& file, const QString& name)
{
    const QFileInfo source(file);
    if (!source.isReadable() || !source.isFile() || !IconUtils::isIconSuffix(source.suffix()))
        return false;
    const QString targetName = name.isEmpty() ? source.fileName() : name;
    const FS::ConfinedPath target(getDirectory(), targetName, FS::ConfinedPath::OneName);
    if (!target.isValid()) {
        qWarning() << "Refusing to install an icon as" << targetName << "-" << target.reason();
        return false;
    }
    return QFile::copy(file, target.path());
}

bool IconList::installIconImage(const QImage& image, const QString& name)
{
    const FS::ConfinedPath target(getDirectory(), name, FS::ConfinedPath::OneName);
    if (image.isNull() || !name.endsWith(".png") || !target.isValid())
        return false;
    if (iconFileExists(QFileInfo(name).completeBaseName()))
        return false;
    m_diskChanges.run(this, [image, path = target.path()] {
        // A file that came meanwhile is the player's: it stays.
        if (QFileInfo::exists(path))
            return false;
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
    return FS::deletePath(entry->getFilePath());
}

bool IconList::trashIcon(const QString& key)
{
    const OvxIcon* entry = icon(key);
    if (!entry || !entry->has(FromFile))
        return false;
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
        return file.open(QIODevice::ReadOnly) ? PngText::find(file.read(headOfSmallImage), g_iconStampKey.toLatin1())
                                              : QString();
    }
    QImageReader saved(path, format);
    return saved.canRead() ? saved.text(g_iconStampKey) : QString();
}
}  // namespace

IconDrawing IconList::drawIcon(const QString& key) const
{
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
    for (const OvxIcon& entry : m_icons) {
        if (entry.key == key && entry.has(FromFile))
            return QFileInfo(entry.getFilePath()).absolutePath();
    }
    return getDirectory();
}

// Model

int IconList::rowCount(const QModelIndex& parent) const
{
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
        case Qt::UserRole:
            return entry.key;
        default:
            return {};
    }
}

Qt::ItemFlags IconList::flags(const QModelIndex& index) const
{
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
    return true;
}
