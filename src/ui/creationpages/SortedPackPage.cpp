/*
 * Connects a page's search, sort and version boxes to a filter over its pack list. Search and sort
 * changes go straight to the filter, while a picked version is kept in m_selectedVersion and
 * passed on through the subclass's suggestCurrent. setUpSortedSearch has to run before the search
 * and sort slots do, since they use the pointers it stores.
 */
#include "SortedPackPage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTreeView>

#include "modpacks/PackFilterModel.h"
#include "ui/creationpages/PackPageWidgets.h"

SortedPackPage::SortedPackPage(Identity identity,
                               NewInstanceSuggestions* dialog,
                               const PackServices& services,
                               QWidget* parent)
    : PackSearchPage(std::move(identity), dialog, services, parent)
{}

void SortedPackPage::setUpSortedSearch(QLineEdit* searchEdit,
                                       QComboBox* sortByBox,
                                       QTreeView* view,
                                       Modpacks::PackFilterModel* filter,
                                       int fallbackSorting)
{
    m_search = searchEdit;
    m_filter = filter;
    m_fallbackSorting = fallbackSorting;
    setSearchEdit(searchEdit);
    PackPageWidgets::showSortedList(view, filter);
    PackPageWidgets::offerSortings(sortByBox, *filter);
    connect(searchEdit, &QLineEdit::textChanged, this, &SortedPackPage::triggerSearch);
    // Connected after offerSortings, so filling the sort box does not yet reach
    // onSortingSelectionChanged.
    connect(sortByBox, &QComboBox::currentTextChanged, this, &SortedPackPage::onSortingSelectionChanged);
}

void SortedPackPage::followVersionChoice(QComboBox* versionBox)
{
    connect(versionBox, &QComboBox::currentTextChanged, this, &SortedPackPage::onVersionSelectionChanged);
}

void SortedPackPage::triggerSearch()
{
    m_filter->setSearchTerm(m_search->text());
}

void SortedPackPage::onSortingSelectionChanged(QString sort)
{
    m_filter->setSortingByText(sort, m_fallbackSorting);
}

void SortedPackPage::onVersionSelectionChanged(QString version)
{
    // Clearing the box gives an empty text. The old choice is dropped but nothing is suggested
    // from here; telling the dialog is left to the code that cleared the box.
    if (version.isEmpty()) {
        m_selectedVersion.clear();
        return;
    }
    m_selectedVersion = version;
    suggestCurrent();
}
