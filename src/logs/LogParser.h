#pragma once

#include <QAnyStringView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QXmlStreamReader>
#include <optional>
#include <variant>

#include "logs/MessageLevel.h"

// Splits the game's output, fed one line at a time, into log4j XML events and plain text. Text that may still
// become an event is held until it completes, turns out not to be one, or grows past a bound.
class LogParser
{
public:
    struct LogEntry
    {
        QString logger;
        MessageLevel level;
        QString levelText;
        QDateTime timestamp;
        QString thread;
        QString message;
    };
    struct PlainText
    {
        QString line;
    };
    struct Partial
    {
        QString data;
    };
    using ParsedItem = std::variant<LogEntry, PlainText, Partial>;

    struct Error
    {
        QString text;
        QXmlStreamReader::Error readerError;
    };

    // Held text beyond this many characters is given up as plain text: an event that never closes (a game
    // that died inside one) must not swallow the rest of the log nor cost more at every line.
    static constexpr qsizetype MaxHeldLength = 1 << 20;

    void appendLine(QAnyStringView data);
    QList<ParsedItem> parseAvailable();
    // At the end of the stream: the text still held (an event the game never finished, a last "<") as
    // plain text; the parser starts afresh after it.
    std::optional<PlainText> flush();
    std::optional<Error> getError() const { return m_error; }

    static MessageLevel guessLevel(const QString& line, MessageLevel previous);

private:
    enum class HeadKind { Event, Incomplete, NotEvent };

    std::optional<ParsedItem> parseNext();
    HeadKind scanHead();
    std::optional<LogEntry> parseLog4J();
    std::optional<LogEntry> parseAttributes();
    PlainText takeFront(qsizetype length);
    void resetScan();
    void setError();
    void clearError() { m_error.reset(); }

    QString m_buffer;
    bool m_holding = false;
    QXmlStreamReader m_reader;
    std::optional<Error> m_error;

    // The head scan runs on its own reader and goes on where it stopped while text is held, so a long
    // unfinished event costs time in proportion to its length once, not at every line.
    QXmlStreamReader m_scanner;
    qsizetype m_scanned = 0;
    int m_scanDepth = 0;
    bool m_scanInEvent = false;
    qsizetype m_eventEnd = 0;
};
