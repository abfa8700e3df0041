#pragma once

#include <QCollator>
#include <QSortFilterProxyModel>
#include <optional>
#include <vector>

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

private:
    // What a sort compares of one source row.
    struct SortEntry
    {
        const BaseInstance* instance = nullptr;
        QString group;
        std::optional<QCollatorSortKey> nameKey;
        std::optional<qint64> lastLaunch;
    };

    SortEntry& sortEntry(const QModelIndex& sourceIndex) const;
    bool subSortLessThan(SortEntry& left, SortEntry& right) const;
    void readSortMode();
    void forgetSortKeys();
    void repaintIcons();

    SettingsObject* m_globalSettings;
    const IconList* m_icons;
    QCollator m_naturalSort;
    bool m_sortByLastLaunch = false;
    bool m_iconRepaintQueued = false;
    // A sort compares each row many times: what it compares is read once per source row and kept until the
    // next full sort or the next change in the list.
    mutable std::vector<std::optional<SortEntry>> m_sortEntries;
};
