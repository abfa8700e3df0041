/*
 * Holds the game's output until take() collects it, within limits on pieces and bytes. A piece is
 * a plain line or a log4j event spread over several lines; follow() marks where each one starts,
 * separately for the two streams, so that an event is kept or dropped as one. Past a limit, add()
 * either refuses new pieces or drops the oldest, and a note in the stream's place counts the lines
 * lost. Flushes and reads from outside the game's streams keep their place in the order but count
 * towards no limit.
 */
#include "WaitingOutput.h"

#include <QCoreApplication>
#include <QLatin1StringView>
#include <algorithm>
#include <limits>
#include <utility>

#include "launch/LaunchLogParse.h"
#include "logs/LogParser.h"

namespace {
constexpr QLatin1StringView eventOpen("<log4j:Event");
constexpr QLatin1StringView eventClose("</log4j:Event");
// A line's text and what holding it costs besides.
constexpr qsizetype lineOverhead = 48;

// A line of 10 characters counts as 10 * 2 + 48 = 68 bytes, so even a flood of empty lines reaches
// the byte limit.
qsizetype lineBytes(const QString& line)
{
    return line.size() * qsizetype(sizeof(QChar)) + lineOverhead;
}
}  // namespace

QString WaitingOutput::droppedNote(qsizetype lines)
{
    // The count is cut to the int range because translate() takes an int for %n.
    return QCoreApplication::translate("LaunchTask",
                                       "Dropped %n line(s) of the game's output here because the game printed "
                                       "them faster than the log could show them.",
                                       nullptr, int(std::min<qsizetype>(lines, std::numeric_limits<int>::max())));
}

bool WaitingOutput::isGameRead(const Read& read)
{
    // A note carries the level of its stream, so only its dropped count tells it from real output.
    return !read.flush && read.dropped == 0 && LaunchLogParse::isGameStream(read.level);
}

// Gives one flag per line, true where a piece starts, and carries the event state over to the
// stream's next read. An opening line, a message line, a closing line and a plain line give true,
// false, false, true.
QList<bool> WaitingOutput::follow(const QStringList& lines, Stream& stream)
{
    QList<bool> starts;
    starts.reserve(lines.size());
    for (const QString& line : lines) {
        // The parser gives an event up as plain text once it grows past what it holds.
        if (stream.inEvent && stream.eventLength + line.size() + 1 > LogParser::MaxHeldLength)
            stream.inEvent = false;
        // Taken before the line's own markup is looked at: an opening line starts a piece, while a
        // closing line still belongs to the event it ends.
        starts.append(!stream.inEvent);
        // Most lines have no markup at all.
        if (line.contains(u'<')) {
            const qsizetype opened = line.lastIndexOf(eventOpen, -1, Qt::CaseInsensitive);
            const qsizetype closed = line.lastIndexOf(eventClose, -1, Qt::CaseInsensitive);
            // The last tag on the line decides. An event opened and closed on one line leaves none
            // open; a line that closes one event and opens another leaves the new one open, with
            // its length counted afresh.
            if (opened > closed) {
                if (!stream.inEvent || closed >= 0)
                    stream.eventLength = 0;
                stream.inEvent = true;
            } else if (closed >= 0) {
                stream.inEvent = false;
            }
        }
        if (stream.inEvent)
            stream.eventLength += line.size() + 1;
    }
    return starts;
}

void WaitingOutput::streamsEnded()
{
    // The parse writes out what its streams hold and starts afresh.
    for (Stream* each : {&m_out, &m_err}) {
        // Otherwise an event cut off by the flush would swallow the next line as its continuation.
        each->inEvent = false;
        each->eventLength = 0;
    }
}

void WaitingOutput::add(Read read, const Limits& limits)
{
    if (!isGameRead(read)) {
        if (read.flush)
            streamsEnded();
        append(std::move(read));
        return;
    }
    // Runs for every game read, whichever limit mode applies, since the next read's flags depend
    // on the state left here.
    read.starts = follow(read.lines, stream(read.level));
    if (limits.keepOldest) {
        addUpToTheLimits(std::move(read), limits);
        return;
    }
    count(read);
    append(std::move(read));
    if (pieces() > limits.pieces || m_bytes > limits.bytes)
        dropOldest(limits);
}

void WaitingOutput::count(const Read& read)
{
    Stream& counted = stream(read.level);
    for (qsizetype i = 0; i < read.lines.size(); ++i) {
        m_bytes += lineBytes(read.lines.at(i));
        if (read.starts.at(i))
            ++counted.waitingStarts;
    }
}

void WaitingOutput::addUpToTheLimits(Read read, const Limits& limits)
{
    Stream& from = stream(read.level);
    Read kept{{}, read.level, read.filter, read.round};
    qsizetype refused = 0;
    for (qsizetype i = 0; i < read.lines.size(); ++i) {
        const QString& line = read.lines.at(i);
        const bool start = read.starts.at(i);
        // A piece is taken whole or not at all, and none after the first that did not fit.
        if (start) {
            // Decided only at a piece's start; its further lines follow that decision, even past
            // the byte limit or into later reads. Once m_full is set, both streams refuse new
            // pieces until the waiting output is taken or dropped, while an event already accepted
            // in the other stream may still finish.
            from.refusing = m_full || pieces() >= limits.pieces || m_bytes + lineBytes(line) > limits.bytes;
            m_full = from.refusing;
        }
        if (from.refusing) {
            ++refused;
            continue;
        }
        m_bytes += lineBytes(line);
        if (start)
            ++from.waitingStarts;
        kept.lines.append(line);
        kept.starts.append(start);
    }
    if (!kept.lines.isEmpty())
        append(std::move(kept));
    if (refused == 0)
        return;
    if (from.noteAt < 0) {
        // Added directly because append() would merge a note whose count is still zero into the
        // read before it. Later refusals in this stream raise the same count.
        from.noteAt = m_reads.size();
        m_reads.append(Read{{}, read.level, read.filter, read.round, false, 0});
    }
    m_reads[from.noteAt].dropped += refused;
}

void WaitingOutput::dropOldest(const Limits& limits)
{
    // Goes down to three quarters of the limit, so that not every following read causes another
    // walk: with a limit of 1000 pieces and 1001 waiting, 251 have to go.
    qsizetype piecesOver = pieces() - limits.pieces / 4 * 3;
    qsizetype bytesOver = m_bytes - limits.bytes / 4 * 3;
    // How far the walk has come in one stream.
    struct Cut
    {
        qsizetype waiting = 0;
        qsizetype seen = 0;
        // Lines before the stream's first piece end an event begun before them: they are never dropped.
        bool started = false;
        // Lasts across reads, so the rest of a dropped event goes too when it arrived in a later
        // read.
        bool dropping = false;
        // A piece was kept: nothing after it goes.
        bool kept = false;
        qsizetype noteAt = -1;
    };
    Cut outCut{m_out.waitingStarts};
    Cut errCut{m_err.waitingStarts};
    const auto cutOf = [&](MessageLevel level) -> Cut& { return level == MessageLevel::StdErr ? errCut : outCut; };

    QList<Read> result;
    result.reserve(m_reads.size() + 2);
    qsizetype i = 0;
    for (; i < m_reads.size(); ++i) {
        const bool wanted = piecesOver > 0 || bytesOver > 0;
        // Meeting the target is not enough to stop: a piece being dropped must first reach its
        // stream's next start.
        if (!wanted && !outCut.dropping && !errCut.dropping)
            break;
        Read& read = m_reads[i];
        if (!isGameRead(read)) {
            // An earlier note is reused, so its count grows and the stream gets no second one.
            if (read.dropped > 0)
                cutOf(read.level).noteAt = result.size();
            result.append(std::move(read));
            continue;
        }
        Cut& cut = cutOf(read.level);
        if (!cut.dropping && (cut.kept || !wanted)) {
            result.append(std::move(read));
            continue;
        }
        Stream& from = stream(read.level);
        Read kept{{}, read.level, read.filter, read.round};
        for (qsizetype j = 0; j < read.lines.size(); ++j) {
            const QString& line = read.lines.at(j);
            const bool start = read.starts.at(j);
            if (start) {
                ++cut.seen;
                cut.started = true;
                // The stream's newest piece may be an event still going on.
                const bool whole = cut.seen < cut.waiting || !from.inEvent;
                // An event still open is spared, because lines yet to come would otherwise
                // continue something that is gone.
                cut.dropping = !cut.kept && (piecesOver > 0 || bytesOver > 0) && whole;
                cut.kept = !cut.dropping;
                if (cut.kept) {
                    // From the first kept piece on, the rest of the read stays as it is, with
                    // flags and lines cut at the same index.
                    kept.lines += read.lines.sliced(j);
                    kept.starts += read.starts.sliced(j);
                    break;
                }
            }
            if (!cut.started || !cut.dropping) {
                kept.lines.append(line);
                kept.starts.append(start);
                continue;
            }
            if (start) {
                --piecesOver;
                --from.waitingStarts;
            }
            const qsizetype size = lineBytes(line);
            bytesOver -= size;
            m_bytes -= size;
            if (cut.noteAt < 0) {
                // Lines that end an older event must stand before the note, so they are written
                // out first.
                if (!kept.lines.isEmpty())
                    result.append(std::exchange(kept, Read{{}, read.level, read.filter, read.round}));
                cut.noteAt = result.size();
                result.append(Read{{}, read.level, read.filter, read.round, false, 0});
            }
            ++result[cut.noteAt].dropped;
        }
        if (!kept.lines.isEmpty())
            result.append(std::move(kept));
    }
    for (; i < m_reads.size(); ++i)
        result.append(std::move(m_reads[i]));
    m_reads = std::move(result);
}

void WaitingOutput::append(Read read)
{
    if (!m_reads.isEmpty()) {
        Read& last = m_reads.last();
        if (!last.flush && !read.flush && last.dropped == 0 && read.dropped == 0 && last.level == read.level &&
            last.round == read.round && last.filter == read.filter) {
            // Lines and flags are joined together, as the walks read both by the same index.
            last.lines += read.lines;
            last.starts += read.starts;
            return;
        }
    }
    m_reads.append(std::move(read));
}

QList<WaitingOutput::Read> WaitingOutput::take()
{
    for (Read& read : m_reads) {
        read.starts.clear();
        if (read.dropped > 0) {
            read.lines = {droppedNote(read.dropped)};
            read.level = MessageLevel::Warning;
        }
    }
    // The open event and the refusal are left alone, since an event may go on after this call; its
    // later lines are then treated as its earlier ones were. Only the notes' places are void, as
    // their list is handed out.
    for (Stream* each : {&m_out, &m_err}) {
        each->waitingStarts = 0;
        each->noteAt = -1;
    }
    m_bytes = 0;
    m_full = false;
    return std::exchange(m_reads, {});
}

void WaitingOutput::dropGameOutput()
{
    // Notes go as well, since they keep their stream's level until take() turns them into
    // warnings. Flushes stay.
    m_reads.removeIf([](const Read& read) { return !read.flush && LaunchLogParse::isGameStream(read.level); });
    for (Stream* each : {&m_out, &m_err}) {
        each->waitingStarts = 0;
        each->noteAt = -1;
    }
    m_bytes = 0;
    m_full = false;
}
