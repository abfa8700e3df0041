#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringConverter>
#include <QStringList>
#include <functional>
#include <memory>

#include "tasks/SerialBatches.h"
#include "tasks/StreamLines.h"

// A child process's output as lines, decoded and split off the GUI thread in the order it was read, the two
// streams interleaved as they came. What waits for its split is bounded: QProcess reads the pipe into a buffer
// of its own whatever its reader does, so holding reads back would only move the growth there. Past the bound
// a read is left out, and skipped() tells how much where it was, after the unfinished lines it cut off.
class ProcessOutputLines final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProcessOutputLines)
public:
    struct Bounds
    {
        qsizetype maxLineLength = StreamLines::defaultMaxLineLength;
        // Seconds of the fastest flood a game prints, still a small part of a machine that runs the game.
        qsizetype maxHeldBytes = qsizetype(32) << 20;
    };

    // Reads the process's output from now on, as its child.
    ProcessOutputLines(QProcess* process, QStringConverter::Encoding encoding, Bounds bounds);
    ProcessOutputLines(QProcess* process, QStringConverter::Encoding encoding)
        : ProcessOutputLines(process, encoding, Bounds{})
    {}
    ~ProcessOutputLines() override;

    // Reads no more of the process's output; what was read still comes out.
    void stopReading();
    // Runs `end` here once everything read so far has come out, the streams' unfinished lines last, unless
    // `context` went by then: the process, and this object with it, may outlive whoever waits for its end.
    void afterLastLines(const QObject* context, std::function<void()> end);
    // Read and not yet split: what the bound keeps down.
    qsizetype heldBytes() const { return m_held; }

Q_SIGNALS:
    // The lines one read finished, possibly none.
    void lines(const QStringList& lines, QProcess::ProcessChannel channel);
    // The text after a stream's last line feed, given up at the end or before a gap.
    void unfinishedLine(const QString& line, QProcess::ProcessChannel channel);
    // `bytes` of output were left out here: they came faster than they could be split.
    void skipped(qint64 bytes);

private:
    struct Read
    {
        QByteArray bytes;
        QProcess::ProcessChannel channel = QProcess::StandardOutput;
        qint64 skipped = 0;
    };
    struct Piece
    {
        QStringList lines;
        QProcess::ProcessChannel channel = QProcess::StandardOutput;
        bool unfinished = false;
        qint64 skipped = 0;
    };
    struct Split
    {
        QList<Piece> pieces;
        qsizetype bytes = 0;
    };
    struct Streams;

    void read(QProcess::ProcessChannel channel);
    void add(Read read);
    // False when a hearer ended this object.
    bool tell(const QList<Piece>& pieces);

    QProcess* m_process;
    qsizetype m_maxHeld;
    // Touched by one run of the queue at a time, or here while none is queued.
    std::shared_ptr<Streams> m_streams;
    // One split runs at a time; the reads that come meanwhile wait as one batch.
    SerialBatches<Read, Split> m_reads;
    qsizetype m_held = 0;
    qint64 m_skipped = 0;
};
