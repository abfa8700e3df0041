#include "QuillmereWordmark.h"

#include <QImageReader>
#include <QPainter>
#include <QThreadPool>
#include <cmath>

#include "QuillmereResources.h"
#include "tasks/PoolWork.h"

namespace {
const char* const wordmarkImage = ":/quillmere/wordmark.png";

// The picture is large beside the size it is shown at, and decoding it took a good part of the main window's
// first paint: the first wordmark made starts the decoding on the pool, and every wordmark shares it.
const AwaitedPoolResult<QImage>& decodedPicture()
{
    static const AwaitedPoolResult<QImage> picture(QThreadPool::globalInstance(),
                                                   [] { return QImage(QString::fromLatin1(wordmarkImage)); });
    return picture;
}
}  // namespace

QuillmereWordmark::QuillmereWordmark(QWidget* parent, int width) : QLabel(parent)
{
    Quillmere::registerResources();
    decodedPicture();
    // Only the image's header is read here.
    const QSize image = QImageReader(QString::fromLatin1(wordmarkImage)).size();
    const int height =
        image.isEmpty() ? 30 : int(std::lround(double(image.height()) * double(width) / double(image.width())));
    setFixedSize(width, height);
    setAccessibleName("Quillmere");
}

QuillmereWordmark::~QuillmereWordmark() = default;

void QuillmereWordmark::paintEvent(QPaintEvent*)
{
    const QRect target = contentsRect();
    const qreal ratio = devicePixelRatioF();
    const QSize device(qRound(target.width() * ratio), qRound(target.height() * ratio));
    if (m_scaled.isNull() || m_scaled.size() != device) {
        const QImage image = decodedPicture().get();
        if (image.isNull() || device.isEmpty())
            return;
        // Scaled once per size: the picture is painted at every repaint of the bars it sits in.
        m_scaled = QPixmap::fromImage(image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_scaled.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.drawPixmap(target.topLeft(), m_scaled);
}
