/*
 * Turns one PNG file into a square thumbnail icon in the shared cache and signals whether that
 * worked.
 */
#include "ThumbnailRunnable.h"

#include <QDebug>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>

ThumbnailRunnable::ThumbnailRunnable(QString path, std::shared_ptr<RWStorage<QString, QIcon>> cache)
    : m_path(std::move(path)), m_cache(std::move(cache))
{}

QImage ThumbnailRunnable::makeThumbnail(const QImage& image)
{
    QImage scaled;
    // The longer side decides: 1920 x 1080 becomes 512 x 288, then 256 x 144. The fast first step
    // leaves few pixels for the smooth one.
    if (image.width() > image.height())
        scaled =
            image.scaledToWidth(512, Qt::FastTransformation).scaledToWidth(thumbnailSize, Qt::SmoothTransformation);
    else
        scaled =
            image.scaledToHeight(512, Qt::FastTransformation).scaledToHeight(thumbnailSize, Qt::SmoothTransformation);
    QImage square(thumbnailSize, thumbnailSize, QImage::Format_ARGB32);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    // Centres the picture: 256 x 144 is drawn at x = 0, y = (256 - 144) / 2 = 56.
    painter.drawImage((thumbnailSize - scaled.width()) / 2, (thumbnailSize - scaled.height()) / 2, scaled);
    painter.end();
    return square;
}

void ThumbnailRunnable::run()
{
    const QFileInfo info(m_path);
    if (info.isDir() || info.suffix().compare("png", Qt::CaseInsensitive) != 0) {
        emit resultEmitter.resultsFailed(m_path);
        return;
    }
    // A cached picture that is not stale counts as ready without reading the file.
    if (!m_cache->stale(m_path)) {
        emit resultEmitter.resultsReady(m_path);
        return;
    }
    const QImage image(m_path);
    if (image.isNull()) {
        emit resultEmitter.resultsFailed(m_path);
        qDebug() << "Error loading screenshot (perhaps too large?):" << m_path;
        return;
    }
    // Stored before the signal, so a receiver finds the icon in the cache.
    m_cache->add(m_path, QIcon(QPixmap::fromImage(makeThumbnail(image))));
    emit resultEmitter.resultsReady(m_path);
}
