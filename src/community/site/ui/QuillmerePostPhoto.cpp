/*
 * Shows a pixmap scaled to the label's width and acts as an ordinary text label while no photo is
 * set. A new source and each resize lead to reflow, which scales from the kept original, so
 * narrowing and widening again costs no sharpness.
 */
#include "QuillmerePostPhoto.h"

QuillmerePostPhoto::QuillmerePostPhoto(QWidget* parent) : QLabel(parent)
{
    // With an ignored width the layout may make the label narrower than the pixmap it holds;
    // otherwise the photo could not shrink again.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumWidth(0);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
}

void QuillmerePostPhoto::setSource(const QPixmap& source)
{
    m_source = source;
    reflow();
    updateGeometry();
}

bool QuillmerePostPhoto::hasHeightForWidth() const
{
    return !m_source.isNull();
}

int QuillmerePostPhoto::heightForWidth(int width) const
{
    if (m_source.isNull())
        return QLabel::heightForWidth(width);
    // An 800 x 600 photo is 300 high at width 400 and stays 600 high at width 1000.
    return qMax(1, qMin(width, m_source.width()) * m_source.height() / m_source.width());
}

QSize QuillmerePostPhoto::sizeHint() const
{
    if (m_source.isNull())
        return QLabel::sizeHint();
    return {320, heightForWidth(320)};
}

void QuillmerePostPhoto::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    reflow();
}

void QuillmerePostPhoto::reflow()
{
    if (m_source.isNull())
        return;
    const int width = qMax(1, qMin(this->width(), m_source.width()));
    // A height change or a resize beyond the photo's own width shows the same form: it is not scaled again.
    if (width == pixmap().width() && m_shownFrom == m_source.cacheKey())
        return;
    m_shownFrom = m_source.cacheKey();
    setPixmap(m_source.scaledToWidth(width, Qt::SmoothTransformation));
}
