#include "PngText.h"

namespace PngText {
namespace {
const QByteArray g_signature("\x89PNG\r\n\x1a\n", 8);

quint32 bigEndian32(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}
}  // namespace

QString find(const QByteArray& png, const QByteArray& keyword)
{
    if (!png.startsWith(g_signature))
        return {};
    // Each chunk: a 4-byte length, a 4-byte type, the data, a 4-byte checksum.
    qsizetype at = g_signature.size();
    while (png.size() - at >= 12) {
        const quint32 length = bigEndian32(png.constData() + at);
        const QByteArray type = png.mid(at + 4, 4);
        if (length > quint32(png.size() - at - 12))
            return {};
        if (type == "IDAT" || type == "IEND")
            return {};
        if (type == "tEXt") {
            const QByteArray data = png.mid(at + 8, qsizetype(length));
            const qsizetype separator = data.indexOf('\0');
            if (separator >= 0 && data.left(separator) == keyword)
                return QString::fromLatin1(data.mid(separator + 1));
        }
        at += 12 + qsizetype(length);
    }
    return {};
}
}  // namespace PngText
