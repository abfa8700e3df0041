#include "CatPainter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QMovie>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>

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
}  // namespace

CatPainter::CatPainter(const QString& path, SettingsObject* settings, QObject* parent)
    : CatPainter([path] { return path; }, settings, parent)
{}

CatPainter::CatPainter(std::function<QString()> where, SettingsObject* settings, QObject* parent)
    : QObject(parent), m_settings(settings)
{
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

void CatPainter::show(Picture picture)
{
    if (!picture.animated.isEmpty()) {
        auto* buffer = new QBuffer(this);
        buffer->setData(picture.animated);
        buffer->open(QIODevice::ReadOnly);
        m_movie = new QMovie(buffer, QByteArray(), this);
        if (m_movie->isValid()) {
            connect(m_movie, &QMovie::frameChanged, this, &CatPainter::updateFrame);
            m_movie->start();
        } else {
            delete m_movie;
            m_movie = nullptr;
        }
    }
    m_image = std::move(picture.still);
    emit updateFrame();
}

void CatPainter::paint(QPainter* painter, const QRect& viewport)
{
    QImage frame = m_image;
    if (m_movie && m_movie->isValid())
        frame = m_movie->currentImage();

    const QString fit = m_settings ? m_settings->get("CatFit").toString() : QString("fit");
    const double opacity = m_settings ? m_settings->get("CatOpacity").toDouble() : 100.0;
    painter->setOpacity(opacity / 100.0);

    QSize target = viewport.size();
    Qt::AspectRatioMode aspect = Qt::IgnoreAspectRatio;
    if (fit == "fill") {
        aspect = Qt::KeepAspectRatio;
    } else if (fit == "fit") {
        // Never enlarged: the target shrinks to the picture before the aspect ratio is kept.
        target = target.boundedTo(frame.size());
        aspect = Qt::KeepAspectRatio;
    }
    if (!frame.isNull())
        frame = scaledFrame(frame, target, aspect);

    const QRect placed(viewport.right() - frame.width() + 1, viewport.bottom() - frame.height() + 1, frame.width(),
                       frame.height());
    painter->drawImage(placed, frame);
    painter->setOpacity(1.0);
}

QImage CatPainter::scaledFrame(const QImage& frame, const QSize& target, Qt::AspectRatioMode aspect)
{
    // The view repaints at every hover and progress tick: a frame is scaled once per size.
    if (m_scaledFrom != frame.cacheKey() || m_scaledTarget != target || m_scaledAspect != aspect) {
        m_scaled = frame.scaled(target, aspect, Qt::SmoothTransformation);
        m_scaledFrom = frame.cacheKey();
        m_scaledTarget = target;
        m_scaledAspect = aspect;
    }
    return m_scaled;
}
