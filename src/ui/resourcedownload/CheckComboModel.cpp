/*
 * Keeps the check marks in a list of texts beside the source model, which never learns of them.
 * Reading a check state looks the row's text up in that list, and setData() edits the list and
 * signals the change.
 */
#include "CheckComboModel.h"

QVariant CheckComboModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DisplayRole)
        return QIdentityProxyModel::data(index, Qt::DisplayRole);
    if (role == Qt::CheckStateRole)
        return m_checked.contains(index.data(Qt::DisplayRole).toString()) ? int(Qt::Checked) : int(Qt::Unchecked);
    return {};
}

bool CheckComboModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Other roles are written through to the source.
    if (role != Qt::CheckStateRole)
        return QIdentityProxyModel::setData(index, value, role);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (value.toInt() == Qt::Checked) {
        // Keeps each text in the list once, so the single removeOne() below is enough to uncheck
        // it.
        if (!m_checked.contains(text))
            m_checked.append(text);
    } else {
        m_checked.removeOne(text);
    }
    emit dataChanged(index, index);
    emit checkStateChanged();
    return true;
}

Qt::ItemFlags CheckComboModel::flags(const QModelIndex& index) const
{
    return QIdentityProxyModel::flags(index) | Qt::ItemIsUserCheckable;
}
