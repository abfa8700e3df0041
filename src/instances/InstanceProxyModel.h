#pragma once

#include <QCollator>
#include <QSortFilterProxyModel>

class IconList;
class SettingsObject;

// The order in which the instance view shows the instance list: by group, then by name in natural order or
// by last launch; icon keys become icons on the way.
class InstanceProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstanceProxyModel)
public:
    // `globalSettings` holds "InstSortMode", read at every comparison; neither is owned.
    InstanceProxyModel(SettingsObject* globalSettings, const IconList* icons, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool subSortLessThan(const QModelIndex& left, const QModelIndex& right) const;

private:
    SettingsObject* m_globalSettings;
    const IconList* m_icons;
    QCollator m_naturalSort;
};
