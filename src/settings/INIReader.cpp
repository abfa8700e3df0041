#include "INIReader.h"

#include <QDataStream>
#include <QIODevice>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

namespace {
// What may stand before a line's first character.
bool isLineBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// What is trimmed around a value and its list items.
bool isValueBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

// "\r\n" and "\n\r" are one line break.
bool isBreakPair(char first, char second)
{
    return isLineBreak(first) && isLineBreak(second) && first != second;
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

// The character a one-letter escape stands for, or 0 when the letter is not one.
char simpleEscape(char c)
{
    switch (c) {
        case 'a':
            return '\a';
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        case 'v':
            return '\v';
        case '"':
        case '\'':
        case '?':
        case '\\':
            return c;
        default:
            return 0;
    }
}

struct Line
{
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype equals = -1;  // the first '=' outside double quotes, or -1
};

// Cuts the text into logical lines. A line ends at a line break or a semicolon outside double quotes; a backslash
// keeps the byte after it (and a line break pair) in the line, which is how a value goes on over several lines;
// a semicolon that starts a line makes the rest of that line a comment.
class LineScanner
{
public:
    LineScanner(QByteArrayView text, qsizetype from) : m_text(text), m_pos(from) {}

    // The end of the last line returned: where a section's entries start after its header.
    qsizetype position() const { return m_pos; }

    bool next(Line& line)
    {
        const qsizetype size = m_text.size();
        qsizetype start = m_pos;
        while (start < size && isLineBlank(m_text[start]))
            ++start;
        qsizetype equals = -1;
        bool inQuotes = false;
        qsizetype i = start;
        while (i < size) {
            const char c = m_text[i];
            if (c == '\\') {
                if (++i < size) {
                    const char escaped = m_text[i++];
                    if (i < size && isBreakPair(escaped, m_text[i]))
                        ++i;
                }
                continue;
            }
            if (c == '"') {
                inQuotes = !inQuotes;
            } else if (c == '=') {
                if (!inQuotes && equals < 0)
                    equals = i;
            } else if (c == ';' && i == start) {
                while (i < size && !isLineBreak(m_text[i]))
                    ++i;
                while (i < size && isLineBlank(m_text[i]))
                    ++i;
                start = i;
                continue;
            } else if ((c == ';' || isLineBreak(c)) && !inQuotes) {
                break;
            }
            ++i;
        }
        m_pos = i;
        line = {start, i, equals};
        return i > start;
    }

private:
    QByteArrayView m_text;
    qsizetype m_pos;
};

// Appends a key or section name as the file spells it: a backslash stands for a slash, and %XX and %UXXXX for
// the UTF-16 unit of that hexadecimal number.
void appendUnescapedKey(QByteArrayView raw, QString& out)
{
    const QString text = QString::fromUtf8(raw);
    if (!text.contains(u'%') && !text.contains(u'\\')) {
        out += text;
        return;
    }
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text.at(i);
        if (c == u'\\') {
            out += u'/';
            ++i;
            continue;
        }
        if (c != u'%' || i == size - 1) {
            out += c;
            ++i;
            continue;
        }
        const bool wide = text.at(i + 1) == u'U';
        const qsizetype digitsStart = i + (wide ? 2 : 1);
        const qsizetype digits = wide ? 4 : 2;
        bool ok = false;
        ushort code = 0;
        if (digitsStart + digits <= size)
            code = QStringView(text).sliced(digitsStart, digits).toUShort(&ok, 16);
        if (!ok) {
            out += u'%';
            ++i;
            continue;
        }
        out += QChar(code);
        i = digitsStart + digits;
    }
}

// A value's text after quotes and escapes, and its items when unquoted commas made it a list.
struct ValueText
{
    QStringList items;
    bool isList = false;
};

qsizetype skipValueBlanks(QByteArrayView raw, qsizetype i)
{
    while (i < raw.size() && isValueBlank(raw[i]))
        ++i;
    return i;
}

// Blanks at the end of an unquoted item are dropped, but not those an escape or a closing quote put before `keep`.
void chopValueBlanks(QString& text, qsizetype keep)
{
    while (text.size() > keep && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
}

ValueText unescapeValue(QByteArrayView raw)
{
    ValueText value;
    // Reserved, so an empty value reads as an empty string, not a null one, as with Qt; items after a comma
    // start out null.
    QString current;
    current.reserve(raw.size());
    // One decoder for the whole value: a UTF-8 sequence split by an escape or a quote still decodes, and an
    // unfinished one at the end is dropped.
    QStringDecoder decoder(QStringDecoder::Utf8);
    bool inQuotes = false;
    bool quoted = false;
    bool chopAtEnd = true;
    qsizetype keep = 0;
    const qsizetype size = raw.size();
    qsizetype i = skipValueBlanks(raw, 0);
    while (i < size) {
        const char c = raw[i];
        if (c == '\\') {
            ++i;
            // A backslash, or "\x", that ends the value keeps the blanks before it.
            if (i == size || (raw[i] == 'x' && i + 1 == size)) {
                chopAtEnd = false;
                break;
            }
            const char escaped = raw[i++];
            if (const char plain = simpleEscape(escaped)) {
                current += QLatin1Char(plain);
            } else if (escaped == 'x' && hexDigitValue(raw[i]) >= 0) {
                char16_t code = 0;
                for (int digit; i < size && (digit = hexDigitValue(raw[i])) >= 0; ++i)
                    code = char16_t(code * 16 + digit);
                current += QChar(code);
            } else if (isOctalDigit(escaped)) {
                char16_t code = char16_t(escaped - '0');
                for (; i < size && isOctalDigit(raw[i]); ++i)
                    code = char16_t(code * 8 + (raw[i] - '0'));
                current += QChar(code);
            } else if (isLineBreak(escaped)) {
                if (i < size && isBreakPair(escaped, raw[i]))
                    ++i;
            }
            // Any other escaped byte is dropped.
            keep = current.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                i = skipValueBlanks(raw, i);
                keep = current.size();
            }
        } else if (c == ',' && !inQuotes) {
            if (!quoted)
                chopValueBlanks(current, keep);
            value.isList = true;
            value.items.append(current);
            current.clear();
            quoted = false;
            keep = 0;
            i = skipValueBlanks(raw, i + 1);
        } else {
            qsizetype end = i + 1;
            while (end < size && raw[end] != '\\' && raw[end] != '"' && raw[end] != ',')
                ++end;
            current += decoder(raw.sliced(i, end - i));
            i = end;
        }
    }
    if (chopAtEnd && !quoted)
        chopValueBlanks(current, keep);
    value.items.append(current);
    return value;
}

// The words of "@Type(a b c)" from the opening parenthesis at `open`. A stray closing parenthesis inside
// ends a word without starting a new one, which is how Qt reads it.
QStringList typedArguments(const QString& text, qsizetype open)
{
    QStringList words;
    QString word;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u')') {
            words.append(word);
        } else if (c == u' ') {
            words.append(word);
            word.clear();
        } else {
            word.append(c);
        }
    }
    return words;
}

QVariant streamedValue(const QString& text, qsizetype payloadStart, QDataStream::Version version)
{
    // The closing parenthesis stays in the bytes: the stream stops where the value ends.
    QByteArray bytes = QStringView(text).sliced(payloadStart).toLatin1();
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    stream.setVersion(version);
    QVariant value;
    stream >> value;
    return value;
}

QVariant typedValue(const QString& text)
{
    if (!text.startsWith(u'@'))
        return text;
    if (text.endsWith(u')')) {
        if (text.startsWith(QLatin1String("@ByteArray(")))
            return QStringView(text).sliced(11).chopped(1).toLatin1();
        if (text.startsWith(QLatin1String("@String(")))
            return QStringView(text).sliced(8).chopped(1).toString();
        if (text.startsWith(QLatin1String("@Variant(")))
            return streamedValue(text, 9, QDataStream::Qt_4_0);
        if (text.startsWith(QLatin1String("@DateTime(")))
            return streamedValue(text, 10, QDataStream::Qt_5_6);
        if (text.startsWith(QLatin1String("@Rect("))) {
            if (const QStringList n = typedArguments(text, 5); n.size() == 4)
                return QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt());
        } else if (text.startsWith(QLatin1String("@Size("))) {
            if (const QStringList n = typedArguments(text, 5); n.size() == 2)
                return QSize(n[0].toInt(), n[1].toInt());
        } else if (text.startsWith(QLatin1String("@Point("))) {
            if (const QStringList n = typedArguments(text, 6); n.size() == 2)
                return QPoint(n[0].toInt(), n[1].toInt());
        } else if (text == QLatin1String("@Invalid()")) {
            return {};
        }
    }
    if (text.startsWith(QLatin1String("@@")))
        return text.sliced(1);
    return text;
}

// A list stays a string list unless an item holds a typed value; "@@" then stands for "@" in every item.
QVariant listValue(const QStringList& items)
{
    const auto typed = std::find_if(items.cbegin(), items.cend(), [](const QString& item) {
        return item.startsWith(u'@') && !item.startsWith(QLatin1String("@@"));
    });
    if (typed != items.cend()) {
        QVariantList values;
        values.reserve(items.size());
        for (const QString& item : items)
            values.append(typedValue(item));
        return values;
    }
    QStringList texts = items;
    for (QString& text : texts) {
        if (text.startsWith(u'@'))
            text.remove(0, 1);
    }
    return texts;
}

QVariant toVariant(QByteArrayView rawValue)
{
    ValueText value = unescapeValue(rawValue);
    if (value.isList)
        return listValue(value.items);
    return typedValue(value.items.constFirst());
}

// Reads the entries of one stretch of a section into `values`; later entries replace earlier ones.
void readEntries(QByteArrayView text, const QString& prefix, QVariantMap& values)
{
    LineScanner lines(text, 0);
    Line line;
    while (lines.next(line)) {
        if (line.equals < 0)
            continue;
        QString key = prefix;
        appendUnescapedKey(text.sliced(line.start, line.equals - line.start).trimmed(), key);
        values.insert(key, toVariant(text.sliced(line.equals + 1, line.end - line.equals - 1)));
    }
}

// The key prefix a section header gives: none for [General], and "General/" for [%General], the form a section
// named General is written in.
QString sectionPrefix(QByteArrayView name)
{
    const QByteArrayView trimmed = name.trimmed();
    if (trimmed.compare("general", Qt::CaseInsensitive) == 0)
        return {};
    QString prefix;
    if (trimmed.compare("%general", Qt::CaseInsensitive) == 0)
        prefix = QString::fromLatin1(trimmed.sliced(1));
    else
        appendUnescapedKey(trimmed, prefix);
    return prefix + u'/';
}

}  // namespace

QString INIReader::normalizedKey(const QString& key)
{
    if (!key.startsWith(u'/') && !key.endsWith(u'/') && !key.contains(QLatin1String("//")))
        return key;
    return key.split(u'/', Qt::SkipEmptyParts).join(u'/');
}

std::optional<QVariantMap> INIReader::read(QByteArrayView text)
{
    // Lines are looked for after a byte order mark, but the first section's text keeps it: decoding the first
    // key drops it again.
    const bool hasByteOrderMark = text.startsWith("\xef\xbb\xbf");

    // Each section's stretches of text, in the order they appear; a section may be opened more than once.
    QMap<QString, QList<QByteArrayView>> sections;
    bool wellFormed = true;
    QString section;
    qsizetype sectionStart = 0;
    LineScanner lines(text, hasByteOrderMark ? 3 : 0);
    Line line;
    while (lines.next(line)) {
        if (text[line.start] != '[')
            continue;
        sections[section].append(text.sliced(sectionStart, line.start - sectionStart));
        const QByteArrayView header = text.sliced(line.start + 1, line.end - line.start - 1);
        qsizetype close = header.indexOf(']');
        if (close < 0) {
            wellFormed = false;
            close = header.size();
        }
        section = sectionPrefix(header.first(close));
        sectionStart = lines.position();
    }
    sections[section].append(text.sliced(sectionStart));
    if (!wellFormed)
        return std::nullopt;

    // Sections in name order, as Qt reads them: a key under [a] replaces "a/key" under [General].
    QVariantMap entries;
    for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
        for (const QByteArrayView stretch : it.value())
            readEntries(stretch, it.key(), entries);
    }

    const auto isPlain = [](const QString& key) { return !key.isEmpty() && normalizedKey(key) == key; };
    if (std::all_of(entries.keyBegin(), entries.keyEnd(), isPlain))
        return entries;

    // Every key is listed as spelled but looked up in its normal form, so "/a" shows the value of "a"; an empty
    // key is listed without a value.
    QVariantMap values;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        values.insert(values.cend(), it.key(),
                      it.key().isEmpty() ? QVariant() : entries.value(normalizedKey(it.key())));
    return values;
}
