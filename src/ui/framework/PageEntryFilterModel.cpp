/*
 * Tests each source row in turn: it must lie within a PageModel's pages, its page must want to be
 * displayed, and the base class's text filter must match.
 */
#include "PageEntryFilterModel.h"

#include "BasePage.h"
#include "PageModel.h"

PageEntryFilterModel::PageEntryFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {}

bool PageEntryFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    auto* model = qobject_cast<const PageModel*>(sourceModel());
    if (!model || sourceRow < 0 || sourceRow >= model->pages().size())
        return false;
    if (!model->pages().at(sourceRow)->shouldDisplay())
        return false;
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}
