/*
 * Keeps its own row count and uses it to choose between the normal tree painting and a centred
 * message. The model hooks bring that count up to date, schedule a repaint if it is zero, and then
 * call the base class. The setters change what currentEmptyString() returns and go through the
 * same update.
 */
#include "VersionListView.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>

VersionListView::VersionListView(QWidget* parent)
    : QTreeView(parent), m_emptyString(tr("No versions are currently available."))
{
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    updateEmptyViewPort();
}

void VersionListView::setModel(QAbstractItemModel* model)
{
    m_itemCount = model ? model->rowCount() : 0;
    updateEmptyViewPort();
    QTreeView::setModel(model);
}

void VersionListView::reset()
{
    m_itemCount = model() ? model()->rowCount() : 0;
    updateEmptyViewPort();
    QTreeView::reset();
}

void VersionListView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    // Both ends are included: rows 2 to 4 add 4 - 2 + 1 = 3.
    m_itemCount += end - start + 1;
    updateEmptyViewPort();
    QTreeView::rowsInserted(parent, start, end);
}

void VersionListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    // The model still holds these rows at this point, so the count comes from the range and not
    // from rowCount().
    m_itemCount -= end - start + 1;
    updateEmptyViewPort();
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
}

void VersionListView::setEmptyString(const QString& emptyString)
{
    m_emptyString = emptyString;
    updateEmptyViewPort();
}

void VersionListView::setEmptyErrorString(const QString& emptyErrorString)
{
    m_emptyErrorString = emptyErrorString;
    updateEmptyViewPort();
}

void VersionListView::setEmptyMode(EmptyMode mode)
{
    m_emptyMode = mode;
    updateEmptyViewPort();
}

QString VersionListView::currentEmptyString() const
{
    return m_emptyMode == ErrorText ? m_emptyErrorString : m_emptyString;
}

void VersionListView::updateEmptyViewPort()
{
#if QT_CONFIG(accessibility)
    setAccessibleDescription(currentEmptyString());
#endif
    // Only schedules a repaint: painting runs later and goes by the count as it is then.
    if (m_itemCount == 0)
        viewport()->update();
}

void VersionListView::paintEvent(QPaintEvent* event)
{
    if (m_itemCount != 0)
        QTreeView::paintEvent(event);
    else
        paintInfoLabel(event);
}

void VersionListView::paintInfoLabel(QPaintEvent* event) const
{
    const QString text = currentEmptyString();
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);

    QFont font("sans", 20);
    font.setWeight(QFont::Bold);

    QRect bounds = viewport()->geometry();
    // The geometry is in the parent's coordinates, where a header pushes the top down, while the
    // painter counts from the viewport's own top.
    bounds.moveTop(0);
    const QRect inner = bounds.adjusted(10, 10, -10, -10);

    const QPalette palette = QApplication::palette();
    const QColor background = palette.color(QPalette::WindowText);
    QColor foreground = palette.color(QPalette::Base);
    foreground.setAlpha(190);

    // fontMetrics() measures with the painter's font, so the font has to be set before the text is
    // measured.
    painter.setFont(font);
    QRect textRect = painter.fontMetrics().boundingRect(inner, Qt::AlignHCenter | Qt::TextWordWrap, text);
    textRect.moveCenter(bounds.center());
    const QRect box = textRect.adjusted(-10, -10, 10, 10);
    if (!event->rect().intersects(box))
        return;

    painter.setBrush(QBrush(background));
    painter.setPen(foreground);
    painter.drawRoundedRect(box, 5.0, 5.0);

    painter.setPen(foreground);
    painter.setFont(font);
    painter.drawText(textRect, Qt::AlignHCenter | Qt::TextWordWrap, text);
}
