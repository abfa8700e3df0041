#pragma once

#include <QStyledItemDelegate>

// The rename editor of the screenshot grid: centred text, framed, no wider than a grid cell.
class CenteredEditingDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CenteredEditingDelegate)
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    ~CenteredEditingDelegate() override = default;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
