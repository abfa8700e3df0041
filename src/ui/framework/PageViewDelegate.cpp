/*
 * Raises short rows to 32 pixels: 20 becomes 32, while 40 stays.
 */
#include "PageViewDelegate.h"

QSize PageViewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(qMax(size.height(), 32));
    return size;
}
