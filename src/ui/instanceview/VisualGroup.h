#pragma once

#include <QFlags>
#include <QList>
#include <QModelIndex>
#include <QPair>
#include <QSize>
#include <QString>

class InstanceView;
class QPainter;
class QPoint;
class QStyleOptionViewItem;

// One row of tiles in a group, left to right.
struct VisualRow
{
    QList<QModelIndex> items;
    // The delegate's size hint of each item, in the same order.
    QList<QSize> sizes;
    // The tallest tile of the row.
    int height = 0;
    // Offset from the top of the group's content area, below the header.
    int top = 0;

    int size() const { return int(items.size()); }
    QModelIndex& operator[](int i) { return items[i]; }
};

// A named group of the instance view: a header and rows of tiles. The empty name stands for the instances
// without a group.
struct VisualGroup
{
    enum HitResult {
        NoHit = 0x0,
        ToggleHit = 0x2,
        HeaderHit = 0x4,
        BodyHit = 0x8,
    };
    Q_DECLARE_FLAGS(HitResults, HitResult)

    VisualGroup(const QString& text, InstanceView* view);
    // Same view, text and collapsed state; no rows until update(indexes).
    explicit VisualGroup(const VisualGroup* other);

    // Lays the group's items (column 0, in model order) out in rows of the view's column count.
    void update(const QList<QModelIndex>& indexes);
    // Column and row of an item of this group.
    QPair<int, int> positionOf(const QModelIndex& index) const;
    int rowTopOf(const QModelIndex& index) const;
    int rowHeightOf(const QModelIndex& index) const;
    // `point` in content coordinates.
    HitResults hitScan(const QPoint& point) const;
    int verticalPosition() const { return m_verticalPosition; }
    static int headerHeight();
    int contentHeight() const;
    int totalHeight() const;
    // The option's rectangle gives the header's left, top and right.
    void drawHeader(QPainter* painter, const QStyleOptionViewItem& option) const;
    int numRows() const { return int(rows.size()); }

    InstanceView* view = nullptr;
    QString text;
    bool collapsed = false;
    QList<VisualRow> rows;

private:
    friend class InstanceView;
    int m_verticalPosition = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(VisualGroup::HitResults)
