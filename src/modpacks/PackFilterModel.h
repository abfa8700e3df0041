#pragma once

#include <QMap>
#include <QModelIndex>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>

namespace Modpacks {

// What every pack list filter shares: a table of named sortings, the current one, and a trimmed search term
// that an empty search never applies. Each platform's model keeps its own typed sorting and decides what
// matches the term and how two packs order.
class PackFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PackFilterModel)
public:
    // The texts of the sortings, in their order as choices.
    QStringList sortingTexts() const { return m_sortings.keys(); }
    // The text of the current sorting, empty when none maps to it.
    QString translateCurrentSorting() const;
    void setSearchTerm(const QString& term);
    // Selects the sorting of `text`, or `fallback` when none has that text.
    void setSortingByText(const QString& text, int fallback) { setSortingValue(m_sortings.value(text, fallback)); }

protected:
    PackFilterModel(int initialSorting, QObject* parent);

    void addSorting(const QString& text, int sorting) { m_sortings.insert(text, sorting); }
    void setSortingValue(int sorting);
    int sortingValue() const { return m_currentSorting; }
    template <typename Sorting>
    QMap<QString, Sorting> sortingsAs() const
    {
        QMap<QString, Sorting> typed;
        for (auto it = m_sortings.constBegin(); it != m_sortings.constEnd(); ++it)
            typed.insert(it.key(), Sorting(it.value()));
        return typed;
    }

    // Asked only for a non-empty term; `sourceIndex` is column 0 of the source row.
    virtual bool matchesSearch(const QModelIndex& sourceIndex, const QString& term) const = 0;

    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const final;

    static void warnUnknownSorting();

private:
    QMap<QString, int> m_sortings;
    int m_currentSorting;
    QString m_searchTerm;
};

// A filter with the platform's own sorting type: `Sortings` holds an enumeration `Sorting`, whose values the
// derived model then names as its own (`FilterModel::Name`).
template <typename Sortings>
class SortingPackFilterModel : public PackFilterModel, public Sortings
{
public:
    using Sorting = typename Sortings::Sorting;

    QMap<QString, Sorting> getAvailableSortings() const { return sortingsAs<Sorting>(); }
    void setSorting(Sorting sorting) { setSortingValue(sorting); }
    Sorting getCurrentSorting() const { return Sorting(sortingValue()); }

protected:
    using PackFilterModel::PackFilterModel;
};

// A filter over a source model that answers a `Pack` record (with a `name`) for Qt::UserRole. It keeps the
// packs whose name holds the term; where records have a search key, a term "#" and a key keeps the pack of
// that key instead.
template <typename Sortings, typename Pack>
class RecordSearchFilterModel : public SortingPackFilterModel<Sortings>
{
protected:
    // The key a "#" search names a record by.
    using SearchKey = QString (*)(const Pack& pack);

    // Without `searchKey`, "#" is a part of a name as any other.
    RecordSearchFilterModel(int initialSorting, SearchKey searchKey, QObject* parent)
        : SortingPackFilterModel<Sortings>(initialSorting, parent), m_searchKey(searchKey)
    {}

    static Pack packAt(const QModelIndex& sourceIndex) { return sourceIndex.data(Qt::UserRole).value<Pack>(); }

    bool matchesSearch(const QModelIndex& sourceIndex, const QString& term) const final
    {
        const Pack pack = packAt(sourceIndex);
        if (m_searchKey && term.startsWith('#'))
            return m_searchKey(pack) == QStringView(term).mid(1);
        return pack.name.contains(term, Qt::CaseInsensitive);
    }

private:
    const SearchKey m_searchKey;
};

// A searched filter where each sorting brings its own order of two records.
template <typename Sortings, typename Pack>
class RecordFilterModel : public RecordSearchFilterModel<Sortings, Pack>
{
public:
    using Sorting = typename Sortings::Sorting;

protected:
    using SearchKey = typename RecordSearchFilterModel<Sortings, Pack>::SearchKey;
    // Whether `left` stands before `right` in the view, which sorts descending.
    using Order = bool (*)(const Pack& left, const Pack& right);

    // `unknownAnswer` is what every comparison answers under a sorting that brought no order.
    RecordFilterModel(Sorting initialSorting, bool unknownAnswer, QObject* parent, SearchKey searchKey = nullptr)
        : RecordSearchFilterModel<Sortings, Pack>(initialSorting, searchKey, parent), m_unknownAnswer(unknownAnswer)
    {}

    // The derived model adds the sortings, so their texts keep its translation context.
    void addSorting(const QString& text, Sorting sorting, Order order)
    {
        PackFilterModel::addSorting(text, sorting);
        m_orders.insert(sorting, order);
    }

    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
    {
        const Order order = m_orders.value(this->getCurrentSorting(), nullptr);
        if (!order) {
            PackFilterModel::warnUnknownSorting();
            return m_unknownAnswer;
        }
        return order(this->packAt(left), this->packAt(right));
    }

private:
    QMap<Sorting, Order> m_orders;
    const bool m_unknownAnswer;
};

}  // namespace Modpacks
