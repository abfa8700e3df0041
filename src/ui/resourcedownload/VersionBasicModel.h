#pragma once

#include <QIdentityProxyModel>

// The game versions of a version list as plain rows: both the shown text and the item data are the version id.
class VersionBasicModel final : public QIdentityProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VersionBasicModel)
public:
    explicit VersionBasicModel(QObject* parent = nullptr) : QIdentityProxyModel(parent) {}

    QVariant data(const QModelIndex& index, int role) const override;
};
