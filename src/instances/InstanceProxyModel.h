#pragma once

#include <QCollator>
#include <QHash>
#include <QSortFilterProxyModel>

class BaseInstance;
class IconList;
class SettingsObject;

// The order in which the instance view shows the instance list: by group, then by name in natural order or
// by last launch; icon keys become icons on the way.
class InstanceProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstanceProxyModel)
public:
    // `globalSettings` holds "InstSortMode"; neither is owned.
    InstanceProxyModel(SettingsObject* globalSettings, const IconList* icons, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    void setSourceModel(QAbstractItemModel* model) override;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool subSortLessThan(const QModelIndex& left, const QModelIndex& right) const;

private:
    QCollatorSortKey nameKey(const BaseInstance* instance) const;
    qint64 lastLaunch(const BaseInstance* instance) const;
    void readSortMode();
    void forgetSortKeys();

    SettingsObject* m_globalSettings;
    const IconList* m_icons;
    QCollator m_naturalSort;
    bool m_sortByLastLaunch = false;
    // A sort compares each instance many times: what it compares is read once per instance and kept until the
    // next full sort or the next change in the list.
    mutable QHash<const BaseInstance*, QCollatorSortKey> m_nameKeys;
    mutable QHash<const BaseInstance*, qint64> m_lastLaunches;
};
