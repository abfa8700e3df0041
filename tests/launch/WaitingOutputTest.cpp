#include <QRegularExpression>
#include <QTest>
#include <thread>

#include "TestRegistry.h"
#include "launch/LaunchLogParse.h"
#include "launch/WaitingOutput.h"
#include "logs/LogModel.h"

namespace {
using Read = WaitingOutput::Read;

// Reads as a game floods them, one per letter of `pattern`, cycled `count` times: o a line of standard output, e
// one of standard error, x a log4j event on standard output cut into one read per line, X one on standard error in
// one read, h a line of `hugeLength` characters.
QList<Read> flood(const QString& pattern, int count, qsizetype hugeLength)
{
    QList<Read> reads;
    for (int i = 0; i < count; ++i) {
        const QString event = QString(R"(<log4j:Event logger="a" timestamp="1" level="INFO" thread="main">)");
        const QString message = QString("<log4j:Message><![CDATA[event %1]]></log4j:Message>").arg(i);
        switch (pattern.at(i % pattern.size()).unicode()) {
            case 'o':
                reads.append({{QString("out %1").arg(i)}, MessageLevel::StdOut});
                break;
            case 'e':
                reads.append({{QString("err %1").arg(i)}, MessageLevel::StdErr});
                break;
            case 'x':
                for (const QString& line : {event, message, QString("</log4j:Event>")})
                    reads.append({{line}, MessageLevel::StdOut});
                break;
            case 'X':
                reads.append({{event, message, "</log4j:Event>"}, MessageLevel::StdErr});
                break;
            default:
                reads.append({{QString(hugeLength, 'h') + QString::number(i)}, MessageLevel::StdOut});
        }
    }
    return reads;
}

// The entries the launch's parse makes of `reads`, taken in order; off the GUI thread, as the launch parses.
QStringList parsed(const QList<Read>& reads)
{
    QStringList entries;
    std::thread([&] {
        LaunchLogParse parse;
        for (const Read& read : reads) {
            for (const LogModel::entry& entry : parse.parse(read.lines, read.level, {}))
                entries << QString("%1:%2").arg(int(entry.level)).arg(entry.line.left(40));
        }
    }).join();
    return entries;
}

qsizetype lineCount(const QList<Read>& reads)
{
    qsizetype lines = 0;
    for (const Read& read : reads)
        lines += LaunchLogParse::isGameStream(read.level) ? read.lines.size() : 0;
    return lines;
}

// Whether `part` is `whole` with some entries left out.
bool isSubsequence(const QStringList& part, const QStringList& whole)
{
    qsizetype at = 0;
    for (const QString& entry : part) {
        while (at < whole.size() && whole.at(at) != entry)
            ++at;
        if (at++ >= whole.size())
            return false;
    }
    return true;
}

const QRegularExpression noteLine(QStringLiteral("8:Dropped (\\d+) line.*"));
}  // namespace

// What a launch's output waiting for its parse keeps of a flood: bounded, in order, events whole, with a note.
class WaitingOutputTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void floodIsBoundedAndKeepsEventsWhole_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("count");
        // Reads the parse that runs meanwhile took before the flood began to wait, and reads each taken at once
        // after the batch went.
        QTest::addColumn<int>("passed");
        QTest::addColumn<int>("after");
        QTest::addColumn<qsizetype>("pieces");
        QTest::addColumn<qsizetype>("bytes");
        QTest::addColumn<bool>("keepOldest");
        QTest::addColumn<qsizetype>("hugeLength");
        const qsizetype mib = 1 << 20;
        QTest::newRow("plain lines") << "o" << 3000 << 1 << 0 << qsizetype(100) << mib << false << qsizetype(0);
        QTest::newRow("plain lines of both streams")
            << "oeo" << 3000 << 1 << 0 << qsizetype(100) << mib << false << qsizetype(0);
        QTest::newRow("events cut into reads") << "x" << 600 << 1 << 0 << qsizetype(50) << mib << false << qsizetype(0);
        QTest::newRow("events begun before the wait")
            << "xxX" << 600 << 2 << 0 << qsizetype(50) << mib << false << qsizetype(0);
        QTest::newRow("events and lines of both streams")
            << "xeXo" << 800 << 1 << 0 << qsizetype(60) << mib << false << qsizetype(0);
        QTest::newRow("bounded by bytes")
            << "xoe" << 4000 << 1 << 0 << qsizetype(100000) << qsizetype(64 << 10) << false << qsizetype(0);
        QTest::newRow("one huge line") << "ohoooo" << 60 << 1 << 0 << qsizetype(1000) << mib << false << mib;
        QTest::newRow("log keeping its first rows, lines")
            << "oeo" << 3000 << 1 << 0 << qsizetype(100) << mib << true << qsizetype(0);
        QTest::newRow("log keeping its first rows, events")
            << "xXo" << 600 << 1 << 0 << qsizetype(50) << mib << true << qsizetype(0);
        QTest::newRow("events whose last ends after the batch went")
            << "x" << 600 << 1 << 2 << qsizetype(50) << mib << false << qsizetype(0);
        QTest::newRow("log keeping its first rows, the end of an event dropped after the batch went")
            << "x" << 600 << 1 << 2 << qsizetype(50) << mib << true << qsizetype(0);
        QTest::newRow("log keeping its first rows, one huge line")
            << "ooho" << 60 << 1 << 0 << qsizetype(1000) << mib << true << mib;
    }
    void floodIsBoundedAndKeepsEventsWhole()
    {
        QFETCH(QString, pattern);
        QFETCH(int, count);
        QFETCH(int, passed);
        QFETCH(int, after);
        QFETCH(qsizetype, pieces);
        QFETCH(qsizetype, bytes);
        QFETCH(bool, keepOldest);
        QFETCH(qsizetype, hugeLength);
        const QList<Read> reads = flood(pattern, count, hugeLength);
        const WaitingOutput::Limits limits{pieces, bytes, keepOldest};

        WaitingOutput waiting;
        QList<Read> first;
        for (int i = 0; i < passed; ++i) {
            waiting.add(reads.at(i), limits);
            first += waiting.take();
        }
        // No more than a few lines of an event still going on past the limits.
        const qsizetype slack = 1024;
        const qsizetype waited = reads.size() - after;
        for (qsizetype i = passed; i < waited; ++i) {
            waiting.add(reads.at(i), limits);
            QVERIFY2(waiting.pieces() <= pieces,
                     qPrintable(QString("%1 pieces at read %2").arg(waiting.pieces()).arg(i)));
            QVERIFY2(waiting.bytes() <= bytes + slack,
                     qPrintable(QString("%1 bytes at read %2").arg(waiting.bytes()).arg(i)));
        }
        QList<Read> taken = waiting.take();
        QVERIFY(waiting.isEmpty());
        for (qsizetype i = waited; i < reads.size(); ++i) {
            waiting.add(reads.at(i), limits);
            taken += waiting.take();
        }

        // A line of the next batch, which an event cut before it would swallow.
        const QList<Read> later{{{"out later"}, MessageLevel::StdOut}};
        const QStringList all = parsed(reads + later);
        const QStringList shown = parsed(first + taken + later);
        QStringList kept;
        qsizetype dropped = 0;
        int notes = 0;
        for (const QString& entry : shown) {
            if (const QRegularExpressionMatch note = noteLine.match(entry);
                note.hasMatch() && note.capturedStart() == 0) {
                dropped += note.captured(1).toLongLong();
                ++notes;
            } else {
                kept << entry;
            }
        }
        // Every line is either parsed or told of; no event is cut, so nothing is shown that the whole flood
        // would not show.
        QVERIFY(notes > 0);
        QCOMPARE(lineCount(first) + lineCount(taken), lineCount(reads) - dropped);
        QVERIFY2(isSubsequence(kept, all), qPrintable(kept.join('\n').left(2000)));
        QCOMPARE(kept.last(), all.last());
        QVERIFY(kept.size() > 1);
        if (keepOldest) {
            QCOMPARE(kept.first(kept.size() - 1), all.first(kept.size() - 1));
        } else {
            // The newest lines stay, and the note stands where the dropped ones were.
            QCOMPARE(kept.at(kept.size() - 2), all.at(all.size() - 2));
            QVERIFY(shown.indexOf(noteLine) > 0);
        }
    }
};

QUILL_TEST(WaitingOutputTest)
#include "WaitingOutputTest.moc"
