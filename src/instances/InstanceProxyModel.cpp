#include "InstanceProxyModel.h"

#include "instances/BaseInstance.h"
#include "instances/IconList.h"
#include "instances/InstanceList.h"
#include "settings/SettingsObject.h"

InstanceProxyModel::InstanceProxyModel(SettingsObject* globalSettings, const IconList* icons, QObject* parent)
    : QSortFilterProxyModel(parent), m_globalSettings(globalSettings), m_icons(icons)
{
    m_naturalSort.setNumericMode(true);
    m_naturalSort.setCaseSensitivity(Qt::CaseInsensitive);
    // The C locale has no collation rules, so digits would not compare by value there.
    const QLocale system = QLocale::system();
    m_naturalSort.setLocale(system.language() == QLocale::C ? QLocale(QLocale::English) : system);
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
    const QString mode = m_globalSettings ? m_globalSettings->get("InstSortMode").toString() : QString();
    if (mode == "LastLaunch")
        return leftInstance->lastLaunch() > rightInstance->lastLaunch();
    return m_naturalSort.compare(leftInstance->name(), rightInstance->name()) < 0;
}
