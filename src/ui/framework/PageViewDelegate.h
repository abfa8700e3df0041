#pragma once

#include <QStyledItemDelegate>

// Gives the side list's rows a comfortable minimum height.
class PageViewDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageViewDelegate)
public:
    explicit PageViewDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
