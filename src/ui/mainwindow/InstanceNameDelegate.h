#pragma once

#include <QStyledItemDelegate>

// Edits an instance's name in place and reports each rename, so the window can move the folder along.
class InstanceNameDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstanceNameDelegate)
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    ~InstanceNameDelegate() override = default;

    // Blank or unchanged names are dropped; anything else renames the instance through the model.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

Q_SIGNALS:
    void textChanged(const QString& before, const QString& after) const;
};
