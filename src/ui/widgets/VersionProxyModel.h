#pragma once

#include <QAbstractProxyModel>
#include <QHash>
#include <QList>

#include "meta/BaseVersionList.h"
#include "util/Filters.h"

class VersionFilterModel;

// Shows any BaseVersionList as the sorted, filtered, multi-column table of a version chooser, marks the
// recommended, latest and installed versions, and finds the rows a chooser preselects.
class VersionProxyModel : public QAbstractProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VersionProxyModel)
public:
    enum Column { Name, Branch, Type, Architecture, Path, Time, JavaName, JavaMajor };
    using FilterMap = QHash<BaseVersionList::ModelRoles, Filters::Filter>;

    explicit VersionProxyModel(QObject* parent = nullptr);
    ~VersionProxyModel() override;

    // Only a BaseVersionList counts; anything else leaves the proxy without columns and rows.
    void setSourceModel(QAbstractItemModel* model) override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The last recommended row in view order, else row 0.
    QModelIndex getRecommended() const;
    // The last row in view order showing that version; invalid when none does.
    QModelIndex getVersion(const QString& version) const;

    void setFilter(BaseVersionList::ModelRoles role, Filters::Filter filter);
    void clearFilters();
    void setSearch(const QString& search);
    FilterMap filters() const { return m_filters; }
    QString search() const { return m_search; }
    // Marked when the view next asks for the row.
    void setCurrentVersion(const QString& version) { m_currentVersion = version; }

private Q_SLOTS:
    void sourceDataChanged(const QModelIndex& source_top_left, const QModelIndex& source_bottom_right);
    void sourceAboutToBeReset();
    void sourceReset();
    void sourceRowsAboutToBeInserted(const QModelIndex& parent, int first, int last);
    void sourceRowsInserted(const QModelIndex& parent, int first, int last);
    void sourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void sourceRowsRemoved(const QModelIndex& parent, int first, int last);
    // The inner stage re-sorts when a row's sort key changes.
    void sourceLayoutAboutToBeChanged();
    void sourceLayoutChanged();

private:
    QList<Column> m_columns;
    FilterMap m_filters;
    QString m_search;
    QList<int> m_roles;
    VersionFilterModel* m_filterModel;
    bool m_hasRecommended = false;
    bool m_hasLatest = false;
    QString m_currentVersion;
    // Set while a new list is taken: this proxy announces the reset itself.
    bool m_settingSource = false;
    QModelIndexList m_layoutProxyIndexes;
    QList<QPersistentModelIndex> m_layoutSourceIndexes;
};
