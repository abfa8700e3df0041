#include "InstanceProxyModel.h"

#include "instances/BaseInstance.h"
#include "instances/IconList.h"
#include "instances/InstanceList.h"
#include "settings/Setting.h"
#include "settings/SettingsObject.h"

InstanceProxyModel::InstanceProxyModel(SettingsObject* globalSettings, const IconList* icons, QObject* parent)
    : QSortFilterProxyModel(parent), m_globalSettings(globalSettings), m_icons(icons)
{
    m_naturalSort.setNumericMode(true);
    m_naturalSort.setCaseSensitivity(Qt::CaseInsensitive);
    // The C locale has no collation rules, so digits would not compare by value there.
    const QLocale system = QLocale::system();
    m_naturalSort.setLocale(system.language() == QLocale::C ? QLocale(QLocale::English) : system);

    // The mode is kept here rather than looked up by name in every comparison of a sort.
    readSortMode();
    // A full sort, or a sort after a change of the sort mode, reads every name afresh.
    connect(this, &QAbstractItemModel::layoutAboutToBeChanged, this, &InstanceProxyModel::forgetSortKeys);
    if (const SettingPtr mode = m_globalSettings ? m_globalSettings->getSetting("InstSortMode") : nullptr) {
        connect(mode.get(), &Setting::SettingChanged, this, &InstanceProxyModel::readSortMode);
        connect(mode.get(), &Setting::settingReset, this, &InstanceProxyModel::readSortMode);
    }
}

void InstanceProxyModel::readSortMode()
{
    m_sortByLastLaunch = m_globalSettings && m_globalSettings->get("InstSortMode").toString() == "LastLaunch";
}

void InstanceProxyModel::setSourceModel(QAbstractItemModel* model)
{
    if (QAbstractItemModel* previous = sourceModel())
        disconnect(previous, nullptr, this, nullptr);
    forgetSortKeys();
    // Connected before the base class's own handlers, so a changed name is never sorted by its old key.
    if (model) {
        connect(model, &QAbstractItemModel::dataChanged, this, &InstanceProxyModel::forgetSortKeys);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &InstanceProxyModel::forgetSortKeys);
        connect(model, &QAbstractItemModel::modelReset, this, &InstanceProxyModel::forgetSortKeys);
    }
    QSortFilterProxyModel::setSourceModel(model);
}

void InstanceProxyModel::forgetSortKeys()
{
    m_nameKeys.clear();
    m_lastLaunches.clear();
}

QVariant InstanceProxyModel::data(const QModelIndex& index, int role) const
{
    const QVariant value = QSortFilterProxyModel::data(index, role);
    if (role == Qt::DecorationRole && m_icons)
        return m_icons->getIcon(value.toString());
    return value;
}

bool InstanceProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QString leftGroup = left.data(InstanceList::GroupNameRole).toString();
    const QString rightGroup = right.data(InstanceList::GroupNameRole).toString();
    if (leftGroup == rightGroup)
        return subSortLessThan(left, right);
    const int order = QString::localeAwareCompare(leftGroup, rightGroup);
    if (order == 0)
        return subSortLessThan(left, right);
    return order < 0;
}

bool InstanceProxyModel::subSortLessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const auto* leftInstance = static_cast<BaseInstance*>(left.data(InstanceList::InstanceObjectRole).value<void*>());
    const auto* rightInstance = static_cast<BaseInstance*>(right.data(InstanceList::InstanceObjectRole).value<void*>());
    if (!leftInstance || !rightInstance)
        return false;
    if (m_sortByLastLaunch)
        return lastLaunch(leftInstance) > lastLaunch(rightInstance);
    // By value: making the second key may grow the table under a reference to the first.
    const QCollatorSortKey leftKey = nameKey(leftInstance);
    return leftKey.compare(nameKey(rightInstance)) < 0;
}

QCollatorSortKey InstanceProxyModel::nameKey(const BaseInstance* instance) const
{
    auto found = m_nameKeys.constFind(instance);
    if (found == m_nameKeys.cend())
        found = m_nameKeys.insert(instance, m_naturalSort.sortKey(instance->name()));
    return *found;
}

qint64 InstanceProxyModel::lastLaunch(const BaseInstance* instance) const
{
    auto found = m_lastLaunches.constFind(instance);
    if (found == m_lastLaunches.cend())
        found = m_lastLaunches.insert(instance, instance->lastLaunch());
    return *found;
}
