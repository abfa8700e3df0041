#include "QuillmereWordmark.h"

#include <QPainter>
#include <cmath>

#include "QuillmereResources.h"

QuillmereWordmark::QuillmereWordmark(QWidget* parent, int width) : QLabel(parent)
{
    Quillmere::registerResources();
    const QPixmap image(":/quillmere/wordmark.png");
    setPixmap(image);
    const int height =
        image.isNull() ? 30 : int(std::lround(double(image.height()) * double(width) / double(image.width())));
    setFixedSize(width, height);
    setAccessibleName("Quillmere");
}

QuillmereWordmark::~QuillmereWordmark() = default;

void QuillmereWordmark::paintEvent(QPaintEvent*)
{
    const QPixmap image = pixmap();
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRectF(contentsRect()), image, QRectF(image.rect()));
}
