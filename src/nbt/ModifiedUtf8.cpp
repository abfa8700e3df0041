/*
 * Converts between Qt's UTF-16 text and Java's modified UTF-8. Encoding takes one UTF-16 unit at a
 * time, so a surrogate pair becomes two three-byte groups, and decoding each group back to its
 * unit rebuilds the pair. Decoding also takes four-byte sequences and does not fail on bad input.
 */
#include "ModifiedUtf8.h"

namespace Nbt {

QByteArray encodeModifiedUtf8(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        // Zero is kept out of this branch and becomes C0 80, so the output holds no zero byte.
        if (unit >= 0x01 && unit <= 0x7F) {
            out.append(char(unit));
        } else if (unit <= 0x7FF) {
            out.append(char(0xC0 | (unit >> 6)));
            out.append(char(0x80 | (unit & 0x3F)));
        } else {
            // U+1F600 is the units D83D DE00 and comes out as ED A0 BD ED B8 80.
            out.append(char(0xE0 | (unit >> 12)));
            out.append(char(0x80 | ((unit >> 6) & 0x3F)));
            out.append(char(0x80 | (unit & 0x3F)));
        }
    }
    return out;
}

QString decodeModifiedUtf8(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    const auto continuation = [&](qsizetype at) { return at < size && (data[at] & 0xC0) == 0x80; };
    qsizetype i = 0;
    while (i < size) {
        const uchar lead = data[i];
        if (lead < 0x80) {
            out.append(QChar(lead));
            i += 1;
        } else if ((lead & 0xE0) == 0xC0 && continuation(i + 1)) {
            out.append(QChar(char16_t(((lead & 0x1F) << 6) | (data[i + 1] & 0x3F))));
            i += 2;
        } else if ((lead & 0xF0) == 0xE0 && continuation(i + 1) && continuation(i + 2)) {
            out.append(QChar(char16_t(((lead & 0x0F) << 12) | ((data[i + 1] & 0x3F) << 6) | (data[i + 2] & 0x3F))));
            i += 3;
        } else if ((lead & 0xF8) == 0xF0 && lead <= 0xF4 && continuation(i + 1) && continuation(i + 2) &&
                   continuation(i + 3)) {
            const char32_t code = (char32_t(lead & 0x07) << 18) | (char32_t(data[i + 1] & 0x3F) << 12) |
                                  (char32_t(data[i + 2] & 0x3F) << 6) | char32_t(data[i + 3] & 0x3F);
            // F0 80 80 80 gives 0 and F4 90 80 80 gives 0x110000: both are out of range.
            if (code >= 0x10000 && code <= 0x10FFFF)
                out.append(QString::fromUcs4(&code, 1));
            else
                out.append(QChar::ReplacementCharacter);
            i += 4;
        } else {
            // Stepping a single byte lets the scan resume at the next good lead: E2 82 41 gives
            // two replacement characters, then A.
            out.append(QChar::ReplacementCharacter);
            i += 1;
        }
    }
    return out;
}

}  // namespace Nbt
