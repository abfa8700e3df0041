#pragma once

#include <QString>

#include "ui/creationpages/PackSearchPage.h"

class QComboBox;
class QTreeView;
namespace Modpacks {
class PackFilterModel;
}  // namespace Modpacks

// A new-instance page over a pack list held whole: the search text and the sort choice go to the filter over
// the list as they change, and a chosen version is suggested to the dialog.
class SortedPackPage : public PackSearchPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SortedPackPage)
protected:
    SortedPackPage(Identity identity, NewInstanceSuggestions* dialog, const PackServices& services, QWidget* parent);

    // Wires the form once it is set up: `filter` (a child of the page, over its list) shows in `view` and
    // offers its sortings in `sortByBox`; a sort text it does not know selects `fallbackSorting`.
    void setUpSortedSearch(QLineEdit* searchEdit,
                           QComboBox* sortByBox,
                           QTreeView* view,
                           Modpacks::PackFilterModel* filter,
                           int fallbackSorting);
    // Follows the version the player picks in `versionBox` as `m_selectedVersion`.
    void followVersionChoice(QComboBox* versionBox);

    virtual void suggestCurrent() = 0;

    QString m_selectedVersion;

protected Q_SLOTS:
    void triggerSearch();
    void onSortingSelectionChanged(QString sort);
    void onVersionSelectionChanged(QString version);

private:
    QLineEdit* m_search = nullptr;
    Modpacks::PackFilterModel* m_filter = nullptr;
    int m_fallbackSorting = 0;
};
