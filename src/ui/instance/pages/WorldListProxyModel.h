#pragma once

#include <QSortFilterProxyModel>

// The world list as the worlds page shows it: sorted, with each world's icon in the name column.
class WorldListProxyModel final : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorldListProxyModel)
public:
    explicit WorldListProxyModel(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
