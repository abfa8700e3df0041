/*
 * Derives the list's preferred width from its rows and watches its own scroll bar to keep that
 * width current.
 */
#include "PageView.h"

#include <QEvent>
#include <QScrollBar>

#include "PageViewDelegate.h"

PageView::PageView(QWidget* parent) : QListView(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Expanding);
    setItemDelegate(new PageViewDelegate(this));
    verticalScrollBar()->installEventFilter(this);
}

QSize PageView::sizeHint() const
{
    if (!model())
        return QListView::sizeHint();
    int width = sizeHintForColumn(0) + frameWidth() * 2 + 5;
    if (verticalScrollBar()->isVisible())
        width += verticalScrollBar()->width();
    // The height is only a starting value; the expanding vertical policy lets the layout stretch
    // it.
    return QSize(width, 100);
}

bool PageView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == verticalScrollBar() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        updateGeometry();
    return QListView::eventFilter(watched, event);
}
