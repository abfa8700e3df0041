// A child process's output as its lines come out of it: however the bytes are cut into reads, there are as many
// lines as in one read of all of them, and when the bytes are valid UTF-8 (the decoder may stand in for broken
// bytes differently at a cut) the same ones, which are the text itself without its carriage returns. No line
// holds a line feed or a carriage return. With a small line bound the lines are pieces no longer than it, cut
// at the same places however the reads come, and together still the whole text. The first byte picks where
// the reads are cut.
#include "FuzzSupport.h"
#include "tasks/StreamLines.h"
#include "util/MainThreadCheck.h"

namespace {
struct Split
{
    QStringList lines;
    QString rest;
};

constexpr qsizetype smallBound = 5;

Split linesOf(const QList<QByteArray>& reads, qsizetype maxLineLength = StreamLines::defaultMaxLineLength)
{
    StreamLines stream(QStringConverter::Utf8, maxLineLength);
    Split split;
    for (const QByteArray& read : reads)
        split.lines += stream.take(read);
    split.rest = stream.takeLeftover();
    return split;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The fuzzer's own thread stands in for the pool's.
    const MainThreadCheck::AllowedHere allowed;
    const QByteArray output = Fuzz::bytes(data + 1, size - 1);
    QList<QByteArray> reads;
    unsigned cut = data[0] | 1u;
    for (qsizetype at = 0; at < output.size();) {
        const qsizetype length = 1 + cut % 7;
        reads.append(output.mid(at, length));
        at += length;
        cut = cut * 5 + 3;
    }
    const Split whole = linesOf({output});
    const Split cutUp = linesOf(reads);
    FUZZ_CHECK(cutUp.lines.size() == whole.lines.size(), QString::number(cutUp.lines.size()));
    QStringDecoder check(QStringConverter::Utf8);
    QString text = check.decode(output);
    if (!check.hasError()) {
        text.remove(u'\r');
        FUZZ_CHECK((whole.lines + QStringList{whole.rest}).join(u'\n') == text, text.left(200));
        FUZZ_CHECK(cutUp.lines == whole.lines,
                   cutUp.lines.join('|').left(200) + "\n" + whole.lines.join('|').left(200));
        FUZZ_CHECK(cutUp.rest == whole.rest, cutUp.rest.left(200) + "\n" + whole.rest.left(200));
        const Split wholeSmall = linesOf({output}, smallBound);
        const Split cutUpSmall = linesOf(reads, smallBound);
        FUZZ_CHECK(cutUpSmall.lines == wholeSmall.lines,
                   cutUpSmall.lines.join('|').left(200) + "\n" + wholeSmall.lines.join('|').left(200));
        FUZZ_CHECK(cutUpSmall.rest == wholeSmall.rest, cutUpSmall.rest.left(200));
        const QStringList pieces = wholeSmall.lines + QStringList{wholeSmall.rest};
        FUZZ_CHECK(pieces.join(QString()) == QString(text).remove(u'\n'), pieces.join('|').left(200));
        for (const QString& piece : pieces)
            FUZZ_CHECK(piece.size() <= smallBound, piece);
    }
    for (const QString& line : whole.lines + QStringList{whole.rest})
        FUZZ_CHECK(!line.contains(u'\n') && !line.contains(u'\r'), line.left(200));
    return 0;
}
