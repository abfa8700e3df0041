#include "QuillmereWordmark.h"

#include <QImageReader>
#include <QPainter>
#include <cmath>

#include "QuillmereResources.h"

namespace {
const char* const wordmarkImage = ":/quillmere/wordmark.png";
}  // namespace

QuillmereWordmark::QuillmereWordmark(QWidget* parent, int width) : QLabel(parent)
{
    Quillmere::registerResources();
    // Only the image's header is read here: the picture is decoded when first painted, so a wordmark that is
    // never shown costs no decoding.
    const QSize image = QImageReader(QString::fromLatin1(wordmarkImage)).size();
    const int height =
        image.isEmpty() ? 30 : int(std::lround(double(image.height()) * double(width) / double(image.width())));
    setFixedSize(width, height);
    setAccessibleName("Quillmere");
}

QuillmereWordmark::~QuillmereWordmark() = default;

void QuillmereWordmark::paintEvent(QPaintEvent*)
{
    // Loaded through the pixmap cache: every wordmark shares one decoded picture.
    const QPixmap image(QString::fromLatin1(wordmarkImage));
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRectF(contentsRect()), image, QRectF(image.rect()));
}
