#pragma once

#include <QByteArray>
#include <QString>

// Text entries of PNG images, read from the bytes without decoding the image.
namespace PngText {
// The Latin-1 text of the first uncompressed text entry (Qt writes texts of up to 40 characters so) named
// `keyword` before the image data; a null string when the bytes are no PNG, hold no such entry or end first.
QString find(const QByteArray& png, const QByteArray& keyword);
}  // namespace PngText
