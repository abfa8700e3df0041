/*
 * Shows a source model's rows one place lower, behind a fixed first row. Changes in the source
 * arrive as signals and are passed on with their row numbers raised by one, while `m_sourceRows`
 * keeps the number of rows announced so far. A reset or a layout change is turned into removing
 * and adding the source rows, never into a reset of this model, which is what keeps row 0 in
 * place.
 */
#include "AllVersionProxyModel.h"

void AllVersionProxyModel::setSourceModel(QAbstractItemModel* source)
{
    // Without this, a replaced source would go on changing the row count, and setting the same
    // source twice would count its insertions twice.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    dropSourceRows();
    m_source = source;
    if (!source)
        return;
    // The old rows go before the reset and the new ones come after it, so views never see a count
    // that belongs to the other state.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &AllVersionProxyModel::dropSourceRows);
    connect(source, &QAbstractItemModel::modelReset, this, &AllVersionProxyModel::takeSourceRows);
    // A new layout may have moved any row, so all source rows are announced afresh.
    connect(source, &QAbstractItemModel::layoutChanged, this, [this] {
        dropSourceRows();
        takeSourceRows();
    });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
        // Only top-level rows are shown; children of a source row are ignored.
        if (parent.isValid())
            return;
        // Source rows 0 to 2 become rows 1 to 3 here, and the count grows by 2 - 0 + 1 = 3.
        beginInsertRows({}, first + 1, last + 1);
        m_sourceRows += last - first + 1;
        endInsertRows();
    });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& parent, int first, int last) {
        if (parent.isValid())
            return;
        beginRemoveRows({}, first + 1, last + 1);
        m_sourceRows -= last - first + 1;
        endRemoveRows();
    });
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                emit dataChanged(index(topLeft.row() + 1), index(bottomRight.row() + 1), roles);
            });
    takeSourceRows();
}

void AllVersionProxyModel::dropSourceRows()
{
    // With no rows the range would be 1 to 0, which beginRemoveRows does not accept.
    if (m_sourceRows == 0)
        return;
    beginRemoveRows({}, 1, m_sourceRows);
    m_sourceRows = 0;
    endRemoveRows();
}

// Expects `m_sourceRows` to be 0, since it sets the count instead of adding to it; call
// dropSourceRows() first.
void AllVersionProxyModel::takeSourceRows()
{
    const int rows = m_source ? m_source->rowCount() : 0;
    if (rows == 0)
        return;
    beginInsertRows({}, 1, rows);
    m_sourceRows = rows;
    endInsertRows();
}

int AllVersionProxyModel::rowCount(const QModelIndex& parent) const
{
    // The extra row is counted even without a source, so the model is never empty at the top
    // level.
    return parent.isValid() ? 0 : m_sourceRows + 1;
}

QVariant AllVersionProxyModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || !index.model())
        return {};
    if (index.row() == 0) {
        if (role == Qt::UserRole)
            return QString("all");
        if (role == Qt::DisplayRole)
            return tr("All Versions");
        return {};
    }
    // Row 1 here reads source row 0. The guarded pointer turns null when the source is destroyed,
    // and the data is then empty.
    return m_source ? m_source->index(index.row() - 1, index.column()).data(role) : QVariant();
}

Qt::ItemFlags AllVersionProxyModel::flags(const QModelIndex& index) const
{
    if (index.isValid() && index.row() == 0)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return QAbstractListModel::flags(index);
}
