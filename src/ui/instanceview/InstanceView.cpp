/*
 * Lays out a model's rows as tiles in collapsible named groups, and paints, scrolls, selects and
 * drags them. Model changes schedule a layout; updateGeometries() then rebuilds the groups, and
 * updateScrollbar() stacks them and has placeItems() cache a rectangle per model row. Hit testing,
 * painting and selection read that cache, so they run a pending layout first. Cached positions are
 * content coordinates: viewport points gain offset() on the way in, and rectangles lose it on the
 * way out. VisualGroup pointers last only until the next updateGeometries(), which replaces the
 * groups.
 */
#include "InstanceView.h"

#include <QAccessible>
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QScrollBar>
#include <map>
#include <utility>

#include "ui/themes/CatPainter.h"

namespace {
// Type under which dropEvent() reads the dragged id; the model's mimeData() has to offer the id
// under the same name for a move to work.
const char* const instanceIdMimeType = "application/x-instanceid";

// Group names in locale-aware order; the unnamed group comes first.
struct LocaleLess
{
    // The comparison can yield 0 for strings that differ, and a map with this order then treats
    // both names as one key.
    bool operator()(const QString& left, const QString& right) const
    {
        return QString::localeAwareCompare(left, right) < 0;
    }
};
}  // namespace

InstanceView::InstanceView(QWidget* parent) : QAbstractItemView(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAcceptDrops(true);
    // Drops arrive at the viewport.
    viewport()->setAcceptDrops(true);
    setAutoScroll(true);
    // Scrolling changes only the offset between content and viewport, so a repaint is enough and
    // the layout stays.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

InstanceView::~InstanceView()
{
    qDeleteAll(m_groups);
    m_groups.clear();
    if (m_catPainter)
        m_catPainter->deleteLater();
}

void InstanceView::setModel(QAbstractItemModel* model)
{
    QAbstractItemView::setModel(model);
    connect(model, &QAbstractItemModel::modelReset, this, &InstanceView::modelReset);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &InstanceView::rowsRemoved);
}

// Only stores the source; the picture is fetched by the next setPaintCat().
void InstanceView::setCatSource(CatSource source, SettingsObject* settings)
{
    m_catSource = std::move(source);
    m_catSettings = settings;
}

// Drops the old painter before asking for a picture, so calling this again with true fetches a
// fresh one. Without a source, or with an empty picture, no painter is left and paintEvent() draws
// none.
void InstanceView::setPaintCat(bool visible)
{
    if (m_catPainter) {
        disconnect(m_catPainter, nullptr, this, nullptr);
        delete m_catPainter;
        m_catPainter = nullptr;
    }
    CatPicture picture = visible && m_catSource ? m_catSource() : CatPicture();
    if (picture) {
        m_catPainter = new CatPainter(std::move(picture), m_catSettings, this);
        // Animated cats repaint on each frame.
        connect(m_catPainter, &CatPainter::updateFrame, viewport(), qOverload<>(&QWidget::update));
    }
}

// Model changes only schedule a relayout, so a burst of changes costs one layout pass.

void InstanceView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    scheduleDelayedItemsLayout();
}

void InstanceView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    scheduleDelayedItemsLayout();
}

// The rows are still in the model at this point. The layout is only queued here, and rowsRemoved()
// asks for it again once they are gone.
void InstanceView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    scheduleDelayedItemsLayout();
}

void InstanceView::modelReset()
{
    scheduleDelayedItemsLayout();
}

void InstanceView::rowsRemoved()
{
    scheduleDelayedItemsLayout();
}

// The child number sent is the row, which equals the accessible view's logical index when the
// model has one column.
void InstanceView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QAbstractItemView::currentChanged(current, previous);
    if (QAccessible::isActive() && current.isValid()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
}

// Layout

void InstanceView::updateGeometries()
{
    // One pass over the model collects every group's items; each group then lays out its own.
    std::map<QString, std::pair<VisualGroup*, QList<QModelIndex>>, LocaleLess> groups;
    if (QAbstractItemModel* items = model()) {
        for (int row = 0; row < items->rowCount(); ++row) {
            const QModelIndex index = items->index(row, 0);
            const QString name = index.data(Qt::UserRole).toString();
            if (const auto found = groups.find(name); found != groups.end()) {
                // A name that only collates equal to the group's stays out of it, as the group's text decides.
                if (found->second.first->text == name)
                    found->second.second.append(index);
                continue;
            }
            // A group is created by its first row, so no group is ever without an item.
            VisualGroup* group = nullptr;
            // category() still searches the old groups, because m_groups is replaced only further
            // down. A known group is built from its predecessor; only a new name asks the collapse
            // query.
            if (const VisualGroup* old = category(name)) {
                group = new VisualGroup(old);
            } else {
                group = new VisualGroup(name, this);
                if (m_collapseQuery)
                    group->collapsed = m_collapseQuery(name);
            }
            groups.emplace(name, std::make_pair(group, QList<QModelIndex>{index}));
        }
    }
    for (auto& [name, entry] : groups)
        entry.first->update(entry.second);
    // A press on a header that is still held follows its group into the new layout.
    const QString pressedName = m_pressedCategory ? m_pressedCategory->text : QString();
    const bool hadPressed = m_pressedCategory != nullptr;
    // Reset first, so that no pointer to a deleted group remains if the pressed name has vanished
    // from the model.
    m_pressedCategory = nullptr;
    // The old groups go only once the new layout is whole: setting the scroll bar reaches hit testing.
    const QList<VisualGroup*> old = std::exchange(m_groups, {});
    for (const auto& [name, entry] : groups) {
        VisualGroup* group = entry.first;
        m_groups.append(group);
        if (hadPressed && name == pressedName)
            m_pressedCategory = group;
    }
    updateScrollbar();
    qDeleteAll(old);
    viewport()->update();
    QAbstractItemView::updateGeometries();
}

// Stacks the groups from top to bottom. With a margin of 5 and heights of 100 and 50 they start at
// 5 and 110, and y reaches 165 before the bottom margin is added.
void InstanceView::updateScrollbar()
{
    int y = m_categoryMargin;
    int step = 0;
    for (VisualGroup* group : std::as_const(m_groups)) {
        group->m_verticalPosition = y;
        y += group->totalHeight() + m_categoryMargin;
        // The first group that yields a height sets the scroll step to its average row height.
        if (!step && group->numRows() > 0)
            step = group->contentHeight() / group->numRows();
    }
    // Guards the division below when no group has given a height.
    if (!step)
        step = 64;
    y += m_bottomMargin;
    // The tiles move with their groups before the bar changes: its signals reach hit testing.
    placeItems();

    QScrollBar* bar = verticalScrollBar();
    const int previous = bar->value();
    if (m_groups.isEmpty()) {
        bar->setRange(0, 0);
    } else {
        bar->setSingleStep(step);
        // A page is a whole number of steps and at least one. With a step of 64, a viewport 300
        // high gives 4 * 64 = 256, and one 50 high gives 64.
        bar->setPageStep(step * std::max(1, viewport()->height() / step));
        // For content shorter than the view the difference is negative; the scroll bar then takes
        // its minimum, 0, as the maximum.
        bar->setRange(0, y - height());
    }
    bar->setValue(std::min(previous, bar->maximum()));
}

// Fills m_places, which is indexed by model row, from the rows of the groups. A model row that no
// group holds keeps a null group, which the lookups treat as having no rectangle.
void InstanceView::placeItems()
{
    m_places = QList<ItemPlace>(model() ? model()->rowCount() : 0);
    const int header = VisualGroup::headerHeight();
    for (const VisualGroup* group : std::as_const(m_groups)) {
        for (int y = 0; y < group->rows.size(); ++y) {
            const VisualRow& row = group->rows.at(y);
            // Tiles start at the spacing, not the left margin, and 5 px below the header.
            const int top = group->verticalPosition() + header + row.top + 5;
            for (int x = 0; x < row.items.size(); ++x) {
                // An index that has turned invalid gives -1, and one beyond the present row count
                // has no slot; both are skipped.
                const int modelRow = row.items.at(x).row();
                if (modelRow < 0 || modelRow >= m_places.size())
                    continue;
                // With a spacing of 5 and a tile width of 100, the columns start at 5, 110 and
                // 215.
                const QPoint topLeft(m_spacing + (m_spacing + m_itemWidth) * x, top);
                m_places[modelRow] = ItemPlace{group, x, y, QRect(topLeft, row.sizes.at(x))};
            }
        }
    }
}

// Empty for an index of another model, of a column other than 0, or beyond the cached rows, so
// that it cannot pick up the place of an unrelated tile.
InstanceView::ItemPlace InstanceView::placeOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != model() || index.column() != 0 || index.row() >= m_places.size())
        return {};
    return m_places.at(index.row());
}

// The row must lie within m_places. The null rectangle of a tile in a collapsed group contains no
// point and intersects nothing, which keeps such tiles out of hit testing, selection and painting.
QRect InstanceView::placedRect(int row) const
{
    const ItemPlace& place = m_places.at(row);
    if (!place.group || place.group->collapsed)
        return QRect();
    return place.rect;
}

void InstanceView::resizeEvent(QResizeEvent*)
{
    const int columns = calculateItemsPerRow();
    // With the same number of columns the tiles keep their rows, so only the stacking and the
    // scroll range, which depends on the height, are renewed.
    if (columns == m_itemsPerRow) {
        updateScrollbar();
        return;
    }
    // The column remembered for keyboard movement belongs to the old arrangement.
    m_currentCursorColumn = -1;
    m_itemsPerRow = columns;
    // Also drops a layout still pending from before, which the first show would otherwise run again.
    doItemsLayout();
}

// The integer division drops a partial column. A width of 500 with margins of 5, a spacing of 5
// and tiles of 100 gives 490 / 105 = 4.
int InstanceView::calculateItemsPerRow() const
{
    return (width() - m_leftMargin - m_rightMargin) / (m_spacing + m_itemWidth);
}

int InstanceView::contentWidth() const
{
    return width() - m_leftMargin - m_rightMargin;
}

VisualGroup* InstanceView::category(const QModelIndex& index) const
{
    return category(index.data(Qt::UserRole).toString());
}

// Compares the exact text, unlike the locale-aware order in which the groups are sorted.
VisualGroup* InstanceView::category(const QString& name) const
{
    for (VisualGroup* group : m_groups)
        if (group->text == name)
            return group;
    return nullptr;
}

// Takes a content point and returns the first group, from the top, that reports a hit. The result
// is set to NoHit if there is none.
VisualGroup* InstanceView::categoryAt(const QPoint& contentPoint, VisualGroup::HitResults& result) const
{
    for (VisualGroup* group : m_groups) {
        result = group->hitScan(contentPoint);
        if (result)
            return group;
    }
    result = VisualGroup::NoHit;
    return nullptr;
}

// Takes a viewport point. The unnamed group gives the same empty string as a miss.
QString InstanceView::groupNameAt(const QPoint& point)
{
    executeDelayedItemsLayout();
    VisualGroup::HitResults hit;
    const VisualGroup* group = categoryAt(point + offset(), hit);
    if (group && (hit & (VisualGroup::HeaderHit | VisualGroup::BodyHit)))
        return group->text;
    return QString();
}

QPoint InstanceView::offset() const
{
    return QPoint(horizontalOffset(), verticalOffset());
}

int InstanceView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int InstanceView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

// Shifts the pixels already on screen; the tiles' cached content positions are not touched.
void InstanceView::scrollContentsBy(int dx, int dy)
{
    scrollDirtyRegion(dx, dy);
    viewport()->scroll(dx, dy);
}

QRect InstanceView::geometryRect(const QModelIndex& index) const
{
    // A const caller can ask while a layout is still queued; running it here keeps the answer from
    // coming out of the old arrangement.
    const_cast<InstanceView*>(this)->executeDelayedItemsLayout();
    const ItemPlace place = placeOf(index);
    if (!place.group || place.group->collapsed)
        return QRect();
    return place.rect;
}

// Converts content to viewport coordinates: a tile at 300 in a view scrolled by 120 is at 180.
QRect InstanceView::visualRect(const QModelIndex& index) const
{
    const_cast<InstanceView*>(this)->executeDelayedItemsLayout();
    return geometryRect(index).translated(-offset());
}

// Searches the cached rectangles in model order. Gaps, headers and collapsed groups give an
// invalid index.
QModelIndex InstanceView::indexAt(const QPoint& point) const
{
    const_cast<InstanceView*>(this)->executeDelayedItemsLayout();
    if (!model())
        return QModelIndex();
    const QPoint contentPoint = point + offset();
    for (int row = 0; row < m_places.size(); ++row)
        if (placedRect(row).contains(contentPoint))
            return model()->index(row, 0);
    return QModelIndex();
}

bool InstanceView::isIndexHidden(const QModelIndex& index) const
{
    const VisualGroup* group = category(index);
    return group && group->collapsed;
}

// Takes a viewport rectangle and sends the commands once for each tile it touches. If it touches
// none, nothing is sent, so even ClearAndSelect leaves the selection as it was.
void InstanceView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags commands)
{
    executeDelayedItemsLayout();
    if (!model() || !selectionModel())
        return;
    const QRect contentRect = rect.translated(offset());
    for (int row = 0; row < m_places.size(); ++row)
        if (placedRect(row).intersects(contentRect))
            selectionModel()->select(model()->index(row, 0), commands);
}

QRegion InstanceView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    for (const QItemSelectionRange& range : selection)
        for (int row = range.top(); row <= range.bottom(); ++row)
            for (int column = range.left(); column <= range.right(); ++column)
                region += visualRect(model()->index(row, column, range.parent()));
    return region;
}

// Keyboard

QModelIndex InstanceView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    // Without a current item, or with one that belongs to no group, the cursor stays where it is.
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return current;
    VisualGroup* group = category(current);
    const int groupIndex = int(m_groups.indexOf(group));
    if (!group || groupIndex < 0)
        return current;
    const auto [column, row] = group->positionOf(current);
    // A negative column means that none is remembered, so it is taken from the current tile. It is
    // set back to that after a press on another tile or a change in the number of columns.
    if (m_currentCursorColumn < 0)
        m_currentCursorColumn = column;

    // Collapsed groups are passed over, since their tiles cannot be seen.
    const auto previousVisible = [&]() -> VisualGroup* {
        for (int i = groupIndex - 1; i >= 0; --i)
            if (!m_groups.at(i)->collapsed)
                return m_groups.at(i);
        return nullptr;
    };
    const auto nextVisible = [&]() -> VisualGroup* {
        for (int i = groupIndex + 1; i < m_groups.size(); ++i)
            if (!m_groups.at(i)->collapsed)
                return m_groups.at(i);
        return nullptr;
    };
    const auto atCursorColumn = [this](VisualRow& target) {
        // A shorter row gives its last tile. With column 3 remembered, a row of 2 tiles gives
        // index 1, and since the remembered 3 stays, the next longer row returns to column 3.
        return target[std::min(m_currentCursorColumn, target.size() - 1)];
    };

    VisualRow& currentRow = group->rows[row];
    switch (action) {
        case MoveUp:
            if (row > 0)
                return atCursorColumn(group->rows[row - 1]);
            // Taking the last row relies on a laid-out group having at least one; MoveDown relies
            // on the same for the first.
            if (VisualGroup* previous = previousVisible())
                return atCursorColumn(previous->rows.last());
            return current;
        case MoveDown:
            if (row < group->numRows() - 1)
                return atCursorColumn(group->rows[row + 1]);
            if (VisualGroup* next = nextVisible())
                return atCursorColumn(next->rows.first());
            return current;
        // Left from the first tile of a row goes to the last tile of the row above, then to the
        // last tile of the previous visible group. Unlike up and down, this changes the remembered
        // column.
        case MoveLeft:
            if (column > 0) {
                m_currentCursorColumn = column - 1;
                return currentRow[column - 1];
            }
            if (row > 0) {
                VisualRow& above = group->rows[row - 1];
                m_currentCursorColumn = above.size() - 1;
                return above[above.size() - 1];
            }
            if (VisualGroup* previous = previousVisible()) {
                VisualRow& last = previous->rows.last();
                m_currentCursorColumn = last.size() - 1;
                return last[last.size() - 1];
            }
            return current;
        // Mirrors MoveLeft: past the end of a row it goes to the first tile of the next row or of
        // the next visible group.
        case MoveRight:
            if (column < currentRow.size() - 1) {
                m_currentCursorColumn = column + 1;
                return currentRow[column + 1];
            }
            if (row < group->numRows() - 1) {
                m_currentCursorColumn = 0;
                return group->rows[row + 1][0];
            }
            if (VisualGroup* next = nextVisible()) {
                m_currentCursorColumn = 0;
                return next->rows.first()[0];
            }
            return current;
        // Home and End stay within the current row instead of going to the ends of the view.
        case MoveHome:
            m_currentCursorColumn = 0;
            return currentRow[0];
        case MoveEnd:
            m_currentCursorColumn = currentRow.size() - 1;
            return currentRow[currentRow.size() - 1];
        default:
            return current;
    }
}

// Scrolling

void InstanceView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const QRect rect = visualRect(index);
    // A tile that is already wholly visible is only repainted, so moving the cursor does not shift
    // the view needlessly.
    if (hint == EnsureVisible && viewport()->rect().contains(rect)) {
        viewport()->update(rect);
        return;
    }
    verticalScrollBar()->setValue(verticalScrollToValue(index, rect, hint));
}

// The rectangle is in viewport coordinates, so its edges are distances to add to the present
// scroll value.
int InstanceView::verticalScrollToValue(const QModelIndex&, const QRect& rect, ScrollHint hint) const
{
    const QRect area = viewport()->rect();
    const bool above = hint == EnsureVisible && rect.top() < area.top();
    const bool below = hint == EnsureVisible && rect.bottom() > area.bottom();
    const QRect margined = rect.adjusted(-m_spacing, -m_spacing, m_spacing, m_spacing);
    // Take an area from 0 to 199, a spacing of 5 and a tile from 180 to 229, thus 175 to 234 with
    // margins. For a tile below, min(175, 234 - 199) adds 35; the minimum keeps the top of a tile
    // taller than the area in sight. Centering adds 175 - (199 + 175 - 234) / 2 = 105, which
    // leaves 70 pixels above and below.
    int value = verticalScrollBar()->value();
    if (hint == PositionAtTop || above)
        value += margined.top();
    else if (hint == PositionAtBottom || below)
        value += std::min(margined.top(), margined.bottom() - area.bottom());
    else if (hint == PositionAtCenter)
        value += margined.top() - (area.bottom() + margined.top() - margined.bottom()) / 2;
    return value;
}

// Painting

void InstanceView::paintEvent(QPaintEvent* event)
{
    executeDelayedItemsLayout();
    QPainter painter(viewport());
    if (m_catPainter)
        m_catPainter->paint(&painter, QRect(0, 0, viewport()->width(), viewport()->height()));

    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.widget = this;

    if (!model() || model()->rowCount() == 0) {
        paintWelcome(painter, event->rect());
        return;
    }

    for (const VisualGroup* group : std::as_const(m_groups)) {
        QStyleOptionViewItem header = option;
        // The option covers the whole group between the side margins, not just the header line,
        // with its top shifted into the viewport.
        header.rect.setLeft(m_leftMargin);
        header.rect.setRight(viewport()->width() - m_rightMargin);
        header.rect.setTop(group->verticalPosition() - verticalOffset());
        header.rect.setHeight(group->totalHeight());
        // Saving and restoring keeps pen, font or clip changes made for one header from reaching
        // the next one or the tiles.
        painter.save();
        group->drawHeader(&painter, header);
        painter.restore();
    }

    // Tiles outside the exposed area would be clipped away; they are not painted at all.
    const QRect exposed = event->rect().translated(offset());
    for (int row = 0; row < m_places.size(); ++row) {
        const QRect rect = placedRect(row);
        if (!rect.intersects(exposed))
            continue;
        const QModelIndex index = model()->index(row, 0);
        // Each tile starts from a fresh copy of the base option, so the state flags of one do not
        // carry over to the next.
        QStyleOptionViewItem tile = option;
        tile.rect = rect.translated(-offset());
        tile.features |= QStyleOptionViewItem::WrapText;
        const Qt::ItemFlags flags = index.flags();
        const bool selected = (flags & Qt::ItemIsSelectable) && selectionModel() && selectionModel()->isSelected(index);
        tile.state.setFlag(QStyle::State_Selected, selected);
        tile.state.setFlag(QStyle::State_HasFocus, index == currentIndex());
        if (!(flags & Qt::ItemIsEnabled))
            tile.state &= ~QStyle::State_Enabled;
        itemDelegateForIndex(index)->paint(&painter, tile, index);
    }
}

// Shown when there is no model or it has no rows; paintEvent() returns right after it.
void InstanceView::paintWelcome(QPainter& painter, const QRect& exposed)
{
    painter.save();
    const QString text = tr("Welcome!") + "\n" + tr("Click \"Add Instance\" to get started.");
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font("sans", 20);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    const QRect area = viewport()->rect();
    const QRect layout(area.x() + 10, 10, area.width() - 20, area.height() - 20);
    const int flags = Qt::AlignHCenter | Qt::TextWordWrap;
    // The wrapped text is measured first, so that the box can be centered and made 10 pixels
    // larger than it on each side.
    QRect bounding = painter.fontMetrics().boundingRect(layout, flags, text);
    bounding.moveCenter(area.center());
    const QRect box = bounding.adjusted(-10, -10, 10, 10);
    if (exposed.intersects(box)) {
        const QPalette palette = QApplication::palette();
        painter.setBrush(palette.windowText());
        QColor pen = palette.base().color();
        pen.setAlpha(190);
        painter.setPen(pen);
        painter.drawRoundedRect(box, 5, 5);
        painter.drawText(bounding, flags, text);
    }
    painter.restore();
}

// Mouse

void InstanceView::mousePressEvent(QMouseEvent* event)
{
    executeDelayedItemsLayout();
    const QPoint pos = event->position().toPoint();
    const QPersistentModelIndex index = indexAt(pos);
    // The pressed index, selection flag and position are kept for the move, release and
    // double-click events that follow.
    m_pressedIndex = index;
    // Has to be read before the selection changes below, since the release hands the earlier state
    // to the style.
    m_pressedAlreadySelected = selectionModel() && selectionModel()->isSelected(m_pressedIndex);
    // Kept in content coordinates, so scrolling between press and move does not shift it against
    // the tiles.
    m_pressedPosition = pos + offset();

    if (event->button() == Qt::LeftButton) {
        VisualGroup::HitResults hit;
        m_pressedCategory = categoryAt(m_pressedPosition, hit);
        // Pressing the toggle only notes the direction in the state; the group flips on release,
        // and only if the pointer is then still on the same group.
        if (m_pressedCategory && (hit & VisualGroup::ToggleHit)) {
            setState(m_pressedCategory->collapsed ? ExpandingState : CollapsingState);
            event->accept();
            return;
        }
    }

    if (!index.isValid() || !(model()->flags(index) & Qt::ItemIsEnabled)) {
        // Leaves the selection as it is; only a pending selection is committed.
        if (selectionModel())
            selectionModel()->select(QModelIndex(), QItemSelectionModel::Select);
        return;
    }
    // A click on another tile starts keyboard movement afresh from that tile's own column.
    if (index != currentIndex())
        m_currentCursorColumn = -1;
    const bool autoScrolling = hasAutoScroll();
    // With auto scroll on, a change of the current item would scroll the tile into view and move
    // it away under the pointer.
    setAutoScroll(false);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    setAutoScroll(autoScrolling);
    // The one-pixel rectangle reaches only the tile under the pointer.
    setSelection(QRect(pos, QSize(1, 1)), QItemSelectionModel::ClearAndSelect);
    emit pressed(index);
}

void InstanceView::mouseMoveEvent(QMouseEvent* event)
{
    executeDelayedItemsLayout();
    const QPoint pos = event->position().toPoint();
    if (state() == ExpandingState || state() == CollapsingState)
        return;
    if (state() == DraggingState) {
        // The tile has to be pulled far enough first. With a drag distance of 10, a move from
        // (100, 100) to (106, 105) counts as 11 and starts the drag.
        if ((m_pressedPosition - (pos + offset())).manhattanLength() > QApplication::startDragDistance()) {
            // Cleared so that a release after the drag does not count as a click on the tile.
            m_pressedIndex = QModelIndex();
            startDrag(model()->supportedDragActions());
            setState(NoState);
            stopAutoScroll();
        }
        return;
    }
    // The first move after a press on a tile only arms the drag; the distance is checked from the
    // next move on.
    if (m_pressedIndex.isValid() && state() != DragSelectingState && event->buttons() != Qt::NoButton &&
        !selectedIndexes().isEmpty()) {
        setState(DraggingState);
        return;
    }
    // Reached when the press was not on a tile or selecting is already under way. The selection
    // then follows the pointer one tile at a time, and gaps leave the last one selected.
    if ((event->buttons() & Qt::LeftButton) && selectionModel()) {
        setState(DragSelectingState);
        setSelection(QRect(pos, QSize(1, 1)), QItemSelectionModel::ClearAndSelect);
        const QModelIndex index = indexAt(pos);
        if (index.isValid() && index != selectionModel()->currentIndex() && (model()->flags(index) & Qt::ItemIsEnabled))
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
}

void InstanceView::mouseReleaseEvent(QMouseEvent* event)
{
    executeDelayedItemsLayout();
    const QPoint pos = event->position().toPoint();
    // Persistent, because the receivers of clicked() below may change the model.
    const QPersistentModelIndex index = indexAt(pos);

    if (event->button() == Qt::LeftButton && m_pressedCategory) {
        VisualGroup::HitResults hit;
        VisualGroup* group = categoryAt(pos + offset(), hit);
        // Releasing over a different group cancels the toggle.
        if (group == m_pressedCategory && (state() == ExpandingState || state() == CollapsingState)) {
            const bool collapsed = state() == CollapsingState;
            group->collapsed = collapsed;
            // The flag is set and the signal sent before the layout, because updateGeometries()
            // builds the new group from this one and then deletes it; group must not be used after
            // that call.
            emit groupStateChanged(group->text, collapsed);
            updateGeometries();
            viewport()->update();
            event->accept();
            // The layout has pointed this at the rebuilt group, so it is cleared only afterwards.
            m_pressedCategory = nullptr;
            setState(NoState);
            return;
        }
    }

    setState(NoState);
    // A click needs press and release on the same tile.
    if (index == m_pressedIndex && index.isValid()) {
        if (event->button() == Qt::LeftButton)
            emit clicked(index);
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        if (m_pressedAlreadySelected)
            option.state |= QStyle::State_Selected;
        if ((model()->flags(index) & Qt::ItemIsEnabled) &&
            style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, &option, this))
            emit activated(index);
    }
}

void InstanceView::mouseDoubleClickEvent(QMouseEvent* event)
{
    executeDelayedItemsLayout();
    const QModelIndex index = indexAt(event->position().toPoint());
    // When the second press lands on another tile than the first, or on none, it is handled as an
    // ordinary press.
    if (!index.isValid() || !(model()->flags(index) & Qt::ItemIsEnabled) || m_pressedIndex != index) {
        QMouseEvent press(QEvent::MouseButtonPress, event->position(), event->scenePosition(), event->globalPosition(),
                          event->button(), event->buttons(), event->modifiers(),
                          QPointingDevice::primaryPointingDevice());
        mousePressEvent(&press);
        return;
    }
    emit doubleClicked(index);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Where the style activates on a single click, the release has already emitted activated(), so
    // it is not repeated.
    if (!style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, &option, this))
        emit activated(index);
}

// Drag and drop

void InstanceView::startDrag(Qt::DropActions supportedActions)
{
    executeDelayedItemsLayout();
    const QModelIndexList indexes = selectionModel()->selectedIndexes();
    if (indexes.isEmpty())
        return;
    // A model that offers no data for these rows ends the drag here, before a drag object exists.
    QMimeData* data = model()->mimeData(indexes);
    if (!data)
        return;
    QRect rect;
    const QPixmap pixmap = renderToPixmap(indexes, &rect);
    auto* drag = new QDrag(this);
    drag->setPixmap(pixmap);
    drag->setMimeData(data);
    // Both points are content coordinates, so the picture stays under the pointer where the tile
    // was grabbed.
    drag->setHotSpot(m_pressedPosition - rect.topLeft());
    Qt::DropAction defaultAction = Qt::IgnoreAction;
    // The view's default drop action is used only if the model supports it; otherwise none is
    // preferred.
    if (defaultDropAction() != Qt::IgnoreAction && (supportedActions & defaultDropAction()))
        defaultAction = defaultDropAction();
    // The source rows stay: a move between groups only changes the group.
    drag->exec(supportedActions, defaultAction);
}

QPixmap InstanceView::renderToPixmap(const QModelIndexList& indexes, QRect* rect) const
{
    const auto pairs = draggablePaintPairs(indexes, rect);
    if (pairs.isEmpty())
        return QPixmap();
    // The pixmap is as large as the area spanning all the dragged tiles, with transparent gaps
    // between them.
    QPixmap pixmap(rect->size());
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.state |= QStyle::State_Selected;
    for (const auto& [itemRect, index] : pairs) {
        // Moves the tile from content coordinates to the pixmap, whose origin is the top left
        // corner of the common area.
        option.rect = itemRect.translated(-rect->topLeft());
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
    return pixmap;
}

// Grows the rectangle to the union of the tiles, so the caller has to pass in an empty one.
QList<QPair<QRect, QModelIndex>> InstanceView::draggablePaintPairs(const QModelIndexList& indexes, QRect* rect) const
{
    QList<QPair<QRect, QModelIndex>> pairs;
    for (const QModelIndex& index : indexes) {
        const QRect itemRect = geometryRect(index);
        *rect |= itemRect;
        pairs.append({itemRect, index});
    }
    return pairs;
}

// Enter and move events are accepted whatever they carry; only dropEvent() decides what can be
// used.
void InstanceView::dragEnterEvent(QDragEnterEvent* event)
{
    executeDelayedItemsLayout();
    viewport()->update();
    event->accept();
}

void InstanceView::dragMoveEvent(QDragMoveEvent* event)
{
    executeDelayedItemsLayout();
    viewport()->update();
    event->accept();
}

void InstanceView::dragLeaveEvent(QDragLeaveEvent*)
{
    executeDelayedItemsLayout();
    viewport()->update();
}

// Takes a viewport point; the group is null if the point lies outside of them.
QPair<VisualGroup*, VisualGroup::HitResults> InstanceView::rowDropPos(const QPoint& point)
{
    VisualGroup::HitResults hit;
    VisualGroup* group = categoryAt(point + offset(), hit);
    return {group, hit};
}

void InstanceView::dropEvent(QDropEvent* event)
{
    executeDelayedItemsLayout();
    stopAutoScroll();
    setState(NoState);

    const QMimeData* data = event->mimeData();
    // Only a drag from this view moves a tile: another process can offer the same type with any id in it.
    if (event->source() == this) {
        // Without a possible move action the drop is left without effect.
        if (!(event->possibleActions() & Qt::MoveAction))
            return;
        const auto [group, hit] = rowDropPos(event->position().toPoint());
        if (!group) {
            viewport()->update();
            return;
        }
        // The group's text has to be read before updateGeometries() below, which deletes the
        // group.
        emit instanceDroppedOnGroup(QString::fromUtf8(data->data(instanceIdMimeType)), group->text);
        event->setDropAction(Qt::MoveAction);
        event->accept();
        // Lays out at once, so that a group change made by the signal's receivers shows without
        // waiting for the queued layout.
        updateGeometries();
        viewport()->update();
        return;
    }

    // Drags from elsewhere count only if they carry URLs, which are passed on without regard to
    // the group under the pointer.
    if (data->hasUrls()) {
        event->accept();
        emit droppedURLs(data->urls());
        return;
    }
    event->ignore();
}
