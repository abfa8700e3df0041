/*
 * Checks that what peers send over the local socket cannot fill the launcher's log. The first
 * tests drive PeerMessageLog directly: its one-line summaries, its limit on lines per time window
 * and its parsing. The last one joins it to a real LocalPeer pair, where a client on a pool thread
 * floods the primary and each received message goes through read() on the test's thread.
 * LogCapture holds the lines that were let through, and the tests count or measure those.
 */
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <memory>
#include <optional>

#include "LogCapture.h"
#include "TestRegistry.h"
#include "app/LocalPeer.h"
#include "app/PeerMessageLog.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"

namespace {
// Bytes these lines take in the launcher's log, with room for its time, level and source columns.
qint64 logBytes(const LogCapture& captured)
{
    qint64 total = 0;
    for (const QString& line : captured.lines())
        total += line.toUtf8().size() + 120;
    return total;
}
}  // namespace

class PeerMessageLogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void summaryIsShortAndOneLine_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("expected");
        QTest::newRow("short") << QByteArray("{\"command\":1}") << "\"{\"command\":1}\" (13 bytes)";
        QTest::newRow("empty") << QByteArray() << "\"\" (0 bytes)";
        QTest::newRow("long") << QByteArray(90000, 'g') << "\"" + QString(48, 'g') + "...\" (90000 bytes)";
        // The backslash is escaped as well, so an escape in the summary cannot be mistaken for
        // text that was sent. The count is of raw bytes: a, newline, b, backslash and 0xff make 5.
        QTest::newRow("control and non-ascii") << QByteArray("a\nb\\\xff") << "\"a\\x0ab\\x5c\\xff\" (5 bytes)";
    }
    void summaryIsShortAndOneLine()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, expected);
        QCOMPARE(PeerMessageLog::summary(message), expected);
    }

    void warningsAreLimitedPerWindow()
    {
        // The log takes its time from this variable, so the test crosses a window's edge without
        // sleeping.
        qint64 now = 1000;
        PeerMessageLog log([&now] { return now; });
        const LogCapture captured;
        for (int i = 0; i < 25; ++i)
            log.warn(QString("bad %1").arg(i));
        // The window opened at 1000 with the first warning, so this is its last millisecond; one
        // more, below, starts the next.
        now += PeerMessageLog::windowMs - 1;
        log.debug("still in the window");
        QCOMPARE(captured.lines().size(), PeerMessageLog::linesPerWindow);
        // The first lines of a window are kept and the later ones dropped; numbering starts at 0,
        // hence the minus one.
        QCOMPARE(captured.lines().last(), QString("bad %1").arg(PeerMessageLog::linesPerWindow - 1));

        now += 1;
        log.warn("next window");
        log.warn("and another");
        const QStringList lines = captured.lines();
        QCOMPARE(lines.size(), PeerMessageLog::linesPerWindow + 2);
        // The first line of a new window also reports how many were held back. The 16 is written
        // out, so it has to change with linesPerWindow or with the number of calls above.
        QVERIFY2(lines.at(lines.size() - 2).startsWith("next window (16 similar lines"), qPrintable(lines.join('\n')));
        QCOMPARE(lines.last(), QString("and another"));
    }

    void readParsesValidAndRejectsInvalid()
    {
        PeerMessageLog log;
        const LogCapture captured;
        const auto valid = log.read("{\"args\":{\"id\":\"a\"},\"command\":\"launch\"}");
        QVERIFY(valid);
        QCOMPARE(valid->command, QString("launch"));
        QCOMPARE(valid->args.value("id"), QString("a"));
        QVERIFY(!log.read("[1,2]"));
        QVERIFY(!log.read("not json"));
        // One line for each rejected message; the valid one logs nothing.
        QCOMPARE(captured.lines().size(), 2);
    }

    // A flood of garbage on the socket leaves the log small, and a good message after it still arrives.
    void floodOfInvalidMessagesKeepsTheLogSmall()
    {
        QTemporaryDir folder;
        const ApplicationId id = ApplicationId::fromCustomId("flood");
        LocalPeer primary(nullptr, id, folder.path());
        QVERIFY(!primary.isClient());
        PeerMessageLog log;
        QList<ApplicationMessage> forwarded;
        connect(&primary, &LocalPeer::messageReceived, this, [&](const QByteArray& message) {
            if (const auto received = log.read(message))
                forwarded << *received;
        });

        const LogCapture captured;
        const QString path = folder.path();
        // Shared with the callback, which may still run after a failed check has ended this
        // function.
        auto acknowledged = std::make_shared<std::optional<int>>();
        // The client sends from the pool while this thread keeps its event loop turning in the
        // waits below. The messageReceived handler runs on this thread, so `log` and `forwarded`
        // need no lock.
        runOnPool(
            Platform::workPool(), this,
            [path, id] {
                LocalPeer client(nullptr, id, path);
                int count = 0;
                for (int i = 0; i < 1000; ++i)
                    count += client.sendMessage(QByteArray(9000, char('a' + i % 26)), 4000) ? 1 : 0;
                ApplicationMessage activate;
                activate.command = "activate";
                count += client.sendMessage(activate.serialize(), 4000) ? 1 : 0;
                return count;
            },
            [acknowledged](int count) { *acknowledged = count; });
        QTRY_VERIFY_WITH_TIMEOUT(acknowledged->has_value(), 120000);
        // All 1000 garbage messages and the valid one count: being acknowledged does not depend on
        // being parsable.
        QCOMPARE(**acknowledged, 1001);
        QTRY_COMPARE_WITH_TIMEOUT(forwarded.size(), 1, 5000);
        QCOMPARE(forwarded.first().command, QString("activate"));
        // The flood is 1000 times 9000 bytes, about 9 MB, against a limit of 102400 bytes.
        QVERIFY2(logBytes(captured) < 100 * 1024, qPrintable(QString::number(logBytes(captured))));
        QVERIFY(captured.lines().size() >= 1);
    }
};

QUILL_TEST(PeerMessageLogTest)
#include "PeerMessageLogTest.moc"
