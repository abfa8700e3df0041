#include "INIWriter.h"
#include "INIReader.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringEncoder>
#include <QStringList>

namespace {
constexpr char g_hexDigits[] = "0123456789ABCDEF";

// A key or section name: a slash becomes a backslash, and everything but letters, digits, '_', '-' and '.'
// becomes %XX or %UXXXX.
void appendEscapedKey(const QString& key, QByteArray& out)
{
    for (const QChar c : key) {
        const char16_t code = c.unicode();
        if (code == u'/') {
            out += '\\';
        } else if ((code >= u'a' && code <= u'z') || (code >= u'A' && code <= u'Z') || (code >= u'0' && code <= u'9') ||
                   code == u'_' || code == u'-' || code == u'.') {
            out += char(code);
        } else if (code <= 0xff) {
            out += '%';
            out += g_hexDigits[code / 16];
            out += g_hexDigits[code % 16];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += g_hexDigits[(code >> shift) & 0xf];
        }
    }
}

bool isHexDigit(char16_t code)
{
    return (code >= u'0' && code <= u'9') || (code >= u'a' && code <= u'f') || (code >= u'A' && code <= u'F');
}

// One value (or list item) as text: control characters, quotes and backslashes escaped, the whole quoted when it
// holds ';', ',' or '=' or starts or ends with a blank. A byte array or streamed value keeps its bytes as Latin-1,
// escaping those beyond ASCII; any other text is UTF-8.
void appendEscapedText(const QString& text, QByteArray& out)
{
    const bool utf8 = !text.startsWith(QLatin1String("@ByteArray(")) && !text.startsWith(QLatin1String("@Variant(")) &&
                      !text.startsWith(QLatin1String("@DateTime("));
    const qsizetype start = out.size();
    QStringEncoder encoder(QStringEncoder::Utf8);
    bool needsQuotes = false;
    // A hexadecimal escape runs on through every hex digit after it, so those must be escaped too.
    bool escapeHexDigit = false;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code == u';' || code == u',' || code == u'=')
            needsQuotes = true;
        if (escapeHexDigit && isHexDigit(code)) {
            out += "\\x" + QByteArray::number(code, 16);
            continue;
        }
        escapeHexDigit = false;
        switch (code) {
            case u'\0':
                out += "\\0";
                escapeHexDigit = true;
                break;
            case u'\a':
                out += "\\a";
                break;
            case u'\b':
                out += "\\b";
                break;
            case u'\f':
                out += "\\f";
                break;
            case u'\n':
                out += "\\n";
                break;
            case u'\r':
                out += "\\r";
                break;
            case u'\t':
                out += "\\t";
                break;
            case u'\v':
                out += "\\v";
                break;
            case u'"':
            case u'\\':
                out += '\\';
                out += char(code);
                break;
            default:
                // A byte order mark that starts a value or item is dropped where its text is decoded.
                if (code <= 0x1f || (code >= 0x7f && !utf8) || code == 0xfeff) {
                    out += "\\x" + QByteArray::number(code, 16);
                    escapeHexDigit = true;
                } else if (utf8) {
                    // The encoder keeps a lone high surrogate until its partner comes.
                    out += encoder(QStringView(&c, 1));
                } else {
                    out += char(code);
                }
        }
    }
    if (needsQuotes || (out.size() > start && (out.at(start) == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

QString streamed(const QVariant& value, const char* mark, QDataStream::Version version)
{
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(version);
        stream << value;
    }
    return QLatin1String(mark) + QLatin1String(bytes.constData(), bytes.size()) + u')';
}

// The text form of one value, with the type marks that tell the reader what it was.
QString valueText(const QVariant& value)
{
    switch (value.typeId()) {
        case QMetaType::UnknownType:
            return QStringLiteral("@Invalid()");
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            return QLatin1String("@ByteArray(") + QLatin1String(bytes.constData(), bytes.size()) + u')';
        }
        case QMetaType::QString:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Bool:
        case QMetaType::Float:
        case QMetaType::Double: {
            QString text = value.toString();
            if (text.contains(QChar::Null))
                return QLatin1String("@String(") + text + u')';
            if (text.startsWith(u'@'))
                text.prepend(u'@');
            return text;
        }
        case QMetaType::QRect: {
            const QRect rect = value.toRect();
            return QStringLiteral("@Rect(%1 %2 %3 %4)")
                .arg(rect.x())
                .arg(rect.y())
                .arg(rect.width())
                .arg(rect.height());
        }
        case QMetaType::QSize: {
            const QSize size = value.toSize();
            return QStringLiteral("@Size(%1 %2)").arg(size.width()).arg(size.height());
        }
        case QMetaType::QPoint: {
            const QPoint point = value.toPoint();
            return QStringLiteral("@Point(%1 %2)").arg(point.x()).arg(point.y());
        }
        case QMetaType::QDateTime:
            return streamed(value, "@DateTime(", QDataStream::Qt_5_6);
        default:
            return streamed(value, "@Variant(", QDataStream::Qt_4_0);
    }
}

void appendValue(const QVariant& value, QByteArray& out)
{
    // A one-item variant list is streamed whole: as a list of text it would read back as that one item.
    const bool asList = value.typeId() == QMetaType::QStringList ||
                        (value.typeId() == QMetaType::QVariantList && value.toList().size() != 1);
    if (!asList) {
        appendEscapedText(valueText(value), out);
        return;
    }
    const QVariantList items = value.toList();
    // An empty list reads back as no value, which a reader takes for an empty list again.
    if (items.isEmpty()) {
        out += "@Invalid()";
        return;
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ", ";
        appendEscapedText(valueText(items.at(i)), out);
    }
}

}  // namespace

QByteArray INIWriter::write(const QVariantMap& values)
{
    // Section name (empty for the general one) to its keys and values, both in name order.
    QMap<QString, QMap<QString, QVariant>> sections;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString key = INIReader::normalizedKey(it.key());
        if (key.isEmpty())
            continue;
        const qsizetype slash = key.indexOf(u'/');
        if (slash < 0)
            sections[QString()].insert(key, it.value());
        else
            sections[key.left(slash)].insert(key.mid(slash + 1), it.value());
    }

    QByteArray out;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        if (section != sections.cbegin())
            out += '\n';
        QByteArray header;
        appendEscapedKey(section.key(), header);
        if (header.isEmpty())
            out += "[General]";
        else if (header.compare("general", Qt::CaseInsensitive) == 0)
            out += "[%General]";
        else
            out += '[' + header + ']';
        out += '\n';
        for (auto entry = section->cbegin(); entry != section->cend(); ++entry) {
            appendEscapedKey(entry.key(), out);
            out += '=';
            appendValue(entry.value(), out);
            out += '\n';
        }
    }
    return out;
}
