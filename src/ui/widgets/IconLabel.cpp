/*
 * Keeps an icon and a preferred size, and draws the icon into the largest centred square of the
 * widget at each repaint, which setIcon requests.
 */
#include "IconLabel.h"

#include <QPainter>

IconLabel::IconLabel(QWidget* parent, QIcon icon, QSize size) : QWidget(parent), m_size(size), m_icon(std::move(icon))
{
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

QSize IconLabel::sizeHint() const
{
    return m_size;
}

void IconLabel::setIcon(QIcon icon)
{
    m_icon = std::move(icon);
    update();
}

QRect IconLabel::iconSquare(QRect contents)
{
    const int width = contents.width();
    const int height = contents.height();
    if (width < height) {
        contents.setTop(contents.top() + (height - width) / 2);
        contents.setHeight(width);
    } else if (height < width) {
        // For 100 by 40 the left edge moves by 30, then the width becomes 40. setLeft keeps the
        // right edge, so the width must be set last.
        contents.setLeft(contents.left() + (width - height) / 2);
        contents.setWidth(height);
    }
    return contents;
}

void IconLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_icon.paint(&p, iconSquare(contentsRect()), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}
