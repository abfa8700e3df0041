#pragma once

#include <QIdentityProxyModel>

// Shows a model without its check boxes: the account list marks its default account with one, which a
// chooser must not offer to change.
class HideCheckboxProxyModel final : public QIdentityProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HideCheckboxProxyModel)
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    ~HideCheckboxProxyModel() override = default;

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::CheckStateRole)
            return {};
        return QIdentityProxyModel::data(index, role);
    }
};
