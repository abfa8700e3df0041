#include "QuillmereWordmark.h"

#include <QImageReader>
#include <QPainter>
#include <cmath>
#include <mutex>

#include "QuillmereResources.h"

namespace {
const char* const wordmarkImage = ":/quillmere/wordmark.png";

// Qt spreads the smooth scaling of a picture of 65,536 pixels or more over the thread pool, and a paint on the GUI
// thread then waits behind the start-up's own pool work. The shared picture is kept in the format scaling works
// in, shrunk under that size once (still three times the widest wordmark), so that paints scale it themselves.
QImage decode()
{
    constexpr double inlineScalingPixels = 65535;
    QImage image(QString::fromLatin1(wordmarkImage));
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const double pixels = double(image.width()) * double(image.height());
    if (pixels > inlineScalingPixels) {
        const double shrink = std::sqrt(inlineScalingPixels / pixels);
        image = image.scaled(int(image.width() * shrink), int(image.height() * shrink), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    }
    return image;
}

// The picture is large beside the size it is shown at, and decoding it took a good part of the main window's
// first paint: it is decoded once and shared by every wordmark. A paint never waits for a decoding under way
// elsewhere: it decodes the picture itself.
class SharedPicture
{
public:
    QImage get() const
    {
        const std::lock_guard lock(m_mutex);
        return m_image;
    }
    QImage keep(const QImage& decoded)
    {
        const std::lock_guard lock(m_mutex);
        if (m_image.isNull())
            m_image = decoded;
        return m_image;
    }

private:
    mutable std::mutex m_mutex;
    QImage m_image;
};

SharedPicture& sharedPicture()
{
    static SharedPicture picture;
    return picture;
}
}  // namespace

QuillmereWordmark::QuillmereWordmark(QWidget* parent, int width) : QLabel(parent)
{
    Quillmere::registerResources();
    // Only the image's header is read here.
    const QSize image = QImageReader(QString::fromLatin1(wordmarkImage)).size();
    const int height =
        image.isEmpty() ? 30 : int(std::lround(double(image.height()) * double(width) / double(image.width())));
    setFixedSize(width, height);
    setAccessibleName("Quillmere");
}

QuillmereWordmark::~QuillmereWordmark() = default;

void QuillmereWordmark::decodeAhead()
{
    Quillmere::registerResources();
    if (sharedPicture().get().isNull())
        sharedPicture().keep(decode());
}

void QuillmereWordmark::paintEvent(QPaintEvent*)
{
    const QRect target = contentsRect();
    const qreal ratio = devicePixelRatioF();
    const QSize device(qRound(target.width() * ratio), qRound(target.height() * ratio));
    if (m_scaled.isNull() || m_scaled.size() != device) {
        QImage image = sharedPicture().get();
        if (image.isNull())
            image = sharedPicture().keep(decode());
        if (image.isNull() || device.isEmpty())
            return;
        // Scaled once per size: the picture is painted at every repaint of the bars it sits in.
        m_scaled = QPixmap::fromImage(image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_scaled.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.drawPixmap(target.topLeft(), m_scaled);
}
