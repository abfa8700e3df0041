/*
 * Reads one gettext file into two hash tables and answers Qt's translation requests from them. The
 * constructor calls reload, which runs a PoParser over the file line by line; the parser gathers
 * one entry in its buffers, and closeEntry files it when the next entry starts or the file ends.
 * find builds the same keys from Qt's arguments, so both sides must agree on the '|' and '@'
 * separators. The tables do not change after construction, so the entry pointers that find returns
 * stay valid as long as the translator lives.
 */
#include "POTranslator.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QHash>
#include <cstring>

#include "util/MainThreadCheck.h"

struct POEntry
{
    QString text;
    bool fuzzy = false;
};

struct POTranslatorPrivate
{
    explicit POTranslatorPrivate(const QString& filename) : filename(filename) {}

    void reload();
    const POEntry* find(const char* context, const char* sourceText, const char* disambiguation) const;

    QString filename;
    // Context, '|' and source text.
    QHash<QByteArray, POEntry> contextEntries;
    // The same, '@' and the disambiguation.
    QHash<QByteArray, POEntry> disambiguationEntries;
    // Set only after a full parse. isEmpty goes by this and not by the tables, so a readable file
    // without entries counts as loaded.
    bool loaded = false;
};

namespace {
// One line of a .po file.
class ParserArray : public QByteArray
{
public:
    explicit ParserArray(const QByteArray& bytes) : QByteArray(bytes) {}

    // Decodes the quoted string that makes up the whole array and appends it to `out`; false, with `out`
    // unchanged, when it is malformed.
    bool chompString(QByteArray& out) const;
};

// Gives -1 for a character that is no digit in `base`: '7' is 7 in base 8, while '9' and 'a' give
// -1 there.
int poDigitValue(char c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}

// 0 means that this is no simple escape. None of the listed escapes stands for a zero byte, so the
// caller can test the result directly; \0 is left to the octal branch there.
char poSimpleEscape(char c)
{
    switch (c) {
        case '"':
            return '"';
        case '\\':
            return '\\';
        case 'a':
            return 7;
        case 'b':
            return 8;
        case 'f':
            return 12;
        case 'n':
            return 10;
        case 'r':
            return 13;
        case 't':
            return 9;
        case 'v':
            return 11;
        default:
            return 0;
    }
}

bool ParserArray::chompString(QByteArray& out) const
{
    if (size() < 2) {
        qDebug() << "String fragment is too short";
        return false;
    }
    if (front() != '"') {
        qDebug() << "String fragment does not start with \"";
        return false;
    }
    if (back() != '"') {
        qDebug() << "String fragment does not end with \", instead, there is" << back();
        return false;
    }
    const qsizetype end = size() - 1;
    // Decoded apart, so that an error halfway leaves `out` as it was and a continuation line adds
    // to what earlier lines gave.
    QByteArray decoded;
    decoded.reserve(end - 1);
    for (qsizetype i = 1; i < end; ++i) {
        const char c = at(i);
        if (c != '\\') {
            decoded.append(c);
            continue;
        }
        // The closing quote is itself escaped: in "ab\" the backslash is at index 3 and `end` is
        // 4, so no character is left for the escape.
        if (i + 1 >= end) {
            qDebug() << "Unterminated escape sequence...";
            return false;
        }
        const char escape = at(++i);
        if (const char plain = poSimpleEscape(escape)) {
            decoded.append(plain);
            continue;
        }
        const bool octal = poDigitValue(escape, 8) >= 0;
        if (!octal && escape != 'x') {
            qDebug() << "Invalid escape sequence character:" << escape;
            return false;
        }
        // Runs of any length; only the low eight bits are kept, so the wrap of a long run does not matter.
        const int base = octal ? 8 : 16;
        // An octal run starts at the character just read, a hex run after the 'x'. So \101 gives
        // (1 * 8 + 0) * 8 + 1 = 65 and \x41 gives 4 * 16 + 1 = 65, both 'A'.
        qsizetype j = octal ? i : i + 1;
        unsigned value = 0;
        while (j < end && poDigitValue(at(j), base) >= 0) {
            value = value * unsigned(base) + unsigned(poDigitValue(at(j), base));
            ++j;
        }
        decoded.append(char(value & 0xff));
        // The loop's own increment then lands on the first character after the digits.
        i = j - 1;
    }
    out.append(decoded);
    return true;
}

QByteArray poContextKey(const QByteArray& context, const QByteArray& sourceText)
{
    return context + '|' + sourceText;
}

enum class PoParseState { Initial, AfterContext, AfterSource, AfterTranslation };

// The state of one parse; the tables reach the translator only when the whole file was read.
class PoParser
{
public:
    bool parse(QFile& file);

    QHash<QByteArray, POEntry> contextEntries;
    QHash<QByteArray, POEntry> disambiguationEntries;

private:
    bool fail(const char* message) const
    {
        qDebug() << message << m_lineNumber;
        return false;
    }
    void closeEntry();
    // A fuzzy comment stands before its entry, when the previous entry may still be open. It
    // therefore waits in m_pendingFuzzy and is moved over only once that entry has been closed.
    void startEntry()
    {
        m_fuzzy = m_pendingFuzzy;
        m_pendingFuzzy = false;
    }
    // False when the parse must stop.
    bool takeLine(const QByteArray& line);

    QByteArray m_context;
    QByteArray m_disambiguation;
    QByteArray m_source;
    QByteArray m_translation;
    bool m_pendingFuzzy = false;
    bool m_fuzzy = false;
    PoParseState m_state = PoParseState::Initial;
    int m_lineNumber = 0;
};

// Files the gathered entry and empties the buffers; an entry with an empty source, such as the
// header of a .po file, is dropped. Context "Menu", source "Open" and disambiguation "verb" go
// into both tables, as "Menu|Open" and "Menu|Open@verb". insert replaces, so among entries with
// the same context and source the last in the file answers requests without a disambiguation.
void PoParser::closeEntry()
{
    if (!m_source.isEmpty()) {
        const POEntry entry{QString::fromUtf8(m_translation), m_fuzzy};
        const QByteArray key = poContextKey(m_context, m_source);
        contextEntries.insert(key, entry);
        if (!m_disambiguation.isEmpty())
            disambiguationEntries.insert(key + '@' + m_disambiguation, entry);
    }
    m_context.clear();
    m_disambiguation.clear();
    m_source.clear();
    m_translation.clear();
}

bool PoParser::takeLine(const QByteArray& line)
{
    static const QByteArray msgctxt("msgctxt ");
    static const QByteArray msgid("msgid ");
    static const QByteArray msgstr("msgstr ");

    if (line.startsWith('#')) {
        if (line.contains(", fuzzy"))
            m_pendingFuzzy = true;
        return true;
    }
    if (line.startsWith('"')) {
        QByteArray* buffer = nullptr;
        // A line that is only a quoted string continues the value of the last keyword taken, so
        // the state picks the buffer.
        switch (m_state) {
            case PoParseState::Initial:
                return fail("Unexpected escaped string during initial state... line:");
            case PoParseState::AfterContext:
                buffer = &m_context;
                break;
            case PoParseState::AfterSource:
                buffer = &m_source;
                break;
            case PoParseState::AfterTranslation:
                buffer = &m_translation;
                break;
        }
        if (!ParserArray(line).chompString(*buffer))
            return fail("Badly formatted string on line:");
        return true;
    }
    if (line.startsWith(msgctxt)) {
        if (m_state == PoParseState::AfterContext || m_state == PoParseState::AfterSource)
            return fail("Unexpected msgctxt line:");
        // The end of an entry shows only when the next one begins. It must be filed before
        // startEntry replaces its fuzzy mark and the buffers are filled again.
        if (m_state == PoParseState::AfterTranslation)
            closeEntry();
        startEntry();
        if (ParserArray(line.mid(msgctxt.size())).chompString(m_context)) {
            // "Menu|verb" becomes context "Menu" and disambiguation "verb"; without a '|' the
            // whole text is the context.
            const QList<QByteArray> parts = m_context.split('|');
            m_context = parts.value(0);
            if (parts.size() > 1 && !parts[1].isEmpty())
                m_disambiguation = parts[1];
            m_state = PoParseState::AfterContext;
        }
        return true;
    }
    if (line.startsWith(msgid)) {
        if (m_state == PoParseState::AfterSource)
            return fail("Unexpected msgid line:");
        if (m_state == PoParseState::AfterTranslation)
            closeEntry();
        // After a msgctxt the entry has already begun; starting it again would overwrite its fuzzy
        // mark with the cleared pending one.
        if (m_state != PoParseState::AfterContext)
            startEntry();
        if (ParserArray(line.mid(msgid.size())).chompString(m_source))
            m_state = PoParseState::AfterSource;
        return true;
    }
    if (line.startsWith(msgstr)) {
        if (m_state != PoParseState::AfterSource)
            return fail("Unexpected msgstr line:");
        if (ParserArray(line.mid(msgstr.size())).chompString(m_translation))
            m_state = PoParseState::AfterTranslation;
        return true;
    }
    qDebug() << "I did not understand line:" << m_lineNumber << ":" << line;
    return true;
}

bool PoParser::parse(QFile& file)
{
    for (; !file.atEnd(); ++m_lineNumber) {
        QByteArray line = file.readLine();
        // Both line-end characters go, the newline first, since chompString wants the quote as the
        // last byte.
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (!takeLine(line))
            return false;
    }
    // No keyword follows the last entry, so it is filed here.
    closeEntry();
    return true;
}
}  // namespace

void POTranslatorPrivate::reload()
{
    MainThreadCheck::warnIfMain("reading a gettext translation file");
    QFile file(filename);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "Failed to open PO file:" << filename << "error:" << file.errorString();
        return;
    }
    PoParser parser;
    // A failed parse leaves both tables empty and `loaded` false; entries read before the error
    // are not used.
    if (!parser.parse(file))
        return;
    contextEntries = std::move(parser.contextEntries);
    disambiguationEntries = std::move(parser.disambiguationEntries);
    loaded = true;
}

const POEntry* POTranslatorPrivate::find(const char* context, const char* sourceText, const char* disambiguation) const
{
    // Every text of every window is looked up here: the key is joined on the stack when it fits.
    const char* contextText = context ? context : "";
    const char* source = sourceText ? sourceText : "";
    const size_t contextSize = qstrlen(contextText);
    const size_t sourceSize = qstrlen(source);
    const size_t keySize = contextSize + 1 + sourceSize;
    char buffer[512];
    QByteArray heapKey;
    char* key = buffer;
    if (keySize > sizeof(buffer)) {
        heapKey.resize(qsizetype(keySize));
        key = heapKey.data();
    }
    memcpy(key, contextText, contextSize);
    key[contextSize] = '|';
    memcpy(key + contextSize + 1, source, sourceSize);
    // Wraps the bytes without copying them, so it must not outlive `buffer` and `heapKey`. The
    // size is passed along, so the key needs no closing zero.
    const QByteArray contextKey = QByteArray::fromRawData(key, qsizetype(keySize));

    // A text with no entry for its disambiguation falls back to the entry for context and source
    // alone.
    if (disambiguation && !disambiguationEntries.isEmpty()) {
        const auto found = disambiguationEntries.constFind(contextKey + '@' + disambiguation);
        if (found != disambiguationEntries.constEnd())
            return &found.value();
    }
    const auto found = contextEntries.constFind(contextKey);
    return found != contextEntries.constEnd() ? &found.value() : nullptr;
}

POTranslator::POTranslator(const QString& filePath, QObject* parent)
    : QTranslator(parent), d(std::make_unique<POTranslatorPrivate>(filePath))
{
    d->reload();
}

POTranslator::~POTranslator() = default;

QString POTranslator::translate(const char* context, const char* sourceText, const char* disambiguation, int n) const
{
    Q_UNUSED(n)
    const POEntry* entry = d->find(context, sourceText, disambiguation);
    // A null string tells Qt that this translator has no answer, so the next installed one is
    // asked.
    if (!entry)
        return QString();
    if (entry->text.isEmpty())
        qDebug() << "Translation entry has no content:" << poContextKey(context ? context : "", sourceText);
    if (entry->fuzzy)
        qDebug() << "Translation entry is fuzzy:" << poContextKey(context ? context : "", sourceText) << "->"
                 << entry->text;
    return entry->text;
}

bool POTranslator::isEmpty() const
{
    return !d->loaded;
}
