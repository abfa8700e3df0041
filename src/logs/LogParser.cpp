/*
 * Cuts text that arrives in pieces into plain text and log4j events. appendLine gathers the text
 * in m_buffer, parseAvailable takes finished items off its front, and flush gives up whatever is
 * left as plain text. For markup, scanHead first finds out with m_scanner whether a whole event
 * stands at the front, and parseLog4J then reads it afresh with m_reader. The scan resumes where
 * it stopped, so a change to the buffer's front must go with resetScan. guessLevel stands apart
 * and works on a single plain line.
 */
#include "LogParser.h"

#include <QRegularExpression>
#include <algorithm>

namespace {
// Both readers run with namespace processing off, so the prefix arrives as part of the name and
// needs no declaration in the text.
bool isEventName(QStringView name)
{
    return name.compare(u"log4j:Event", Qt::CaseInsensitive) == 0;
}

bool isMessageName(QStringView name)
{
    return name.compare(u"log4j:Message", Qt::CaseInsensitive) == 0;
}

bool isBlank(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// True when `text` is, or may still grow into, the start tag of an event.
bool isPotentialLog4JStart(QStringView text)
{
    static constexpr QStringView eventStart = u"<log4j:event";
    if (text.isEmpty() || text.front() != u'<')
        return false;
    // Only the shared length is compared: "<lo" passes as a beginning, and so does
    // "<log4j:Events", whose full name scanHead then turns down.
    const qsizetype compared = std::min(text.size(), eventStart.size());
    return text.first(compared).compare(eventStart.first(compared), Qt::CaseInsensitive) == 0;
}

const QString unreachableText = QStringLiteral("unreachable: already verified this was a complete log4j:Event");
}  // namespace

void LogParser::appendLine(QAnyStringView data)
{
    // Only a parse that ended in Partial sets m_holding, so the line feed goes between the lines
    // of an unfinished event and not after text already taken.
    if (m_holding) {
        m_buffer += u'\n';
        m_holding = false;
    }
    m_buffer += data.toString();
}

QList<LogParser::ParsedItem> LogParser::parseAvailable()
{
    QList<ParsedItem> items;
    while (true) {
        std::optional<ParsedItem> item = parseNext();
        if (m_error)
            return {};
        // A Partial is not handed on; its text stays in the buffer and the next appended line
        // continues it.
        if (!item || std::holds_alternative<Partial>(*item))
            return items;
        items.append(std::move(*item));
    }
}

std::optional<LogParser::PlainText> LogParser::flush()
{
    clearError();
    if (m_buffer.isEmpty())
        return std::nullopt;
    // An event still waiting for its end comes out here as plain text.
    return takeFront(m_buffer.size());
}

std::optional<LogParser::ParsedItem> LogParser::parseNext()
{
    clearError();
    if (m_buffer.isEmpty())
        return std::nullopt;
    // Most game output has no markup at all; it never needs the XML reader.
    if (isBlank(m_buffer) || !m_buffer.contains(u'<'))
        return takeFront(m_buffer.size());

    switch (scanHead()) {
        case HeadKind::Event: {
            const qsizetype end = m_eventEnd;
            std::optional<LogEntry> entry = parseLog4J();
            if (!entry) {
                // The pipeline shows the raw line with the error, so the rejected text is dropped here.
                m_buffer.clear();
                resetScan();
                return std::nullopt;
            }
            // parseLog4J leaves the buffer as it is, so the event is removed here, up to its end
            // tag; text behind it on the same line stays for the next call.
            takeFront(end > 0 && end <= m_buffer.size() ? end : m_buffer.size());
            return *entry;
        }
        case HeadKind::Incomplete:
            // An event that never closes is given up as plain text past this length, which bounds
            // the buffer and ends the wait.
            if (m_buffer.size() > MaxHeldLength)
                return takeFront(m_buffer.size());
            m_holding = true;
            return Partial{m_buffer};
        case HeadKind::NotEvent:
            break;
    }

    // A head that looks like an event but is not one is plain text up to the next possible event.
    const qsizetype from = isPotentialLog4JStart(m_buffer) ? 1 : 0;
    // For "x <" this returns "x " as plain text and leaves "<", which the next call holds as a
    // possible event. For "a<b" no place fits and the whole buffer is plain.
    for (qsizetype at = m_buffer.indexOf(u'<', from); at >= 0; at = m_buffer.indexOf(u'<', at + 1)) {
        if (!isPotentialLog4JStart(QStringView(m_buffer).sliced(at)))
            continue;
        if (!isBlank(QStringView(m_buffer).first(at)))
            return takeFront(at);
        // Blanks before a possible event are dropped. The nested call starts at its "<", so any
        // text before a later "<" is no longer blank and the recursion goes one level deep at
        // most.
        m_buffer.remove(0, at);
        resetScan();
        return parseNext();
    }
    return takeFront(m_buffer.size());
}

LogParser::HeadKind LogParser::scanHead()
{
    // Zero marks a new front: the scanner starts over, so its character offsets count from the
    // buffer's start and m_eventEnd can serve as a length.
    if (m_scanned == 0) {
        m_scanner.clear();
        m_scanner.setNamespaceProcessing(false);
        m_scanDepth = 0;
        m_scanInEvent = false;
    }
    if (m_scanned < m_buffer.size()) {
        // Only text added since the last scan is fed in, so an event spread over many lines is not
        // read from its start for each of them.
        m_scanner.addData(m_buffer.sliced(m_scanned));
        m_scanned = m_buffer.size();
    }
    // A reader that ran out of text resumes with the next read after more is added.
    while (true) {
        const QXmlStreamReader::TokenType token = m_scanner.readNext();
        if (m_scanner.hasError())
            break;
        if (token == QXmlStreamReader::StartElement) {
            // Just the outermost element must be an event; elements inside it only change the
            // depth.
            if (!m_scanInEvent && !isEventName(m_scanner.qualifiedName()))
                return HeadKind::NotEvent;
            m_scanInEvent = true;
            ++m_scanDepth;
        } else if (token == QXmlStreamReader::EndElement && --m_scanDepth == 0) {
            m_eventEnd = m_scanner.characterOffset();
            return HeadKind::Event;
        } else if (token == QXmlStreamReader::EndDocument) {
            break;
        }
    }
    // Running out of text is the only error that more lines can mend; broken markup is never an event.
    if (m_scanner.error() == QXmlStreamReader::PrematureEndOfDocumentError && isPotentialLog4JStart(m_buffer))
        return HeadKind::Incomplete;
    return HeadKind::NotEvent;
}

std::optional<LogParser::LogEntry> LogParser::parseLog4J()
{
    m_reader.clear();
    m_reader.setNamespaceProcessing(false);
    m_reader.addData(m_buffer);
    // The caller has already seen a complete event, so running out of text or meeting another
    // element here is reported as an error, not as a partial item.
    const auto unreachable = [this] {
        m_reader.raiseError(unreachableText);
        setError();
        return std::nullopt;
    };
    while (m_reader.readNext() != QXmlStreamReader::StartElement) {
        if (m_reader.hasError())
            return unreachable();
    }
    if (!isEventName(m_reader.qualifiedName()))
        return unreachable();

    std::optional<LogEntry> entry = parseAttributes();
    if (!entry) {
        setError();
        return std::nullopt;
    }

    // Counts the event itself as 1. A message is read through its own end tag by the inner loop,
    // so it leaves this count alone.
    int depth = 1;
    bool hasMessage = false;
    while (!m_reader.hasError()) {
        const QXmlStreamReader::TokenType token = m_reader.readNext();
        if (token == QXmlStreamReader::StartElement && isMessageName(m_reader.qualifiedName())) {
            // The message's own end tag closes it; nested elements only add their text.
            QString message;
            int messageDepth = 1;
            // For a message holding a<b>c</b>d the depth goes 1, 2, 1, 0 and the text becomes
            // "acd".
            while (messageDepth > 0 && !m_reader.hasError()) {
                const QXmlStreamReader::TokenType inner = m_reader.readNext();
                if (inner == QXmlStreamReader::Characters)
                    message += m_reader.text();
                else if (inner == QXmlStreamReader::StartElement)
                    ++messageDepth;
                else if (inner == QXmlStreamReader::EndElement)
                    --messageDepth;
            }
            entry->message = message;
            hasMessage = true;
        } else if (token == QXmlStreamReader::StartElement) {
            ++depth;
        } else if (token == QXmlStreamReader::EndElement && --depth == 0) {
            // An empty message element is enough; only an event without one is rejected.
            if (!hasMessage) {
                m_reader.raiseError(QStringLiteral("log4j:Event Missing required attribute: message"));
                setError();
                return std::nullopt;
            }
            return entry;
        }
    }
    return unreachable();
}

std::optional<LogParser::LogEntry> LogParser::parseAttributes()
{
    // An event without a level attribute stays at Info.
    LogEntry entry{QString(), MessageLevel::Info, QString(), QDateTime(), QString(), QString()};
    const QXmlStreamAttributes attributes = m_reader.attributes();
    for (const QXmlStreamAttribute& attribute : attributes) {
        const QStringView name = attribute.qualifiedName();
        const QString value = attribute.value().trimmed().toString();
        if (name == u"logger") {
            entry.logger = value;
        } else if (name == u"thread") {
            entry.thread = value;
        } else if (name == u"timestamp") {
            if (value.isEmpty()) {
                m_reader.raiseError(QStringLiteral("log4j:Event Missing required attribute: timestamp"));
                return std::nullopt;
            }
            entry.timestamp = QDateTime::fromMSecsSinceEpoch(value.toLongLong());
        } else if (name == u"level") {
            entry.levelText = value;
            entry.level = MessageLevel::fromName(value);
        }
    }
    // Checked after the loop because attributes come in any order; values are trimmed, so a blank
    // logger counts as missing.
    if (entry.logger.isEmpty()) {
        m_reader.raiseError(QStringLiteral("log4j:Event Missing required attribute: logger"));
        return std::nullopt;
    }
    return entry;
}

LogParser::PlainText LogParser::takeFront(qsizetype length)
{
    // The text is copied out before the removal; length must not exceed the buffer's size.
    PlainText text{m_buffer.first(length)};
    m_buffer.remove(0, length);
    resetScan();
    return text;
}

void LogParser::resetScan()
{
    m_holding = false;
    m_scanned = 0;
}

void LogParser::setError()
{
    m_error = Error{m_reader.errorString(), m_reader.error()};
}

// The first test that fits decides, so their order matters: a line with both "[INFO]" and
// "Exception: " is Info.
MessageLevel LogParser::guessLevel(const QString& line, MessageLevel previous)
{
    static const QRegularExpression lineWithLevel(
        QStringLiteral("^\\[(?<timestamp>[0-9:]+)\\] \\[[^/]+/(?<level>[^\\]]+)\\]"));
    // "[12:34:56] [main/WARN] text" yields "WARN"; a line with such a head skips the marker tests
    // below.
    const QRegularExpressionMatch match = lineWithLevel.match(line);
    if (match.hasMatch())
        return MessageLevel::fromName(match.captured(u"level"));

    const auto containsAny = [&line](std::initializer_list<QStringView> markers) {
        return std::any_of(markers.begin(), markers.end(), [&line](QStringView m) { return line.contains(m); });
    };
    if (containsAny({u"[INFO]", u"[CONFIG]", u"[FINE]", u"[FINER]", u"[FINEST]"}))
        return MessageLevel::Info;
    if (containsAny({u"[SEVERE]", u"[STDERR]"}))
        return MessageLevel::Error;
    if (line.contains(u"[WARNING]"))
        return MessageLevel::Warning;
    if (line.contains(u"[DEBUG]"))
        return MessageLevel::Debug;
    if (containsAny({u"Exception: ", u"Throwable: "}))
        return MessageLevel::Error;
    if (line.startsWith(u"Caused by: ") || line.startsWith(u"Exception in thread"))
        return MessageLevel::Error;
    if (line.contains(u"overwriting existing"))
        return MessageLevel::Fatal;
    // An indented line, such as a stack frame below an exception, takes the level the caller
    // passed for the line before.
    if (line.startsWith(u'\t') || line.startsWith(u' '))
        return previous;
    return MessageLevel::Unrecognised;
}
