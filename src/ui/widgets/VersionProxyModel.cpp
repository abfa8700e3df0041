/*
 * Builds a flat table in two stages: the version list feeds an inner VersionFilterModel, and this
 * proxy puts columns, texts and icons on top of its rows. Row n here is row n of the inner stage,
 * so rows map by number and the columns exist only in this class. setSourceModel() derives the
 * columns from the roles the list provides, and data() reads the matching role for each cell.
 * Changes in the inner stage arrive as signals and are announced again as this proxy's own.
 */
#include "VersionProxyModel.h"

#include <QDateTime>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QPolygonF>
#include <cmath>
#include <numbers>

#include "meta/VersionList.h"
#include "ui/widgets/VersionFilterModel.h"

namespace {
constexpr int g_packageTimeRole = Meta::VersionList::TimeRole;

// The type words players read for the ids the version files carry; other ids are shown as they are.
QString typeName(const QString& type)
{
    if (type == "release")
        return VersionProxyModel::tr("Release");
    if (type == "snapshot")
        return VersionProxyModel::tr("Snapshot");
    if (type == "old_beta")
        return VersionProxyModel::tr("Beta");
    if (type == "old_alpha")
        return VersionProxyModel::tr("Alpha");
    if (type == "experiment")
        return VersionProxyModel::tr("Experiment");
    return type;
}

// A star of our own for icon themes without one, so the recommended version keeps its mark.
QIcon recommendedMark()
{
    const QIcon themed = QIcon::fromTheme("star");
    if (!themed.isNull())
        return themed;
    QPixmap pixmap;
    if (!QPixmapCache::find("recommended-star", &pixmap)) {
        pixmap = QPixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPolygonF star;
        // Ten corners, 36 degrees apart, alternate between the outer radius 7.5 and the inner 3.2.
        // The first, i = 0, is at 90 degrees and lands on (8, 8.5 - 7.5) = (8, 1), the top tip.
        // The sine is subtracted because y grows downwards in a pixmap.
        for (int i = 0; i < 10; ++i) {
            const double radius = i % 2 ? 3.2 : 7.5;
            const double angle = std::numbers::pi / 2 + i * std::numbers::pi / 5;
            star << QPointF(8 + radius * std::cos(angle), 8.5 - radius * std::sin(angle));
        }
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x9a, 0x6b, 0x00), 1));
        painter.setBrush(QColor(0xf5, 0xc2, 0x11));
        painter.drawPolygon(star);
        // Painting has to end before the pixmap is shared with the cache, since a pixmap must not
        // be copied while a painter is active on it.
        painter.end();
        QPixmapCache::insert("recommended-star", pixmap);
    }
    return QIcon(pixmap);
}

// An empty icon of the same 16 by 16 size as the drawn star. Rows without a mark get it, so their
// names line up with those of marked rows.
QPixmap transparentPlaceholder()
{
    QPixmap pixmap;
    if (!QPixmapCache::find("placeholder", &pixmap)) {
        pixmap = QPixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPixmapCache::insert("placeholder", pixmap);
    }
    return pixmap;
}
}  // namespace

VersionProxyModel::VersionProxyModel(QObject* parent)
    : QAbstractProxyModel(parent), m_filterModel(new VersionFilterModel(this))
{
    connect(m_filterModel, &QAbstractItemModel::dataChanged, this, &VersionProxyModel::sourceDataChanged);
    connect(m_filterModel, &QAbstractItemModel::rowsAboutToBeInserted, this,
            &VersionProxyModel::sourceRowsAboutToBeInserted);
    connect(m_filterModel, &QAbstractItemModel::rowsInserted, this, &VersionProxyModel::sourceRowsInserted);
    connect(m_filterModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &VersionProxyModel::sourceRowsAboutToBeRemoved);
    connect(m_filterModel, &QAbstractItemModel::rowsRemoved, this, &VersionProxyModel::sourceRowsRemoved);
    connect(m_filterModel, &QAbstractItemModel::modelAboutToBeReset, this, &VersionProxyModel::sourceAboutToBeReset);
    connect(m_filterModel, &QAbstractItemModel::modelReset, this, &VersionProxyModel::sourceReset);
    connect(m_filterModel, &QAbstractItemModel::layoutAboutToBeChanged, this,
            &VersionProxyModel::sourceLayoutAboutToBeChanged);
    connect(m_filterModel, &QAbstractItemModel::layoutChanged, this, &VersionProxyModel::sourceLayoutChanged);
    // The base version is called on purpose: the override below takes a version list and hands it
    // to the inner stage. As a result sourceModel() returns the inner stage for the proxy's whole
    // life, not the list.
    QAbstractProxyModel::setSourceModel(m_filterModel);
}

VersionProxyModel::~VersionProxyModel() = default;

void VersionProxyModel::setSourceModel(QAbstractItemModel* model)
{
    auto* list = qobject_cast<BaseVersionList*>(model);
    beginResetModel();
    // The inner stage resets too when it gets its new list. The flag makes sourceAboutToBeReset()
    // and sourceReset() ignore that, so views see one reset, which covers both the new columns and
    // the new rows.
    m_settingSource = true;
    m_columns.clear();
    if (list) {
        m_roles = list->providesRoles();
        // The order of this table is the order of the columns, whatever order the list names its
        // roles in. A list providing TypeRole, VersionRole and the time role gets Name, Time,
        // Type.
        const QList<QPair<int, Column>> columnOfRole = {
            {BaseVersionList::VersionRole, Name},        {BaseVersionList::ArchitectureRole, Architecture},
            {BaseVersionList::PathRole, Path},           {BaseVersionList::JavaNameRole, JavaName},
            {BaseVersionList::JavaMajorRole, JavaMajor}, {g_packageTimeRole, Time},
            {BaseVersionList::BranchRole, Branch},       {BaseVersionList::TypeRole, Type}};
        for (const auto& [role, column] : columnOfRole)
            if (m_roles.contains(role))
                m_columns.append(column);
        // Raised only: a later list without these roles keeps the marks asking for them.
        if (m_roles.contains(BaseVersionList::RecommendedRole))
            m_hasRecommended = true;
        if (m_roles.contains(BaseVersionList::LatestRole))
            m_hasLatest = true;
    } else {
        m_roles.clear();
    }
    m_filterModel->setSourceModel(list);
    m_settingSource = false;
    endResetModel();
}

QModelIndex VersionProxyModel::index(int row, int column, const QModelIndex& parent) const
{
    // The table is flat, so no cell has children. Callers rely on the range check: index(0, 0) is
    // invalid when there are no rows or no columns.
    if (parent.isValid() || row < 0 || row >= m_filterModel->rowCount() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex VersionProxyModel::parent(const QModelIndex&) const
{
    return {};
}

int VersionProxyModel::rowCount(const QModelIndex& parent) const
{
    if (!m_filterModel->sourceModel() || parent.isValid())
        return 0;
    return m_filterModel->rowCount();
}

int VersionProxyModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns.size();
}

QModelIndex VersionProxyModel::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid())
        return {};
    // Each column maps to column 0, because cells differ by the role they read and not by a source
    // column. The way back through mapFromSource() therefore gives column 0 as well, and a caller
    // needing the column must keep it.
    return m_filterModel->index(proxyIndex.row(), 0);
}

QModelIndex VersionProxyModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    return index(sourceIndex.row(), 0);
}

QVariant VersionProxyModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return {};
    const Column column = m_columns.at(index.column());
    const QModelIndex source = mapToSource(index);
    switch (role) {
        case Qt::ToolTipRole:
            // Recommended wins over latest when a row is both, here and for the icon below. Name
            // cells with neither mark, and the cells of other columns, show the version id.
            if (column == Name && m_hasRecommended) {
                if (source.data(BaseVersionList::RecommendedRole).toBool())
                    return tr("Recommended");
                if (m_hasLatest && source.data(BaseVersionList::LatestRole).toBool())
                    return tr("Latest");
            }
            return source.data(BaseVersionList::VersionIdRole);
        case Qt::DisplayRole:
            switch (column) {
                case Name: {
                    const QString version = source.data(BaseVersionList::VersionRole).toString();
                    // The suffix is only in the display text. Code that looks for a version has to
                    // compare VersionRole, as getVersion() does.
                    if (version == m_currentVersion)
                        return tr("%1 (installed)").arg(version);
                    return version;
                }
                case Branch:
                    return source.data(BaseVersionList::BranchRole);
                case Type:
                    return typeName(source.data(BaseVersionList::TypeRole).toString());
                case Architecture:
                    return source.data(BaseVersionList::ArchitectureRole);
                case Path:
                    return source.data(BaseVersionList::PathRole);
                case Time:
                    return source.data(g_packageTimeRole).toDateTime().date();
                case JavaName:
                    return source.data(BaseVersionList::JavaNameRole);
                case JavaMajor:
                    return source.data(BaseVersionList::JavaMajorRole);
            }
            return {};
        case Qt::DecorationRole:
            // Without recommended marks no row gets an icon, so no empty space is reserved before
            // the names.
            if (column != Name || !m_hasRecommended)
                return {};
            if (source.data(BaseVersionList::RecommendedRole).toBool())
                return recommendedMark();
            if (m_hasLatest && source.data(BaseVersionList::LatestRole).toBool())
                return QIcon::fromTheme("bug");
            return transparentPlaceholder();
        default:
            // Only roles named by the list's providesRoles() pass through; others give an empty
            // value even if the row has data. getRecommended() reads its role this way, and so
            // does VersionSelectWidget::selectedVersion() with VersionPointerRole, so a list must
            // name that role for its selection to be seen.
            if (m_roles.contains(role))
                return source.data(role);
            return {};
    }
}

QVariant VersionProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const bool tip = role == Qt::ToolTipRole;
    switch (m_columns.at(section)) {
        case Name:
            return tip ? tr("The name of the version.") : tr("Version");
        case Branch:
            return tip ? tr("The version's branch") : tr("Branch");
        case Type:
            return tip ? tr("The version's type") : tr("Type");
        case Architecture:
            return tip ? tr("CPU Architecture") : tr("Architecture");
        case Path:
            return tip ? tr("Filesystem path to this version") : tr("Path");
        case Time:
            return tip ? tr("Release date of this version") : tr("Released");
        case JavaName:
            return tip ? tr("The alternative name of the Java version") : tr("Java Name");
        case JavaMajor:
            return tip ? tr("The Java major version") : tr("Major Version");
    }
    return {};
}

QModelIndex VersionProxyModel::getRecommended() const
{
    // Asked of the current list's roles and not of m_hasRecommended, which can still be set from
    // an earlier list. On an empty table both returns are invalid indexes, which callers have to
    // check.
    if (!m_roles.contains(BaseVersionList::RecommendedRole))
        return index(0, 0);
    int recommended = 0;
    for (int row = 0; row < rowCount(); ++row)
        if (data(index(row, 0), BaseVersionList::RecommendedRole).toBool())
            recommended = row;
    return index(recommended, 0);
}

// Searches the rows that passed the filters and the search text, so a version hidden by either is
// not found. It reads the inner stage directly, which skips the role check in data().
QModelIndex VersionProxyModel::getVersion(const QString& version) const
{
    int found = -1;
    for (int row = 0; row < rowCount(); ++row)
        if (m_filterModel->index(row, 0).data(BaseVersionList::VersionRole).toString() == version)
            found = row;
    return found < 0 ? QModelIndex() : index(found, 0);
}

void VersionProxyModel::setFilter(BaseVersionList::ModelRoles role, Filters::Filter filter)
{
    m_filters[role] = std::move(filter);
    m_filterModel->refilter();
}

void VersionProxyModel::clearFilters()
{
    // The search text goes together with the role filters, and one refilter covers both.
    m_filters.clear();
    m_search.clear();
    m_filterModel->refilter();
}

void VersionProxyModel::setSearch(const QString& search)
{
    m_search = search;
    m_filterModel->refilter();
}

void VersionProxyModel::sourceDataChanged(const QModelIndex& source_top_left, const QModelIndex& source_bottom_right)
{
    // Without columns the last column would be -1 and the emitted range would hold invalid
    // indexes.
    if (source_top_left.parent() != source_bottom_right.parent() || m_columns.isEmpty())
        return;
    // The range is widened to all columns, since one source row feeds every cell of its row here.
    emit dataChanged(index(source_top_left.row(), 0), index(source_bottom_right.row(), columnCount() - 1));
}

void VersionProxyModel::sourceAboutToBeReset()
{
    // setSourceModel() has already opened a reset when the flag is set. Both reset slots test the
    // same flag, so begin and end stay paired.
    if (!m_settingSource)
        beginResetModel();
}

void VersionProxyModel::sourceReset()
{
    if (!m_settingSource)
        endResetModel();
}

void VersionProxyModel::sourceRowsAboutToBeInserted(const QModelIndex&, int first, int last)
{
    // Row numbers pass through unchanged. This has to run before the inner stage changes, because
    // rowCount() forwards to it: views must hear of the change while the old count still holds,
    // and endInsertRows() follows once the new one does. Removal works the same way.
    beginInsertRows(QModelIndex(), first, last);
}

void VersionProxyModel::sourceRowsInserted(const QModelIndex&, int, int)
{
    endInsertRows();
}

void VersionProxyModel::sourceRowsAboutToBeRemoved(const QModelIndex&, int first, int last)
{
    beginRemoveRows(QModelIndex(), first, last);
}

void VersionProxyModel::sourceRowsRemoved(const QModelIndex&, int, int)
{
    endRemoveRows();
}

void VersionProxyModel::sourceLayoutAboutToBeChanged()
{
    // Emitted before the persistent indexes are collected, so that any index a listener stores in
    // response is collected too.
    emit layoutAboutToBeChanged();
    m_layoutProxyIndexes = persistentIndexList();
    m_layoutSourceIndexes.clear();
    // Pairs each proxy index with a persistent index into the inner stage, at the same position in
    // both lists. The inner stage keeps those up to date while it sorts, which is how the new rows
    // are found afterwards.
    for (const QModelIndex& proxy : std::as_const(m_layoutProxyIndexes))
        m_layoutSourceIndexes.append(QPersistentModelIndex(mapToSource(proxy)));
}

void VersionProxyModel::sourceLayoutChanged()
{
    QModelIndexList moved;
    for (int i = 0; i < m_layoutProxyIndexes.size(); ++i) {
        const QPersistentModelIndex& source = m_layoutSourceIndexes.at(i);
        // The row comes from the moved source index and the column from the old proxy index, as
        // the source side is column 0. If a cell at row 5, column 2 has its source moved to row 1,
        // it becomes row 1, column 2. A vanished row still adds an invalid index, because both
        // lists must have the same length.
        moved.append(source.isValid() ? index(source.row(), m_layoutProxyIndexes.at(i).column()) : QModelIndex());
    }
    changePersistentIndexList(m_layoutProxyIndexes, moved);
    // Cleared so that the inner stage need not keep tracking the saved indexes until the next
    // sort.
    m_layoutProxyIndexes.clear();
    m_layoutSourceIndexes.clear();
    emit layoutChanged();
}
