/*
 * Restyles the standard editor only when it is a line edit; any other editor, or a null one, is
 * returned as it came.
 */
#include "CenteredEditingDelegate.h"

#include <QLineEdit>

QWidget* CenteredEditingDelegate::createEditor(QWidget* parent,
                                               const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* lineEdit = qobject_cast<QLineEdit*>(editor)) {
        lineEdit->setAlignment(Qt::AlignHCenter);
        lineEdit->setFrame(true);
        lineEdit->setMaximumWidth(192);
    }
    return editor;
}
