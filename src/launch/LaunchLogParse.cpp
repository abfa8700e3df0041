/*
 * Turns raw output lines into censored log entries. A line from a game stream is fed to that
 * stream's own parser, and the finished items it gives back become entries; other lines skip the
 * parsers. Both ways end in append(), which censors the text and remembers the level for the next
 * guess. The entries gather in a member that parse() and flush() empty as they return, so calls
 * must not overlap.
 */
#include "LaunchLogParse.h"

#include <QCoreApplication>
#include <utility>
#include <variant>

#include "util/MainThreadCheck.h"

bool LaunchLogParse::isGameStream(MessageLevel level)
{
    return level == MessageLevel::StdOut || level == MessageLevel::StdErr;
}

QList<LogModel::entry> LaunchLogParse::parse(const QStringList& lines, MessageLevel level, const CensorFilter& filter)
{
    // A modded start prints thousands of lines in seconds: the window must not parse them.
    if (isGameStream(level))
        MainThreadCheck::warnIfMain("parsing the game's output");
    // Borrowed for this call only; append() dereferences it unchecked, so it must be set before
    // the first line is handled.
    m_filter = &filter;
    m_entries.reserve(lines.size());
    for (const QString& line : lines)
        parseLine(line, level);
    m_filter = nullptr;
    return std::exchange(m_entries, {});
}

QList<LogModel::entry> LaunchLogParse::flush(const CensorFilter& filter)
{
    MainThreadCheck::warnIfMain("parsing the game's output");
    m_filter = &filter;
    const std::pair<LogParser*, MessageLevel> parsers[] = {{&m_stdoutParser, MessageLevel::StdOut},
                                                           {&m_stderrParser, MessageLevel::StdErr}};
    for (const auto& [parser, level] : parsers) {
        // The unfinished rest takes the same way as a plain line, so its level is also read from a
        // marker or guessed.
        if (const std::optional<LogParser::PlainText> rest = parser->flush())
            appendParsed({*rest}, rest->line, level);
    }
    m_filter = nullptr;
    return std::exchange(m_entries, {});
}

void LaunchLogParse::parseLine(const QString& line, MessageLevel level)
{
    if (parseXml(line, level))
        return;
    append(level, line);
}

bool LaunchLogParse::parseXml(const QString& line, MessageLevel level)
{
    LogParser* parser = nullptr;
    if (level == MessageLevel::StdOut)
        parser = &m_stdoutParser;
    else if (level == MessageLevel::StdErr)
        parser = &m_stderrParser;
    else
        return false;

    parser->appendLine(line);
    const QList<LogParser::ParsedItem> items = parser->parseAvailable();
    // On an error the log gets two entries: this message, then the raw line, which parseLine()
    // adds because of the false returned here.
    if (const std::optional<LogParser::Error> error = parser->getError()) {
        append(MessageLevel::Error,
               QCoreApplication::translate("LaunchTask", "[Log4j Parse Error] Failed to parse log4j log event: %1")
                   .arg(error->text));
        return false;
    }
    // There may be no items yet, as in the middle of an event; the line still counts as handled,
    // or it would also show up raw.
    appendParsed(items, line, level);
    return true;
}

void LaunchLogParse::appendParsed(const QList<LogParser::ParsedItem>& items, const QString& line, MessageLevel level)
{
    for (const LogParser::ParsedItem& item : items) {
        if (const auto* entry = std::get_if<LogParser::LogEntry>(&item)) {
            // One arg() call fills in all five texts together, so a "%1" inside a game message is
            // not taken for a place marker.
            append(entry->level, QStringLiteral("[%1] [%2/%3] [%4]: %5")
                                     .arg(entry->timestamp.toString(QStringLiteral("HH:mm:ss")), entry->thread,
                                          entry->levelText, entry->logger, entry->message));
        } else if (const auto* plain = std::get_if<LogParser::PlainText>(&item)) {
            QString message = plain->line;
            // A shorter text after takeFromLine() is the sign that a marker was found and cut off.
            const qsizetype unmarkedSize = message.size();
            MessageLevel messageLevel = MessageLevel::takeFromLine(message);
            // Only a line without a level marker has its level guessed, from the whole line as it came; a
            // standard-error line the guess cannot place stays one, so it keeps its colour.
            if (message.size() == unmarkedSize)
                messageLevel = LogParser::guessLevel(line, m_previous);
            if (messageLevel == MessageLevel::Unrecognised && level == MessageLevel::StdErr)
                messageLevel = level;
            append(messageLevel, message);
        }
    }
}

void LaunchLogParse::append(MessageLevel level, const QString& text)
{
    m_entries.append({level, censorSecrets(text, *m_filter)});
    // Shared by both streams and the launcher's own lines: the next guess follows whichever entry
    // came last.
    m_previous = level;
}
