/*
 * Sets up a tree view as a flat list of rows and gives its columns their resize modes: setModel
 * applies the defaults, and setResizeModes can replace them afterwards.
 */
#include "ModListView.h"

ModListView::ModListView(QWidget* parent) : QTreeView(parent)
{
    setAllColumnsShowFocus(true);
    setExpandsOnDoubleClick(false);
    setRootIsDecorated(false);
    setSortingEnabled(true);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHeaderHidden(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setDropIndicatorShown(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    viewport()->setAcceptDrops(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void ModListView::setModel(QAbstractItemModel* model)
{
    // The base call comes first, because the header has no sections of the new model before it.
    QTreeView::setModel(model);
    QHeaderView* head = header();
    head->setStretchLastSection(false);
    if (!model || head->count() < 1)
        return;
    const bool titled = !model->headerData(0, head->orientation()).toString().isEmpty();
    // With a single untitled column this matches no section, so nothing stretches.
    const int stretched = titled ? 0 : 1;
    for (int section = 0; section < head->count(); ++section)
        head->setSectionResizeMode(section, section == stretched ? QHeaderView::Stretch : QHeaderView::Interactive);
}

void ModListView::setResizeModes(const QList<QHeaderView::ResizeMode>& modes)
{
    // Stops at the shorter of the two, so surplus modes are ignored and sections without one keep
    // theirs.
    for (int section = 0; section < modes.size() && section < header()->count(); ++section)
        header()->setSectionResizeMode(section, modes.at(section));
}
