/*
 * Commits an in-place name edit: the typed text is whitespace-simplified, so a name of blanks
 * counts as empty, and the signal follows only an accepted write.
 */
#include "InstanceNameDelegate.h"

#include <QLineEdit>

void InstanceNameDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* lineEdit = qobject_cast<QLineEdit*>(editor);
    if (!lineEdit)
        return;
    const QString before = index.data(Qt::EditRole).toString();
    const QString after = lineEdit->text().simplified();
    if (after.isEmpty() || after == before)
        return;
    if (model->setData(index, after, Qt::EditRole))
        emit textChanged(before, after);
}
