#include "SkinList.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QtDebug>
#include <algorithm>

#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/JsonFile.h"
#include "filesystem/PathUtils.h"
#include "platform/FileFacts.h"
#include "tasks/DurableWrites.h"

namespace {
constexpr auto skinsIndexName = "index.json";
constexpr int burstMs = 50;

SkinModel::Model modelOfVariant(const QString& variant)
{
    return variant.toUpper() == "SLIM" ? SkinModel::SLIM : SkinModel::CLASSIC;
}
}  // namespace

SkinList::SkinList(QObject* parent, QString path, MinecraftAccount::Ptr account)
    : QAbstractListModel(parent), m_watcher(new QFileSystemWatcher(this)), m_account(std::move(account))
{
    m_folder.setFilter(QDir::Readable | QDir::NoDotAndDotDot | QDir::Files | QDir::Dirs);
    m_folder.setSorting(QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    m_rebuildTimer.setSingleShot(true);
    m_rebuildTimer.setInterval(burstMs);
    connect(&m_rebuildTimer, &QTimer::timeout, this, &SkinList::rebuildIfChanged);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &SkinList::watchedFolderChanged);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &SkinList::fileChanged);
    directoryChanged(path);
}

SkinList::~SkinList()
{
    save();
}

void SkinList::watchedFolderChanged()
{
    m_rebuildTimer.start();
}

QFileInfoList SkinList::listFolder() const
{
    QDir folder(m_folder);
    folder.setFilter(m_folder.filter() | QDir::Hidden);
    folder.refresh();
    return folder.entryInfoList();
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
    // Straight from the system: a QFileInfo time costs a time zone conversion per file.
    const auto facts = Platform::fileFacts(path);
    if (!facts)
        return {};
    return {facts->size, facts->modified.seconds, facts->modified.nanoseconds};
}

void SkinList::rebuildIfChanged()
{
    // The library's own index write, and folder reports that changed nothing, need no rebuild.
    if (stateOf(listFolder()) != m_knownState)
        update();
}

void SkinList::startWatching()
{
    if (m_watching)
        return;
    update();
    m_watching = m_watcher->addPath(m_folder.absolutePath());
    qDebug() << (m_watching ? "Started watching" : "Failed to start watching") << m_folder.absolutePath();
}

void SkinList::stopWatching()
{
    save();
    if (!m_watching)
        return;
    m_watching = !m_watcher->removePath(m_folder.absolutePath());
    qDebug() << (m_watching ? "Failed to stop watching" : "Stopped watching") << m_folder.absolutePath();
}

void SkinList::directoryChanged(const QString& path)
{
    const QDir newFolder(path);
    if (!newFolder.exists() && !FS::ensureFolderPathExists(path))
        return;
    if (newFolder.absolutePath() != m_folder.absolutePath()) {
        if (m_watching)
            stopWatching();
        m_folder.setPath(path);
        m_folder.refresh();
        startWatching();
    }
    update();
}

void SkinList::fileChanged(const QString& path)
{
    qDebug() << "Checking" << path;
    const QFileInfo file(path);
    if (!file.exists())
        return;
    for (int row = 0; row < m_skins.size(); ++row) {
        if (m_skins[row].getPath() == file.absoluteFilePath()) {
            m_skins[row].refresh();
            emit dataChanged(index(row), index(row));
            return;
        }
    }
}

QList<SkinModel> SkinList::readIndex() const
{
    QList<SkinModel> skins;
    const QString indexPath = m_folder.absoluteFilePath(skinsIndexName);
    const bool inFlight = m_indexInFlight && m_indexInFlightPath == indexPath;
    if (!inFlight && !QFileInfo::exists(indexPath))
        return skins;
    try {
        const QJsonArray records =
            inFlight ? *m_indexInFlight
                     : Json::requireDocument(indexPath, "SkinList JSON file").object().value("skins").toArray();
        for (const QJsonValue& record : records) {
            SkinModel skin(m_folder, record.toObject());
            if (skin.isValid())
                skins.append(skin);
        }
    } catch (const Exception& e) {
        qCritical() << "Couldn't load skins json:" << e.cause();
    }
    return skins;
}

bool SkinList::addAccountSkin(QList<SkinModel>& skins) const
{
    const MinecraftProfile& profile = m_account->accountData()->profile;
    if (profile.skin.url.isEmpty() || profile.skin.data.isEmpty())
        return false;
    const SkinModel::Model model = modelOfVariant(profile.skin.variant);
    for (SkinModel& skin : skins) {
        if (skin.getURL() == profile.skin.url) {
            skin.setCapeId(profile.currentCape);
            skin.setModel(model);
            return false;
        }
    }
    // The names come from the services: they become plain names, and an existing file is never replaced.
    QString fileName = safeSkinFileName(m_account->profileName());
    if (QFileInfo::exists(m_folder.absoluteFilePath(fileName)))
        fileName = safeSkinFileName(QUrl(profile.skin.url).fileName(QUrl::FullyDecoded));
    const QString path = getUniqueFile(m_folder.absolutePath(), fileName);
    const QImage image = QImage::fromData(profile.skin.data, "PNG");
    if (path.isEmpty() || image.isNull() || !image.save(path, "PNG"))
        return false;
    SkinModel skin(path);
    skin.setModel(model);
    skin.setCapeId(profile.currentCape);
    skin.setURL(profile.skin.url);
    skins.append(skin);
    return true;
}

bool SkinList::update()
{
    m_rebuildTimer.stop();
    // One listing serves the scan and the state: whatever changes after it brings the next rebuild.
    const QFileInfoList entries = listFolder();
    m_knownState = stateOf(entries);
    QList<SkinModel> skins = readIndex();
    bool saveDue = addAccountSkin(skins);

    QSet<QString> names;
    for (const SkinModel& skin : std::as_const(skins))
        names.insert(skin.name());
    for (const QFileInfo& entry : entries) {
        // The name decides before the file is decoded: a skin of the index is never read twice.
        if (entry.isHidden() || !entry.isFile() || entry.suffix() != "png" || names.contains(entry.completeBaseName()))
            continue;
        SkinModel skin(entry.absoluteFilePath());
        if (!skin.isValid())
            continue;
        names.insert(skin.name());
        skins.append(skin);
        saveDue = true;
    }
    std::sort(skins.begin(), skins.end(), [](const SkinModel& a, const SkinModel& b) {
        return QString::localeAwareCompare(a.getPath(), b.getPath()) < 0;
    });

    beginResetModel();
    m_skins.swap(skins);
    endResetModel();
    if (saveDue)
        save();
    return true;
}

void SkinList::save()
{
    QJsonArray records;
    for (const SkinModel& skin : std::as_const(m_skins))
        records.append(skin.toJSON());
    const QString path = m_folder.absoluteFilePath(skinsIndexName);
    m_indexInFlight = records;
    m_indexInFlightPath = path;
    ++m_indexWritesInFlight;
    // Written and synced on the pool; the library's own write is no news to it once it landed.
    DurableWrites::write(path, QJsonDocument(QJsonObject{{"skins", records}}).toJson(), this,
                         [this, path](bool landed) {
                             if (--m_indexWritesInFlight == 0)
                                 m_indexInFlight.reset();
                             if (landed)
                                 m_knownState.insert(skinsIndexName, entryState(path));
                             else
                                 qCritical() << "Failed to write skin index file" << path;
                         });
}

QString SkinList::getUniqueFile(const QString& folder, const QString& fileName)
{
    const QString path = FS::PathCombine(folder, fileName);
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

QString SkinList::safeSkinFileName(QString name)
{
    if (name.endsWith(".png", Qt::CaseInsensitive))
        name.chop(4);
    static const QRegularExpression unsafe("[^A-Za-z0-9_-]");
    name.replace(unsafe, "_");
    name.truncate(64);
    return (name.isEmpty() ? QString("skin") : name) + ".png";
}

QString SkinList::installSkin(const QString& path, const QString& name)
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
    if (source.suffix() != "png" || !SkinModel(source.absoluteFilePath()).isValid())
        return tr("Skin images must be 64x64 or 64x32 pixel PNG files.");
    // A given name stays a plain name in the folder.
    const QString fileName = name.isEmpty() ? source.fileName() : SkinList::safeSkinFileName(name);
    const QString target = getUniqueFile(m_folder.absolutePath(), fileName);
    if (target.isEmpty() || !QFile::copy(source.absoluteFilePath(), target))
        return tr("Unable to copy file");
    return {};
}

void SkinList::installSkins(const QStringList& paths)
{
    for (const QString& path : paths)
        installSkin(path);
}

int SkinList::getSkinIndex(const QString& name) const
{
    for (int row = 0; row < m_skins.size(); ++row)
        if (m_skins[row].name() == name)
            return row;
    return -1;
}

const SkinModel* SkinList::skin(const QString& name) const
{
    const int row = getSkinIndex(name);
    return row < 0 ? nullptr : &m_skins[row];
}

SkinModel* SkinList::skin(const QString& name)
{
    const int row = getSkinIndex(name);
    return row < 0 ? nullptr : &m_skins[row];
}

bool SkinList::deleteSkin(const QString& name, bool trash)
{
    const int row = getSkinIndex(name);
    if (row < 0)
        return false;
    const QString path = m_skins[row].getPath();
    if (!(trash ? FS::trash(path) : QFile::remove(path)))
        return false;
    beginRemoveRows({}, row, row);
    m_skins.removeAt(row);
    endRemoveRows();
    save();
    return true;
}

int SkinList::getSelectedAccountSkin() const
{
    const QString url = m_account->accountData()->profile.skin.url;
    for (int row = 0; row < m_skins.size(); ++row)
        if (m_skins[row].getURL() == url)
            return row;
    return -1;
}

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
    if (!skin.rename(newName))
        return false;
    save();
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
    QStringList paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    installSkins(paths);
    return true;
}

Qt::DropActions SkinList::supportedDropActions() const
{
    return Qt::CopyAction;
}

Qt::ItemFlags SkinList::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags base = QAbstractListModel::flags(index);
    if (!index.isValid())
        return base | Qt::ItemIsDropEnabled;
    return base | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
}
