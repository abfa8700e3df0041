#pragma once

#include <QAbstractItemView>
#include <QList>
#include <QPersistentModelIndex>
#include <QUrl>
#include <functional>

#include "ui/instanceview/VisualGroup.h"

class CatPainter;
class SettingsObject;

// The instances as tiles in named, collapsible groups stacked vertically. Each group has a header (chevron,
// bold name, faint rule) above rows of equal-width columns. The model gives each row's group name in
// Qt::UserRole. Header clicks collapse groups, tiles drag between groups, and files dropped from outside
// come out as URLs.
class InstanceView final : public QAbstractItemView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstanceView)
public:
    using CollapseQuery = std::function<bool(const QString& group)>;
    // Where the background cat picture is: what the source gives, asked each time the cat is switched on, is
    // asked on the pool for the file (it may look into folders).
    using CatPicture = std::function<QString()>;
    using CatSource = std::function<CatPicture()>;

    explicit InstanceView(QWidget* parent = nullptr);
    ~InstanceView() override;

    void setModel(QAbstractItemModel* model) override;

    // Asked once for each group that did not exist in the previous layout.
    void setCollapseQuery(CollapseQuery query) { m_collapseQuery = std::move(query); }
    // `settings` holds the cat's fit and opacity; not owned.
    void setCatSource(CatSource source, SettingsObject* settings);
    void setPaintCat(bool visible);
    bool paintsCat() const { return m_catPainter != nullptr; }

    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags commands) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    int verticalScrollToValue(const QModelIndex& index, const QRect& rect, ScrollHint hint) const;

    // Name of the group whose header or body is under a viewport point; empty when none.
    QString groupNameAt(const QPoint& point);

    VisualGroup* category(const QModelIndex& index) const;
    VisualGroup* category(const QString& name) const;
    VisualGroup* categoryAt(const QPoint& contentPoint, VisualGroup::HitResults& result) const;
    const QList<VisualGroup*>& groups() const { return m_groups; }

    int calculateItemsPerRow() const;
    int contentWidth() const;
    int itemWidth() const { return m_itemWidth; }
    int itemsPerRow() const { return m_itemsPerRow; }
    int spacing() const { return m_spacing; }

public Q_SLOTS:
    void updateGeometries() override;

protected Q_SLOTS:
    void dataChanged(const QModelIndex& topLeft,
                     const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void modelReset();
    void rowsRemoved();
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

Q_SIGNALS:
    void droppedURLs(QList<QUrl> urls);
    void groupStateChanged(QString group, bool collapsed);
    // A tile of this view was dropped on a group; the empty group means no group.
    void instanceDroppedOnGroup(QString id, QString group);

protected:
    bool isIndexHidden(const QModelIndex& index) const override;
    void updateScrollbar();
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    void scrollContentsBy(int dx, int dy) override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    friend struct VisualGroup;

    // Where the last layout put one model row.
    struct ItemPlace
    {
        const VisualGroup* group = nullptr;
        int column = 0;
        int row = 0;
        // Content coordinates.
        QRect rect;
    };
    ItemPlace placeOf(const QModelIndex& index) const;
    // Content rectangle of a model row; invalid when the row is hidden or was not laid out.
    QRect placedRect(int row) const;
    void placeItems();

    QPoint offset() const;
    QRect geometryRect(const QModelIndex& index) const;
    QPair<VisualGroup*, VisualGroup::HitResults> rowDropPos(const QPoint& point);
    QPixmap renderToPixmap(const QModelIndexList& indexes, QRect* rect) const;
    QList<QPair<QRect, QModelIndex>> draggablePaintPairs(const QModelIndexList& indexes, QRect* rect) const;
    void paintWelcome(QPainter& painter, const QRect& exposed);

    QList<VisualGroup*> m_groups;
    CollapseQuery m_collapseQuery;
    CatSource m_catSource;
    SettingsObject* m_catSettings = nullptr;
    int m_leftMargin = 5;
    int m_rightMargin = 5;
    int m_bottomMargin = 5;
    int m_categoryMargin = 5;
    int m_spacing = 5;
    int m_itemWidth = 100;
    int m_itemsPerRow = -1;
    int m_currentCursorColumn = -1;
    // Indexed by model row; rebuilt on every layout and every vertical placement of the groups.
    QList<ItemPlace> m_places;
    CatPainter* m_catPainter = nullptr;

    QPoint m_pressedPosition;
    QPersistentModelIndex m_pressedIndex;
    bool m_pressedAlreadySelected = false;
    VisualGroup* m_pressedCategory = nullptr;
};
