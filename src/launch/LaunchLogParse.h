#pragma once

#include <QList>
#include <QStringList>

#include "launch/CensorFilter.h"
#include "logs/LogModel.h"
#include "logs/LogParser.h"
#include "logs/MessageLevel.h"

// Turns a launch's output into the entries of its log: each of the game's streams is read apart for log4j events,
// an unmarked line has its level guessed with the entry before it, and every text has the secrets of the filter
// replaced. It keeps what the streams left unfinished, so it takes the reads in the order they came, one at a
// time, on any thread.
class LaunchLogParse final
{
public:
    // The game's standard streams, whose text is parsed; the launcher's own lines are only censored.
    static bool isGameStream(MessageLevel level);

    // The entries of one read of `lines` on the stream of `level`.
    QList<LogModel::entry> parse(const QStringList& lines, MessageLevel level, const CensorFilter& filter);
    // What the game's streams still hold once they ended, as plain entries.
    QList<LogModel::entry> flush(const CensorFilter& filter);

private:
    void parseLine(const QString& line, MessageLevel level);
    bool parseXml(const QString& line, MessageLevel level);
    // `line` is the output line the items came from, whose wording tells the level of unmarked text;
    // `level` is the stream it came on.
    void appendParsed(const QList<LogParser::ParsedItem>& items, const QString& line, MessageLevel level);
    void append(MessageLevel level, const QString& text);

    LogParser m_stdoutParser;
    LogParser m_stderrParser;
    // The level of the last entry made, which the guess for a continued line follows.
    MessageLevel m_previous = MessageLevel::Unrecognised;
    // While a read is parsed: its entries so far, and the filter they are censored with.
    QList<LogModel::entry> m_entries;
    const CensorFilter* m_filter = nullptr;
};
