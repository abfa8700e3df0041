#include "CatPainter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "filesystem/FileIO.h"
#include "filesystem/ImageFile.h"
#include "platform/WorkPool.h"
#include "settings/SettingsObject.h"
#include "tasks/PoolWork.h"
#include "util/MainThreadCheck.h"

namespace {
// An animation is held in memory while it plays: a larger file is not shown rather than taking more.
constexpr qint64 maxAnimatedBytes = 64 * 1024 * 1024;
constexpr int maxStillSide = 4096;
// A scale this small costs less than the hand-over to the pool, and leaves no blank frame.
constexpr qint64 smallScalePixels = 256 * 256;
// Frames that ask for no wait are shown at this pace, as browsers do.
constexpr int defaultFrameDelayMs = 100;

qint64 pixels(const QSize& size)
{
    return qint64(size.width()) * size.height();
}

bool isSmallScale(const QSize& from, const QSize& to)
{
    return pixels(from) <= smallScalePixels && pixels(to) <= smallScalePixels;
}

QImage smoothScaled(const QImage& image, const QSize& size)
{
    if (size.isEmpty() || image.size() == size)
        return image;
    if (!isSmallScale(image.size(), size))
        MainThreadCheck::warnIfMain("smooth-scaling the background cat");
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
}  // namespace

// An animated file decoded frame after frame from memory, looping as often as the file asks. Used by one
// pool run at a time: the next frame is asked for only once the last one has landed.
class CatPainter::Animation
{
public:
    explicit Animation(QByteArray data) : m_data(std::move(data)) { rewind(); }

    // The next frame scaled for `ask`, or a null image once the animation has ended.
    Frame next(const Ask& ask)
    {
        MainThreadCheck::warnIfMain("decoding the background cat");
        QImage image = m_reader->read();
        // Known once the file's header has been read.
        if (!m_loopCount && !image.isNull())
            m_loopCount = m_reader->loopCount();
        if (image.isNull() && m_framesThisLoop > 0 && m_loopCount &&
            (*m_loopCount < 0 || m_loopsPlayed < *m_loopCount)) {
            ++m_loopsPlayed;
            rewind();
            image = m_reader->read();
        }
        if (image.isNull())
            return {};
        ++m_framesThisLoop;
        Frame frame;
        frame.sourceSize = image.size();
        frame.delayMs = m_reader->nextImageDelay();
        frame.image = smoothScaled(image.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                                   drawnSize(image.size(), ask.viewport, ask.fit));
        return frame;
    }

private:
    void rewind()
    {
        m_reader.reset();
        m_buffer = std::make_unique<QBuffer>();
        m_buffer->setData(m_data);
        m_buffer->open(QIODevice::ReadOnly);
        m_reader = std::make_unique<QImageReader>(m_buffer.get());
        m_framesThisLoop = 0;
    }

    const QByteArray m_data;
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QImageReader> m_reader;
    std::optional<int> m_loopCount;
    int m_loopsPlayed = 0;
    int m_framesThisLoop = 0;
};

CatPainter::CatPainter(const QString& path, SettingsObject* settings, QObject* parent)
    : CatPainter([path] { return path; }, settings, parent)
{}

CatPainter::CatPainter(std::function<QString()> where, SettingsObject* settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_frameDue(new QTimer(this))
{
    m_frameDue->setSingleShot(true);
    connect(m_frameDue, &QTimer::timeout, this, &CatPainter::showNextFrame);
    // Handed back through the application: a new cat never waits for the read of the one it replaces.
    runOnPool(
        Platform::workPool(), QCoreApplication::instance(), [where = std::move(where)] { return readPicture(where()); },
        [self = QPointer<CatPainter>(this)](Picture picture) {
            if (self)
                self->show(std::move(picture));
        });
}

CatPainter::Picture CatPainter::readPicture(const QString& path)
{
    MainThreadCheck::warnIfMain("reading the background cat");
    Picture picture;
    QImageReader probe(path);
    if (probe.supportsAnimation() && probe.imageCount() != 1) {
        try {
            picture.animated = FS::readAtMost(path, maxAnimatedBytes);
        } catch (const Exception& e) {
            qWarning().noquote() << "Could not read the background cat:" << e.cause();
        }
        return picture;
    }
    // Converted here once, so no paint converts it again.
    // Never drawn larger than a screen, so never held larger.
    picture.still =
        FS::readImageFile(path, QSize(maxStillSide, maxStillSide)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return picture;
}

QSize CatPainter::drawnSize(const QSize& source, const QSize& viewport, const QString& fit)
{
    if (source.isEmpty() || viewport.isEmpty())
        return {};
    if (fit == "fill")
        return source.scaled(viewport, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // Never enlarged: the target shrinks to the picture before the aspect ratio is kept.
    if (fit == "fit")
        return source.scaled(viewport.boundedTo(source), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return viewport;
}

void CatPainter::show(Picture picture)
{
    if (!picture.animated.isEmpty()) {
        m_animation = std::make_shared<Animation>(std::move(picture.animated));
        decodeNextFrame();
        return;
    }
    m_image = std::move(picture.still);
    emit updateFrame();
}

void CatPainter::paint(QPainter* painter, const QRect& viewport)
{
    const QString fit = m_settings ? m_settings->get("CatFit").toString() : QString("fit");
    const double opacity = m_settings ? m_settings->get("CatOpacity").toDouble() : 100.0;

    QSize size;
    if (m_animation) {
        m_lastAsk = {viewport.size(), fit};
        size = drawnSize(m_frameSourceSize, viewport.size(), fit);
    } else if (!m_image.isNull()) {
        size = drawnSize(m_image.size(), viewport.size(), fit);
        if (!size.isEmpty() && m_shown.size() != size)
            scaleTo(size);
    }
    if (m_shown.isNull() || size.isEmpty())
        return;

    const QRect placed(viewport.right() - size.width() + 1, viewport.bottom() - size.height() + 1, size.width(),
                       size.height());
    const bool smooth = painter->testRenderHint(QPainter::SmoothPixmapTransform);
    // The stand-in for a size still being scaled is stretched the cheap way.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->setOpacity(opacity / 100.0);
    painter->drawPixmap(placed, m_shown);
    painter->setOpacity(1.0);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void CatPainter::scaleTo(const QSize& size)
{
    if (isSmallScale(m_image.size(), size)) {
        m_shown = QPixmap::fromImage(smoothScaled(m_image, size));
        return;
    }
    // A resize asks for many sizes: the newest one waits for the scale running, the others are never scaled.
    m_wantedSize = size;
    if (!m_scaling)
        startScale();
}

void CatPainter::startScale()
{
    m_scaling = true;
    runOnPool(
        Platform::workPool(), QCoreApplication::instance(),
        [image = m_image, size = m_wantedSize] { return smoothScaled(image, size); },
        [self = QPointer<CatPainter>(this)](QImage image) {
            if (self)
                self->scaled(std::move(image));
        });
}

void CatPainter::scaled(QImage image)
{
    m_scaling = false;
    m_shown = QPixmap::fromImage(std::move(image));
    if (m_shown.size() != m_wantedSize)
        startScale();
    emit updateFrame();
}

void CatPainter::decodeNextFrame()
{
    runOnPool(
        Platform::workPool(), QCoreApplication::instance(),
        [animation = m_animation, ask = m_lastAsk] { return animation->next(ask); },
        [self = QPointer<CatPainter>(this)](Frame frame) {
            if (self)
                self->decoded(std::move(frame));
        });
}

void CatPainter::decoded(Frame frame)
{
    // The animation has ended: its last frame stays.
    if (frame.image.isNull())
        return;
    m_nextFrame = std::move(frame);
    // A frame that comes late is shown as soon as it lands.
    if (!m_frameDue->isActive())
        showNextFrame();
}

void CatPainter::showNextFrame()
{
    if (!m_nextFrame)
        return;
    m_shown = QPixmap::fromImage(std::move(m_nextFrame->image));
    m_frameSourceSize = m_nextFrame->sourceSize;
    m_frameDue->start(m_nextFrame->delayMs > 0 ? m_nextFrame->delayMs : defaultFrameDelayMs);
    m_nextFrame.reset();
    emit updateFrame();
    decodeNextFrame();
}
