#pragma once

#include <QHeaderView>
#include <QTreeView>

// The list of a resource folder: whole rows, sortable, drops only. The titled first column stretches, or the
// second when the first is an untitled check box column.
class ModListView : public QTreeView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModListView)
public:
    explicit ModListView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    // Each listed section gets the mode at its position.
    virtual void setResizeModes(const QList<QHeaderView::ResizeMode>& modes);
};
