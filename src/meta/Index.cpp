/*
 * Presents packages as a flat one-column model and hands out their lists and versions. m_lists
 * gives the row order and m_listsByUid finds the same shared lists by uid, so a new list must
 * enter both. A package file read by reader() ends in merge(), which keeps the lists already
 * handed out and adds rows for unknown uids. loadVersion() and loadVersionFromCopies() only build
 * tasks; the caller starts them.
 */
#include "Index.h"

#include "meta/JsonFormat.h"
#include "meta/VerifiedCopiesLoad.h"
#include "tasks/SequentialTask.h"

namespace Meta {
Index::Index(Context& context, QObject* parent) : QAbstractListModel(parent), BaseEntity(context) {}

Index::Index(Context& context, const QList<VersionList::Ptr>& lists, QObject* parent)
    : QAbstractListModel(parent), BaseEntity(context), m_lists(lists)
{
    for (int row = 0; row < m_lists.size(); ++row) {
        m_listsByUid.insert(m_lists.at(row)->uid(), m_lists.at(row));
        connectVersionList(row, m_lists.at(row));
    }
}

Index::~Index() = default;

int Index::rowCount(const QModelIndex& parent) const
{
    // A valid parent is itself a row and rows have no children; any other answer would make a tree
    // view find the same rows again below each row.
    return parent.isValid() ? 0 : m_lists.size();
}

int Index::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant Index::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() < 0 || index.row() >= m_lists.size())
        return {};
    const VersionList::Ptr& list = m_lists.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return index.column() == 0 ? QVariant(list->humanReadable()) : QVariant();
        case PackageUidRole:
            return list->uid();
        case PackageNameRole:
            return list->name();
        case VersionListRole:
            return QVariant::fromValue(list);
        default:
            return {};
    }
}

QVariant Index::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return tr("Name");
    return {};
}

BaseEntity::Reader Index::reader() const
{
    // The outer function captures nothing of this index, so it can read JSON on another thread.
    // The applier it returns carries the finished records and must run on the index's thread, with
    // an entity that is an Index.
    return [](const QJsonObject& json) -> Applier {
        return [packages = readIndex(json)](BaseEntity& entity) { applyIndex(packages, &static_cast<Index&>(entity)); };
    };
}

bool Index::hasUid(const QString& uid) const
{
    return m_listsByUid.contains(uid);
}

VersionList::Ptr Index::get(const QString& uid)
{
    if (VersionList::Ptr known = m_listsByUid.value(uid))
        return known;
    auto list = std::make_shared<VersionList>(uid, context());
    const int row = m_lists.size();
    // Views must learn of the new row like any other.
    beginInsertRows(QModelIndex(), row, row);
    connectVersionList(row, list);
    m_listsByUid.insert(uid, list);
    m_lists.append(list);
    endInsertRows();
    return list;
}

Version::Ptr Index::get(const QString& uid, const QString& version)
{
    return get(uid)->getVersion(version);
}

Task::Ptr Index::loadVersion(const QString& uid, const QString& version, Net::Mode mode, bool force)
{
    if (mode == Net::Mode::Offline)
        return get(uid)->getVersion(version)->loadTask(Net::Mode::Offline, false);

    VersionList::Ptr list = get(uid);
    auto task = makeShared<SequentialTask>(
        tr("Load meta for %1:%2", "This is for the task name that loads the meta index.").arg(uid, version));
    // The order matters: the records of one step can carry the sha256 of the file the next step
    // loads. An index already fetched in this run is skipped unless forced, which leaves two steps
    // instead of three.
    if (force || status() != LoadStatus::Remote)
        task->addTask(loadTask(mode, false));
    task->addTask(list->loadTask(mode, false));
    task->addTask(list->getVersion(version)->loadTask(mode, false));
    return task;
}

Task::Ptr Index::loadVersionFromCopies(const QString& uid, const QString& version)
{
    return makeShared<VerifiedCopiesLoad>(this, uid, version);
}

void Index::merge(const std::shared_ptr<Index>& other)
{
    const QList<VersionList::Ptr> incoming = other->m_lists;
    if (m_lists.isEmpty()) {
        beginResetModel();
        // An empty index adopts the incoming list objects themselves. They are connected anew
        // because the connections to the temporary index from applyIndex end with that index.
        m_lists = incoming;
        for (int row = 0; row < m_lists.size(); ++row) {
            m_listsByUid.insert(m_lists.at(row)->uid(), m_lists.at(row));
            connectVersionList(row, m_lists.at(row));
        }
        endResetModel();
        return;
    }
    for (const VersionList::Ptr& list : incoming) {
        if (VersionList::Ptr known = m_listsByUid.value(list->uid())) {
            // The known object stays and takes over the news, so pointers from get() remain
            // current. Packages absent from the incoming index keep their rows.
            known->mergeFromIndex(list);
            continue;
        }
        const int row = m_lists.size();
        beginInsertRows(QModelIndex(), row, row);
        connectVersionList(row, list);
        m_lists.append(list);
        m_listsByUid.insert(list->uid(), list);
        endInsertRows();
    }
}

void Index::connectVersionList(int row, const VersionList::Ptr& list)
{
    // The row number is captured by value. That holds because rows are only appended, never moved
    // or removed; code that reorders m_lists would have to reconnect.
    connect(list.get(), &VersionList::nameChanged, this,
            [this, row] { emit dataChanged(index(row), index(row), {Qt::DisplayRole}); });
}
}  // namespace Meta
