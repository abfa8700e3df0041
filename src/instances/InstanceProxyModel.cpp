#include "InstanceProxyModel.h"

#include <algorithm>
#include <utility>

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
    // The user's icons are read after the window shows: rows drawn with the fallback are drawn again once the
    // icons land. A scan tells of many keys at once, so one repaint follows them all.
    if (m_icons)
        connect(m_icons, &IconList::iconUpdated, this, [this] {
            if (std::exchange(m_iconRepaintQueued, true))
                return;
            QMetaObject::invokeMethod(this, &InstanceProxyModel::repaintIcons, Qt::QueuedConnection);
        });
}

void InstanceProxyModel::repaintIcons()
{
    m_iconRepaintQueued = false;
    if (const int rows = rowCount(); rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, 0), {Qt::DecorationRole});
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
        connect(model, &QAbstractItemModel::rowsInserted, this, &InstanceProxyModel::forgetSortKeys);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &InstanceProxyModel::forgetSortKeys);
        connect(model, &QAbstractItemModel::rowsMoved, this, &InstanceProxyModel::forgetSortKeys);
        connect(model, &QAbstractItemModel::modelReset, this, &InstanceProxyModel::forgetSortKeys);
    }
    QSortFilterProxyModel::setSourceModel(model);
}

void InstanceProxyModel::forgetSortKeys()
{
    m_sortEntries.clear();
}

QVariant InstanceProxyModel::data(const QModelIndex& index, int role) const
{
    const QVariant value = QSortFilterProxyModel::data(index, role);
    if (role == Qt::DecorationRole && m_icons)
        return m_icons->getIcon(value.toString());
    return value;
}

InstanceProxyModel::SortEntry& InstanceProxyModel::sortEntry(const QModelIndex& sourceIndex) const
{
    std::optional<SortEntry>& slot = m_sortEntries[size_t(sourceIndex.row())];
    if (!slot) {
        slot = SortEntry{
            static_cast<const BaseInstance*>(sourceIndex.data(InstanceList::InstanceObjectRole).value<void*>()),
            sourceIndex.data(InstanceList::GroupNameRole).toString(), std::nullopt, std::nullopt};
    }
    return *slot;
}

bool InstanceProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Sized before either entry is taken, so the first stays where it is while the second is made.
    const size_t rows = size_t(std::max({left.row(), right.row(), sourceModel()->rowCount() - 1})) + 1;
    if (m_sortEntries.size() < rows)
        m_sortEntries.resize(rows);
    SortEntry& leftEntry = sortEntry(left);
    SortEntry& rightEntry = sortEntry(right);
    if (leftEntry.group == rightEntry.group)
        return subSortLessThan(leftEntry, rightEntry);
    const int order = QString::localeAwareCompare(leftEntry.group, rightEntry.group);
    if (order == 0)
        return subSortLessThan(leftEntry, rightEntry);
    return order < 0;
}

bool InstanceProxyModel::subSortLessThan(SortEntry& left, SortEntry& right) const
{
    if (!left.instance || !right.instance)
        return false;
    if (m_sortByLastLaunch) {
        for (SortEntry* entry : {&left, &right}) {
            if (!entry->lastLaunch)
                entry->lastLaunch = entry->instance->lastLaunch();
        }
        return *left.lastLaunch > *right.lastLaunch;
    }
    for (SortEntry* entry : {&left, &right}) {
        if (!entry->nameKey)
            entry->nameKey = m_naturalSort.sortKey(entry->instance->name());
    }
    return left.nameKey->compare(*right.nameKey) < 0;
}
