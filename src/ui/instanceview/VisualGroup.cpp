/*
 * Arranges one group's items in rows, answers where an item or a point lies, and paints the
 * group's header. update() builds the rows from the view's column count and the delegates' size
 * hints, and must run before the row queries give useful answers. Row tops count from the start of
 * the group's body, while hitScan() takes content coordinates and adds the group's vertical
 * position and header height.
 */
#include "VisualGroup.h"

#include <QApplication>
#include <QDebug>
#include <QFontMetrics>
#include <QModelIndex>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <algorithm>

#include "ui/instanceview/InstanceView.h"

namespace {
QFont boldApplicationFont()
{
    // Read from the application on each call, so measuring and painting both follow a changed
    // application font.
    QFont font = QApplication::font();
    font.setWeight(QFont::Bold);
    return font;
}
}  // namespace

VisualGroup::VisualGroup(const QString& text, InstanceView* view) : view(view), text(text) {}

// Carries over the view, name and collapsed state but not the rows, so update() has to run on the
// copy.
VisualGroup::VisualGroup(const VisualGroup* other) : view(other->view), text(other->text), collapsed(other->collapsed)
{}

void VisualGroup::update(const QList<QModelIndex>& indexes)
{
    const int perRow = view->m_itemsPerRow;
    // A view without columns (narrower than one tile, or not yet resized) keeps every item in one row.
    const int itemCount = int(indexes.size());
    // Rounds up: 7 items at 3 per row give (7 + 2) / 3 = 3 rows. An empty group still gets one
    // row, of height 0, so the writes after the loop have a target.
    const int rowCount = perRow > 0 ? std::max(1, (itemCount + perRow - 1) / perRow) : 1;
    rows = QList<VisualRow>(rowCount);

    QStyleOptionViewItem option;
    view->initViewItemOption(&option);
    int column = 0;
    int top = 0;
    int row = 0;
    int height = 0;
    for (const QModelIndex& index : indexes) {
        // Without columns (0 or -1) every item stays in the one row.
        if (perRow > 0 && column == perRow) {
            // A row is closed only when a further item arrives, so an exactly full last row opens
            // no empty one. With heights 80 and 90, the second row's top is 80 + 5 = 85.
            rows[row].height = height;
            rows[row].top = top;
            top += height + 5;
            column = 0;
            height = 0;
            row = std::min(row + 1, rowCount - 1);
        }
        const QSize hint = view->itemDelegateForIndex(index)->sizeHint(option, index);
        rows[row].items.append(index);
        rows[row].sizes.append(hint);
        height = std::max(height, hint.height());
        ++column;
    }
    // No later item closes the last row, so it is stored here; contentHeight() depends on it.
    rows[row].height = height;
    rows[row].top = top;
}

QPair<int, int> VisualGroup::positionOf(const QModelIndex& index) const
{
    // The view knows where the last layout put each model row; it may be stale until the next layout.
    if (const auto place = view->placeOf(index); place.group == this && place.row < rows.size()) {
        // The recorded place is only a hint, used once the row is confirmed to hold this index at
        // that column; otherwise the full search below decides.
        const VisualRow& row = rows.at(place.row);
        if (place.column < row.items.size() && row.items.at(place.column) == index)
            return {place.column, place.row};
    }
    for (int y = 0; y < rows.size(); ++y) {
        const VisualRow& row = rows.at(y);
        for (int x = 0; x < row.items.size(); ++x) {
            const QModelIndex& item = row.items.at(x);
            if (item.row() == index.row() && item.column() == index.column() &&
                item.internalPointer() == index.internalPointer() && item.model() == index.model())
                return {x, y};
        }
    }
    qWarning() << "Item" << index.row() << index.data(Qt::DisplayRole).toString() << "not found in visual group"
               << text;
    // An unknown item passes for the first one, so rowTopOf() and rowHeightOf() then describe the
    // first row.
    return {0, 0};
}

int VisualGroup::rowTopOf(const QModelIndex& index) const
{
    return rows.at(positionOf(index).second).top;
}

int VisualGroup::rowHeightOf(const QModelIndex& index) const
{
    return rows.at(positionOf(index).second).height;
}

VisualGroup::HitResults VisualGroup::hitScan(const QPoint& point) const
{
    const int position = m_verticalPosition;
    const int header = headerHeight();
    if (point.y() < position)
        return NoHit;
    // The body counts at any x, and its lower edge is exclusive.
    if (point.y() >= position + header)
        return point.y() < position + header + contentHeight() ? HitResults(BodyHit) : HitResults(NoHit);
    const int left = view->m_leftMargin + 2;
    const int right = view->m_leftMargin + view->width() - 3;
    const int top = position + 2;
    const int bottom = position + header - 3;
    // The toggle area is inset vertically: a header 28 high at 100 covers y 100 to 127 but toggles
    // only from 102 to 125.
    if (point.x() >= left && point.x() <= right && point.y() >= top && point.y() <= bottom)
        return HitResults(HeaderHit) | ToggleHit;
    return HeaderHit;
}

int VisualGroup::headerHeight()
{
    return QFontMetrics(boldApplicationFont()).height() + 12;
}

int VisualGroup::contentHeight() const
{
    // A collapsed group keeps its rows but takes no body space, so hitScan() finds no body in it.
    if (collapsed || rows.isEmpty())
        return 0;
    const VisualRow& last = rows.last();
    return last.top + last.height;
}

int VisualGroup::totalHeight() const
{
    return headerHeight() + contentHeight();
}

void VisualGroup::drawHeader(QPainter* painter, const QStyleOptionViewItem& option) const
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QFont font = boldApplicationFont();
    painter->setFont(font);
    const int lineHeight = QFontMetrics(font).height();

    QPen pen;
    pen.setWidth(2);
    QColor penColor = option.palette.text().color();
    penColor.setAlphaF(0.6);
    pen.setColor(penColor);
    painter->setPen(pen);

    const QString title = text.isEmpty() ? QObject::tr("Ungrouped") : text;
    const QRect rect = option.rect;
    const int a = lineHeight / 2;
    // The vertical middle of the title line, shared by the chevron and the rule.
    const int cy = a + rect.top() + 7;
    if (collapsed) {
        const QPoint chevron[] = {{a + 4, cy - 6}, {a + 10, cy}, {a + 4, cy + 6}};
        painter->drawPolyline(chevron, 3);
    } else {
        const QPoint chevron[] = {{a + 1, cy - 3}, {a + 7, cy + 3}, {a + 13, cy - 3}};
        painter->drawPolyline(chevron, 3);
    }

    const int flags = Qt::AlignLeft | Qt::AlignVCenter;
    // Both corner points belong to the rectangle, hence the - 1 for a height of exactly
    // lineHeight.
    const QRect textRect(QPoint(2 * a + 14, rect.top() + 7), QPoint(rect.right() - 7, rect.top() + 7 + lineHeight - 1));
    painter->drawText(textRect, flags, title);

    penColor.setAlphaF(0.05);
    pen.setColor(penColor);
    painter->setPen(pen);
    painter->setRenderHint(QPainter::Antialiasing, false);
    // The rule starts after the measured title: with a line height of 16 and a left edge of 0, a
    // 60 wide title spans 30 to 90 and the rule begins at 96.
    const int titleWidth = painter->fontMetrics().boundingRect(textRect, flags, title).width();
    painter->drawLine(rect.left() + lineHeight + titleWidth + 20, cy + 1, rect.right() - 3, cy + 1);
}
