/*
 * Turns a picture file into a square thumbnail, checking the file's kind before the costlier
 * decoding and the decoded image before any scaling.
 */
#include "ScreenshotThumbnail.h"

#include <QFileInfo>
#include <QPainter>

namespace ScreenshotThumbnail {
QImage fromImage(const QImage& image)
{
    QImage scaled;
    // The longer side decides: 1920 x 1080 becomes 512 x 288, then 256 x 144, and is drawn at (0,
    // 56). The fast first step leaves fewer pixels for the smooth one.
    if (image.width() > image.height())
        scaled = image.scaledToWidth(512, Qt::FastTransformation).scaledToWidth(size, Qt::SmoothTransformation);
    else
        scaled = image.scaledToHeight(512, Qt::FastTransformation).scaledToHeight(size, Qt::SmoothTransformation);
    QImage square(size, size, QImage::Format_ARGB32);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    painter.end();
    return square;
}

Result make(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir() || info.suffix().compare("png", Qt::CaseInsensitive) != 0)
        return {Outcome::NotAScreenshot, {}};
    const QImage image(path);
    if (image.isNull())
        return {Outcome::Unreadable, {}};
    return {Outcome::Made, fromImage(image)};
}
}  // namespace ScreenshotThumbnail
