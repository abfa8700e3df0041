// The game's output as it waits for its parse, a line per input line. Its first character tells the rest: e a
// line of standard error, # one taken at once for a parse that waits for nothing, ! the end of the streams,
// anything else a line of standard output. However the lines look, what waits stays within its limits but for
// the events still going on, and every line is either handed out or counted in a note.
#include "FuzzSupport.h"
#include "launch/WaitingOutput.h"
#include "logs/LogParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList lines = Fuzz::text(data, size).split('\n');
    const WaitingOutput::Limits limits{8, 4096, size % 2 == 1};
    // Per stream the end of an event begun before the wait and the newest event, whose lines are never dropped.
    const qsizetype slack = 4 * (LogParser::MaxHeldLength + 1) * (qsizetype(sizeof(QChar)) + 48);
    WaitingOutput waiting;
    qsizetype sent = 0;
    qsizetype handedOut = 0;
    const auto take = [&] {
        for (const WaitingOutput::Read& read : waiting.take()) {
            if (read.dropped > 0)
                handedOut += read.dropped;
            else if (!read.flush)
                handedOut += read.lines.size();
        }
    };
    for (const QString& line : lines) {
        const char16_t how = line.isEmpty() ? u'o' : line.front().unicode();
        WaitingOutput::Read read{{line.mid(1)}, how == u'e' ? MessageLevel::StdErr : MessageLevel::StdOut};
        if (how == u'!') {
            read = WaitingOutput::Read{{}, MessageLevel::Launcher, {}, 0, true};
        } else {
            ++sent;
        }
        if (how == u'#')
            take();
        waiting.add(read, limits);
        FUZZ_CHECK(waiting.pieces() <= limits.pieces + 2, QString::number(waiting.pieces()));
        FUZZ_CHECK(waiting.bytes() <= limits.bytes + slack, QString::number(waiting.bytes()));
        if (how == u'#')
            take();
    }
    take();
    FUZZ_CHECK(handedOut == sent, QString("%1 of %2").arg(handedOut).arg(sent));
    return 0;
}
