#pragma once

#include <QImage>
#include <QString>

// Makes screenshot thumbnails as images, so it can run on a pool thread; the model turns them into pixmaps
// on the GUI thread.
namespace ScreenshotThumbnail {
constexpr int size = 256;

enum class Outcome { Made, NotAScreenshot, Unreadable };

struct Result
{
    Outcome outcome = Outcome::NotAScreenshot;
    QImage image;
};

// The image scaled to 256 on its long side (through 512 with the fast transformation first) and centred on a
// transparent 256 x 256 square.
QImage fromImage(const QImage& image);

// Reads the file at `path` and makes its thumbnail; folders and files without the ".png" ending are no
// screenshots.
Result make(const QString& path);
}  // namespace ScreenshotThumbnail
