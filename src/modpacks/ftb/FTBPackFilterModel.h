#pragma once

#include <QMap>
#include <QSortFilterProxyModel>
#include <QString>

namespace Ftb {

// Sorts the FTB pack list by plays, installs or name and filters it by a part of the name. The page sorts
// column 0 descending, so each order reads top down: most played first, names from A to Z.
class FilterModel final : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FilterModel)
public:
    enum Sorting { Plays = 0, Installs = 1, Name = 2 };

    explicit FilterModel(QObject* parent = nullptr);

    QMap<QString, Sorting> getAvailableSortings() const { return m_sortings; }
    // The text of the current sorting, empty when none maps to it.
    QString translateCurrentSorting() const;
    void setSorting(Sorting sorting);
    Sorting getCurrentSorting() const { return m_currentSorting; }
    void setSearchTerm(const QString& term);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QMap<QString, Sorting> m_sortings;
    Sorting m_currentSorting = Plays;
    QString m_searchTerm;
};

}  // namespace Ftb
