/*
 * Feeds text line by line to a parser that splits a stream into log4j events and plain text, and
 * compares what comes out after each line. Results are turned into short strings, so a table row
 * can state the whole outcome of several lines. The parser holds back text that may still become
 * an event; the tests pin when such text is released: on completion, on broken markup, past a
 * length bound or on flush(). Rejected events set an error that later good input clears. Level
 * guessing for plain lines is a static function and is tested apart from the stream.
 */
#include <QTest>

#include "TestRegistry.h"
#include "logs/LogParser.h"

namespace {
// One result as text: "E:logger|levelText|level|thread|timestamp|message" or "P:text".
QString describe(const LogParser::ParsedItem& item)
{
    if (const auto* entry = std::get_if<LogParser::LogEntry>(&item)) {
        // A missing timestamp prints as "invalid", which keeps it apart from the epoch, printed as
        // 0.
        const QString time =
            entry->timestamp.isValid() ? QString::number(entry->timestamp.toMSecsSinceEpoch()) : "invalid";
        // The call with several strings replaces all placeholders in one pass, so a "%1" inside a
        // logger name or message is not replaced again.
        return QString("E:%1|%2|%3|%4|%5|%6")
            .arg(entry->logger, entry->levelText, QString::number(int(entry->level)), entry->thread, time,
                 entry->message);
    }
    if (const auto* plain = std::get_if<LogParser::PlainText>(&item))
        return "P:" + plain->line;
    // No expected text contains this word, so an item of another kind fails the comparison.
    return "partial";
}

// What each appended line yields, the results of one line joined by " ; ".
QStringList feed(LogParser& parser, const QStringList& lines)
{
    // Holds one entry per input line, empty when the line yields nothing, so position i in the
    // result belongs to line i.
    QStringList yields;
    for (const QString& line : lines) {
        parser.appendLine(line);
        QStringList described;
        for (const LogParser::ParsedItem& item : parser.parseAvailable())
            described << describe(item);
        yields << described.join(" ; ");
    }
    return yields;
}

QString eventText(const QString& attributes, const QString& body)
{
    return QString("<log4j:Event %1>%2</log4j:Event>").arg(attributes, body);
}
}  // namespace

// How game output is split into log4j events and plain text, and how plain lines get their level.
class LogParserTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void yieldsPerLine_data()
    {
        // Both lists must have the same length: an empty string in "yields" means that the parser
        // is still holding text, or had nothing to report, after that line.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("yields");
        const QString message = "<log4j:Message>hi</log4j:Message>";

        QTest::newRow("empty line yields nothing") << QStringList{""} << QStringList{""};
        // A line of blanks is output and keeps its width, unlike the blanks between two events
        // further down.
        QTest::newRow("blank line kept exactly") << QStringList{"   "} << QStringList{"P:   "};
        QTest::newRow("plain text with markup") << QStringList{"Loading <mods>"} << QStringList{"P:Loading <mods>"};
        // The first two lines give nothing because the event is still open; the closing tag
        // releases it whole. The CDATA wrapper is gone from the message, and the indentation
        // before it is not part of it.
        QTest::newRow("event over three lines")
            << QStringList{R"(<log4j:Event logger="a" timestamp="5" level="INFO" thread="main">)",
                           "  <log4j:Message><![CDATA[Hello]]></log4j:Message>", "</log4j:Event>"}
            << QStringList{"", "", "E:a|INFO|6|main|5|Hello"};
        // The line break between the two pieces separates the attributes. With no level attribute
        // the level text is empty, yet the level is 6, the same as for INFO.
        QTest::newRow("start tag split inside its attributes")
            << QStringList{R"(<log4j:Event logger="a")", R"(thread="t">)" + message, "</log4j:Event>"}
            << QStringList{"", "", "E:a||6|t|invalid|hi"};
        // Text between events keeps its blanks on both sides and its place in the order.
        QTest::newRow("two events with text between")
            << QStringList{eventText(R"(logger="a")", message) + " mid " + eventText(R"(logger="b")", message)}
            << QStringList{"E:a||6||invalid|hi ; P: mid  ; E:b||6||invalid|hi"};
        // Nothing but blanks between two events is treated as layout and gives no plain text item.
        QTest::newRow("blank between events is dropped")
            << QStringList{eventText(R"(logger="a")", message) + "  " + eventText(R"(logger="b")", message)}
            << QStringList{"E:a||6||invalid|hi ; E:b||6||invalid|hi"};
        // Here the text follows an event completed on a later line, so its leading blank must
        // survive although the buffer was cut.
        QTest::newRow("text after a held event keeps its blank")
            << QStringList{R"(<log4j:Event logger="a">)" + message, "</log4j:Event> trailing"}
            << QStringList{"", "E:a||6||invalid|hi ; P: trailing"};
        // A final "<" could begin an event, so "a " is released and "<" is held. The next line
        // proves it plain, and the two come out joined by a newline.
        QTest::newRow("lone less-than joins the next line") << QStringList{"a <", "b"} << QStringList{"P:a ", "P:<\nb"};
        // The indentation waits together with the tag. Releasing it early would put a stray "P:
        // " before the event.
        QTest::newRow("indented event start is held")
            << QStringList{R"(   <log4j:Event logger="a">)", message + "</log4j:Event>"}
            << QStringList{"", "E:a||6||invalid|hi"};
        QTest::newRow("element names in capitals")
            << QStringList{R"(<LOG4J:EVENT logger="a"><LOG4J:MESSAGE>x</LOG4J:MESSAGE></LOG4J:EVENT>)"}
            << QStringList{"E:a||6||invalid|x"};
        // Trimming applies to the level as well, and its name matches in lower case: " warn "
        // gives the text "warn" and level 8.
        QTest::newRow("attributes are trimmed")
            << QStringList{eventText(R"(logger=" a " thread=" t " level=" warn ")", message)}
            << QStringList{"E:a|warn|8|t|invalid|hi"};
        // An empty level attribute is not the same as a missing one: it gives 0, where a missing
        // one gives 6.
        QTest::newRow("empty level is unknown")
            << QStringList{eventText(R"(logger="a" level="")", message)} << QStringList{"E:a||0||invalid|hi"};
        QTest::newRow("unknown level word") << QStringList{eventText(R"(logger="a" level="NOTICE")", message)}
                                            << QStringList{"E:a|NOTICE|0||invalid|hi"};
        // Text that is no number becomes 0, a valid time. Leaving the attribute out gives an
        // invalid time, and a blank one is an error, as rejectsIncompleteEvents() shows.
        QTest::newRow("timestamp that is no number reads as the epoch")
            << QStringList{eventText(R"(logger="a" timestamp="abc")", message)} << QStringList{"E:a||6||0|hi"};
        QTest::newRow("last of two messages wins")
            << QStringList{eventText(R"(logger="a")",
                                     "<log4j:Message>one</log4j:Message><log4j:Message>two</log4j:Message>")}
            << QStringList{"E:a||6||invalid|two"};
        // "boom" belongs to another child and is left out; "&amp;" becomes "&", the nested "c" is
        // joined on, and the final blank stays because message text is not trimmed.
        QTest::newRow("message text resolves entities and keeps nested text, other children skipped")
            << QStringList{eventText(R"(logger="a")",
                                     "<log4j:Throwable>boom</log4j:Throwable>"
                                     "<log4j:Message>a &amp; b<x>c</x> </log4j:Message>")}
            << QStringList{"E:a||6||invalid|a & bc "};
        // Offsets inside the reader count characters, surrogate pairs included.
        QTest::newRow("text after an event with wide characters")
            << QStringList{eventText(R"(logger="é")",
                                     QString::fromUtf8("<log4j:Message>h\u00e9 \U0001D11E</log4j:Message>")) +
                           " tail"}
            << QStringList{QString::fromUtf8("E:\u00e9||6||invalid|h\u00e9 \U0001D11E ; P: tail")};
        // No later text can repair this tag, so holding it would only delay the output. "next"
        // must then come out alone and not joined to it.
        QTest::newRow("broken markup is plain text at once")
            << QStringList{"<log4j:Event logger=>", "next"} << QStringList{"P:<log4j:Event logger=>", "P:next"};
        // The name has to end after "Event"; matching the prefix alone would hold this line and
        // wait for a closing tag.
        QTest::newRow("element that only begins like an event")
            << QStringList{R"(<log4j:EventLog a="1"> x)"} << QStringList{R"(P:<log4j:EventLog a="1"> x)"};
        QTest::newRow("streams of plain text pass line by line")
            << QStringList{"one", "[12:00:00] [main/INFO]: two"}
            << QStringList{"P:one", "P:[12:00:00] [main/INFO]: two"};
    }
    void yieldsPerLine()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, yields);
        LogParser parser;
        QCOMPARE(feed(parser, lines), yields);
        // Broken markup counts as plain text, not as an error, so this holds for every row above.
        QVERIFY(!parser.getError());
    }

    void rejectsIncompleteEvents_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("error");
        const QString message = "<log4j:Message>hi</log4j:Message>";
        QTest::newRow("no logger") << eventText(R"(thread="t")", message)
                                   << "log4j:Event Missing required attribute: logger";
        // The logger is trimmed before the check, so blanks count as missing.
        QTest::newRow("blank logger") << eventText(R"(logger="  ")", message)
                                      << "log4j:Event Missing required attribute: logger";
        QTest::newRow("blank timestamp") << eventText(R"(logger="a" timestamp=" ")", message)
                                         << "log4j:Event Missing required attribute: timestamp";
        // A Throwable does not stand in for the message.
        QTest::newRow("no message") << eventText(R"(logger="a")", "<log4j:Throwable>x</log4j:Throwable>")
                                    << "log4j:Event Missing required attribute: message";
        // "before " was already recognised as plain text, but an error empties the whole result of
        // that call.
        QTest::newRow("results before the rejected event are dropped too")
            << "before " + eventText(R"(logger="")", message) << "log4j:Event Missing required attribute: logger";
    }
    void rejectsIncompleteEvents()
    {
        QFETCH(QString, line);
        QFETCH(QString, error);
        LogParser parser;
        parser.appendLine(line);
        QVERIFY(parser.parseAvailable().isEmpty());
        QVERIFY(parser.getError());
        QCOMPARE(parser.getError()->text, error);
        QCOMPARE(parser.getError()->readerError, QXmlStreamReader::CustomError);

        // The rejected text is never reported again, and later output parses as usual.
        QCOMPARE(feed(parser, {"after", eventText(R"(logger="b")", "<log4j:Message>ok</log4j:Message>")}),
                 QStringList({"P:after", "E:b||6||invalid|ok"}));
        // The error describes the latest parse, so good input after it must clear it.
        QVERIFY(!parser.getError());
    }

    void unfinishedEventIsGivenUpPastTheBound()
    {
        LogParser parser;
        // Neither element is closed, so each following line has to be held.
        const QString start = R"(<log4j:Event logger="a"><log4j:Message>)";
        const QString filler(999, 'x');
        QStringList yields = feed(parser, {start});
        qsizetype held = start.size();
        while (held <= LogParser::MaxHeldLength) {
            yields += feed(parser, {filler});
            // The 1 is the newline that joins a line to the held text. The start has 39
            // characters, so the count runs 39, 1039, 2039 and so on; the loop ends with the first
            // line that takes it past the bound.
            held += filler.size() + 1;
        }
        // All feeds but the last yield nothing, so text is not given up before the bound is
        // passed.
        QCOMPARE(yields.count(QString()), yields.size() - 1);
        const QString flushed = yields.last();
        QVERIFY(flushed.startsWith("P:" + start + "\n" + filler + "\n"));
        // The 2 is for the "P:" that describe() adds. An equal length means that all held text
        // came out, newlines between lines included.
        QCOMPARE(flushed.size(), 2 + held);

        // Giving up also empties the buffer, so the next line is not joined to the old event.
        QCOMPARE(feed(parser, {"after"}), QStringList{"P:after"});
    }

    void flushWritesOutWhatIsHeld_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("yields");
        QTest::addColumn<QString>("flushed");
        const QString start = R"(<log4j:Event logger="a" timestamp="5" level="INFO" thread="main">)";
        // Both lines are held until flush(), which returns them as they came, markup and line
        // break included.
        QTest::newRow("event cut off inside its message")
            << QStringList{start, "  <log4j:Message><![CDATA[Half a"} << QStringList{"", ""}
            << "P:" + start + "\n  <log4j:Message><![CDATA[Half a";
        QTest::newRow("start tag cut off")
            << QStringList{"<log4j:Event logger=\"a"} << QStringList{""} << "P:<log4j:Event logger=\"a";
        // "done " was already released by the line itself, so flush() must return just the "<" and
        // not repeat the rest.
        QTest::newRow("last line ends in a less-than") << QStringList{"done <"} << QStringList{"P:done "} << "P:<";
        QTest::newRow("lone less-than after plain lines") << QStringList{"x", "<"} << QStringList{"P:x", ""} << "P:<";
        QTest::newRow("nothing held") << QStringList{"all said"} << QStringList{"P:all said"} << QString();
        // The finished event is yielded at once; flush() gives back the open one that follows it
        // on the same line.
        QTest::newRow("held event after a complete one")
            << QStringList{eventText(R"(logger="b")", "<log4j:Message>ok</log4j:Message>") + start}
            << QStringList{"E:b||6||invalid|ok"} << "P:" + start;
    }
    void flushWritesOutWhatIsHeld()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, yields);
        QFETCH(QString, flushed);
        LogParser parser;
        QCOMPARE(feed(parser, lines), yields);
        const std::optional<LogParser::PlainText> rest = parser.flush();
        // An empty optional turns into an empty string, which is what the "nothing held" row
        // expects.
        QCOMPARE(rest ? "P:" + rest->line : QString(), flushed);
        // The first flush() hands the text over, so a second one has nothing left.
        QVERIFY(!parser.flush());

        // A new stream is not joined to the old one's remains.
        QCOMPARE(feed(parser, {eventText(R"(logger="c")", "<log4j:Message>new</log4j:Message>")}),
                 QStringList{"E:c||6||invalid|new"});
        QVERIFY(!parser.getError());
    }

    void guessLevel_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("level");
        // No other row expects Message, so a result equal to it proves that the level was carried
        // over from the previous line.
        const int previous = MessageLevel::Message;
        QTest::newRow("timestamped line") << "[12:34:56] [Server thread/WARN]: x" << int(MessageLevel::Warning);
        // Once the line has the timestamp and thread form, the word in its bracket decides, even
        // when unknown; "[SEVERE]" is no longer looked at.
        QTest::newRow("timestamped unknown level wins over markers")
            << "[12:34:56] [main/NOPE]: x [SEVERE]" << int(MessageLevel::Unrecognised);
        // The extra ".789" breaks the timestamp form, and "/WARN]" is no marker because it lacks
        // its own opening bracket.
        QTest::newRow("millisecond time is not the pattern")
            << "[12:34:56.789] [main/WARN]" << int(MessageLevel::Unrecognised);
        // Both markers are present, so the result depends on the order of the checks, not on which
        // is worse.
        QTest::newRow("info marker checked before severe") << "[INFO] [SEVERE]" << int(MessageLevel::Info);
        QTest::newRow("finest marker") << "x [FINEST] y" << int(MessageLevel::Info);
        QTest::newRow("stderr marker") << "[STDERR] x" << int(MessageLevel::Error);
        QTest::newRow("warning marker") << "[WARNING] x" << int(MessageLevel::Warning);
        QTest::newRow("debug marker") << "[DEBUG] x" << int(MessageLevel::Debug);
        QTest::newRow("exception") << "java.lang.IllegalStateException: boom" << int(MessageLevel::Error);
        QTest::newRow("caused by") << "Caused by: x" << int(MessageLevel::Error);
        QTest::newRow("exception in thread") << "Exception in thread \"main\"" << int(MessageLevel::Error);
        QTest::newRow("overwriting") << "overwriting existing entry" << int(MessageLevel::Fatal);
        // The leading blank makes this a continuation line, whereas the same words at the start of
        // a line give Error.
        QTest::newRow("indented caused by continues") << " Caused by: x" << previous;
        QTest::newRow("tab continues") << "\tat net.minecraft.Foo" << previous;
        // Without a marker or an indent the level is Unrecognised, not the previous one, so a
        // plain line ends a run of continued levels.
        QTest::newRow("plain") << "hello" << int(MessageLevel::Unrecognised);
        QTest::newRow("markers are case-sensitive") << "[info]" << int(MessageLevel::Unrecognised);
    }
    void guessLevel()
    {
        QFETCH(QString, line);
        QFETCH(int, level);
        QCOMPARE(int(LogParser::guessLevel(line, MessageLevel::Message)), level);
    }
};

QUILL_TEST(LogParserTest)
#include "LogParserTest.moc"
