/*
 * Turns a process's raw output into line signals, bounding the bytes that wait to be split. Each
 * ready signal leads to read(), which takes what fits and counts the rest as a gap, then add()
 * queues it on m_reads. The split runs there on Streams, which keeps one decoder per channel, and
 * its pieces come back to tell(), which emits them. m_held rises in add() and falls when a split
 * lands, so it covers waiting and running batches alike.
 */
#include "ProcessOutputLines.h"

#include <QPointer>
#include <algorithm>
#include <utility>

struct ProcessOutputLines::Streams
{
    Streams(QStringConverter::Encoding encoding, qsizetype maxLineLength)
        : out(encoding, maxLineLength), err(encoding, maxLineLength)
    {}

    StreamLines& of(QProcess::ProcessChannel channel) { return channel == QProcess::StandardOutput ? out : err; }

    void takeLeftovers(QList<Piece>& into)
    {
        // Standard output's rest comes before standard error's, and a stream with no rest adds no
        // piece.
        for (const QProcess::ProcessChannel channel : {QProcess::StandardOutput, QProcess::StandardError}) {
            if (QString rest = of(channel).takeLeftover(); !rest.isEmpty())
                into.append({{rest}, channel, true});
        }
    }

    Split split(const QList<Read>& reads)
    {
        Split split;
        split.pieces.reserve(reads.size());
        for (const Read& read : reads) {
            split.bytes += read.bytes.size();
            if (read.skipped > 0) {
                // The text before the gap is no beginning of the text after it.
                takeLeftovers(split.pieces);
                split.pieces.append({{}, read.channel, false, read.skipped});
            } else {
                split.pieces.append({of(read.channel).take(read.bytes), read.channel});
            }
        }
        return split;
    }

    StreamLines out;
    StreamLines err;
};

ProcessOutputLines::ProcessOutputLines(QProcess* process, QStringConverter::Encoding encoding, Bounds bounds)
    : QObject(process)
    , m_process(process)
    , m_maxHeld(std::max<qsizetype>(bounds.maxHeldBytes, 1))
    , m_streams(std::make_shared<Streams>(encoding, bounds.maxLineLength))
    , m_reads(
          this,
          QStringLiteral("a process's output"),
          [streams = m_streams](const QList<Read>& reads) { return streams->split(reads); },
          [this](const Split& split) {
              // Counted down before tell(), whose hearers may delete this object.
              m_held -= split.bytes;
              tell(split.pieces);
          },
          // Reads of one stream in a row split as one: a character or line cut between them comes out whole.
          [](Read& last, Read& next) {
              // A gap stays an item of its own, since split() gives up both streams' unfinished
              // text where it stands.
              if (last.channel != next.channel || last.skipped > 0 || next.skipped > 0)
                  return false;
              last.bytes += next.bytes;
              return true;
          })
{
    connect(process, &QProcess::readyReadStandardOutput, this, [this] { read(QProcess::StandardOutput); });
    connect(process, &QProcess::readyReadStandardError, this, [this] { read(QProcess::StandardError); });
}

ProcessOutputLines::~ProcessOutputLines() = default;

void ProcessOutputLines::read(QProcess::ProcessChannel channel)
{
    QByteArray bytes =
        channel == QProcess::StandardOutput ? m_process->readAllStandardOutput() : m_process->readAllStandardError();
    const qsizetype room = std::max<qsizetype>(m_maxHeld - m_held, 0);
    // An earlier gap goes in ahead of these bytes, at its place in the output. While there is no
    // room it keeps growing, so several dropped reads are told as one.
    if (room > 0 && m_skipped > 0)
        add({{}, channel, std::exchange(m_skipped, 0)});
    // With a bound of 100 and 90 held, a read of 25 keeps its first 10 bytes and adds 15 to
    // m_skipped, which the next read that finds room, or the end, passes on.
    if (bytes.size() > room) {
        m_skipped += bytes.size() - room;
        bytes.truncate(room);
    }
    if (!bytes.isEmpty())
        add({std::move(bytes), channel});
}

void ProcessOutputLines::add(Read read)
{
    m_held += read.bytes.size();
    m_reads.add(std::move(read));
}

void ProcessOutputLines::stopReading()
{
    disconnect(m_process, nullptr, this, nullptr);
}

void ProcessOutputLines::afterLastLines(const QObject* context, std::function<void()> end)
{
    // No later read may come to pass on the last gap. The channel is a filler: tell() emits only
    // the count.
    if (m_skipped > 0)
        add({{}, QProcess::StandardOutput, std::exchange(m_skipped, 0)});
    m_reads.afterLanded([this, context = QPointer<const QObject>(context), end = std::move(end)] {
        QList<Piece> rest;
        m_streams->takeLeftovers(rest);
        // tell() goes first: its hearers may delete this object or the context, and `end` runs
        // only if both are left.
        if (tell(rest) && context)
            end();
    });
}

bool ProcessOutputLines::tell(const QList<Piece>& pieces)
{
    const QPointer<ProcessOutputLines> self(this);
    for (const Piece& piece : pieces) {
        if (piece.skipped > 0)
            emit skipped(piece.skipped);
        else if (piece.unfinished)
            emit unfinishedLine(piece.lines.constFirst(), piece.channel);
        else
            emit lines(piece.lines, piece.channel);
        if (!self)
            return false;
    }
    return true;
}
