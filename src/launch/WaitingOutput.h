#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "logs/MessageLevel.h"

// A launch's output that waits, in the order it came, while the parse before it runs. What the game prints is
// bounded here: past the limits whole lines and whole log4j events are dropped, never part of an event, and a
// note in the log tells how many lines went. To know where an event ends it follows each of the game's streams
// from its first line, so every read of the launch passes through it, also one that is taken for a parse at once.
class WaitingOutput final
{
public:
    struct Read
    {
        QStringList lines{};
        MessageLevel level = MessageLevel::Launcher;
        QMap<QString, QString> filter{};
        // The round it was shown in: an earlier one's entries are dropped.
        quint64 round = 0;
        // The end of the game's streams: what they still hold is written out.
        bool flush = false;
        // While waiting, a note in place of this many dropped lines of the stream of `level`.
        qsizetype dropped = 0;
        // For the lines of a game stream: which of them begin a piece, a plain line or an event.
        QList<bool> starts{};
    };
    struct Limits
    {
        // Pieces of the game's output, as the log counts its rows.
        qsizetype pieces = 0;
        // What the game's lines take in memory.
        qsizetype bytes = 0;
        // The log keeps its first rows: the newest pieces are dropped, else the oldest.
        bool keepOldest = false;
    };

    // Puts `read` behind the others, merged with the last one where it continues it, and keeps the limits.
    void add(Read read, const Limits& limits);
    // Everything waiting, in order; the notes are the launcher's lines by now.
    QList<Read> take();
    // Drops what the game printed; the end of its streams stays.
    void dropGameOutput();

    bool isEmpty() const { return m_reads.isEmpty(); }
    qsizetype pieces() const { return m_out.waitingStarts + m_err.waitingStarts; }
    qsizetype bytes() const { return m_bytes; }

private:
    struct Stream
    {
        bool inEvent = false;
        // The length of the event so far; one longer than the parser holds is plain text.
        qsizetype eventLength = 0;
        qsizetype waitingStarts = 0;
        // While the newest pieces are dropped: the piece arriving now goes too.
        bool refusing = false;
        // Where that stream's note is, while the newest pieces are dropped.
        qsizetype noteAt = -1;
    };

    static QString droppedNote(qsizetype lines);
    static bool isGameRead(const Read& read);
    Stream& stream(MessageLevel level) { return level == MessageLevel::StdErr ? m_err : m_out; }
    QList<bool> follow(const QStringList& lines, Stream& stream);
    void streamsEnded();
    // Keeps the pieces of `read` that fit the limits and puts a note for the others behind them.
    void addUpToTheLimits(Read read, const Limits& limits);
    // Drops the oldest pieces down to three quarters of the limits, so that it is not done at every read.
    void dropOldest(const Limits& limits);
    void count(const Read& read);
    void append(Read read);

    Stream m_out;
    Stream m_err;
    QList<Read> m_reads;
    qsizetype m_bytes = 0;
    // While the newest pieces are dropped: one did not fit.
    bool m_full = false;
};
