#pragma once

#include <QAbstractListModel>
#include <QPointer>

// The rows of a version model behind one extra first row, "All Versions", whose item data is "all". The
// first row never moves or goes, also when the source resets, so a box showing it keeps its choice.
class AllVersionProxyModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AllVersionProxyModel)
public:
    explicit AllVersionProxyModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Not owned.
    void setSourceModel(QAbstractItemModel* source);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void dropSourceRows();
    void takeSourceRows();

    QPointer<QAbstractItemModel> m_source;
    // The source rows this model has announced.
    int m_sourceRows = 0;
};
