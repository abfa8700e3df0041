/*
 * Checks how log levels are obtained from names, from Qt message types and from prefixes at the
 * start of a line. The two functions that read a prefix also cut it from the string they are
 * given, so their tests check both the returned level and the text left over. Unknown input gives
 * Unrecognised, not an error.
 */
#include <QTest>

#include "TestRegistry.h"
#include "logs/MessageLevel.h"

class MessageLevelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fromName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("level");
        QTest::newRow("critical lower case") << "critical" << int(MessageLevel::Error);
        QTest::newRow("warn") << "Warn" << int(MessageLevel::Warning);
        QTest::newRow("launcher") << "LAUNCHER" << int(MessageLevel::Launcher);
        // Case is ignored but blanks are not, so a caller has to trim the name first.
        QTest::newRow("leading blank") << " INFO" << int(MessageLevel::Unrecognised);
        QTest::newRow("unknown") << "verbose" << int(MessageLevel::Unrecognised);
    }
    void fromName()
    {
        QFETCH(QString, name);
        QFETCH(int, level);
        QCOMPARE(int(MessageLevel::fromName(name)), level);
    }

    void fromQtMsgType()
    {
        QCOMPARE(MessageLevel::fromQtMsgType(QtDebugMsg), MessageLevel::Debug);
        QCOMPARE(MessageLevel::fromQtMsgType(QtInfoMsg), MessageLevel::Info);
        QCOMPARE(MessageLevel::fromQtMsgType(QtWarningMsg), MessageLevel::Warning);
        // A critical message maps to Error; Fatal is kept for QtFatalMsg.
        QCOMPARE(MessageLevel::fromQtMsgType(QtCriticalMsg), MessageLevel::Error);
        QCOMPARE(MessageLevel::fromQtMsgType(QtFatalMsg), MessageLevel::Fatal);
    }

    void takeFromLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("rest");
        QTest::newRow("lower-case warn") << "!![warn]!some text" << int(MessageLevel::Warning) << "some text";
        // Without the closing "]!" nothing is cut, so the line can still be shown whole.
        QTest::newRow("no end marker") << "!![INFO text" << int(MessageLevel::Unrecognised) << "!![INFO text";
        QTest::newRow("marker not at start") << "x!![INFO]!y" << int(MessageLevel::Unrecognised) << "x!![INFO]!y";
        // A complete marker is removed even if its name is unknown; the level alone tells the
        // caller that it was not understood.
        QTest::newRow("unknown name") << "!![LOUD]!y" << int(MessageLevel::Unrecognised) << "y";
    }
    void takeFromLine()
    {
        QFETCH(QString, line);
        QFETCH(int, level);
        QFETCH(QString, rest);
        // The call changes its argument. QFETCH made "line" a local copy, so the table stays
        // intact and the remainder can be compared next.
        QCOMPARE(int(MessageLevel::takeFromLine(line)), level);
        QCOMPARE(line, rest);
    }

    void takeFromLauncherLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("rest");
        QTest::newRow("warning") << "12.345 Warning: disk full" << int(MessageLevel::Warning) << "disk full";
        // The cut stops after the level and its colon; a bracketed category belongs to the
        // message.
        QTest::newRow("category kept") << "1.5 Info: [launcher.task] x" << int(MessageLevel::Info)
                                       << "[launcher.task] x";
        // A leading time alone is not enough: with no colon to end a level word, the time stays in
        // place as well.
        QTest::newRow("no colon") << "12.345 nothing here" << int(MessageLevel::Unrecognised) << "12.345 nothing here";
        QTest::newRow("only time") << "12.345 " << int(MessageLevel::Unrecognised) << "12.345 ";
        QTest::newRow("colon right after time") << "12:30 x" << int(MessageLevel::Unrecognised) << "0 x";
    }
    void takeFromLauncherLine()
    {
        QFETCH(QString, line);
        QFETCH(int, level);
        QFETCH(QString, rest);
        QCOMPARE(int(MessageLevel::takeFromLauncherLine(line)), level);
        QCOMPARE(line, rest);
    }

    void levelsOrderAsIntegers()
    {
        // Fatal is inserted first, so Debug as the first key shows that the map sorts by level and
        // not by insertion.
        QMap<MessageLevel, QString> byLevel{{MessageLevel::Fatal, "f"}, {MessageLevel::Debug, "d"}};
        QCOMPARE(byLevel.firstKey(), MessageLevel::Debug);
        // Wrapping one side in the class makes the comparison go through MessageLevel and not just
        // between two constants.
        QVERIFY(MessageLevel(MessageLevel::Warning) > MessageLevel::Info);
    }
};

QUILL_TEST(MessageLevelTest)
#include "MessageLevelTest.moc"
