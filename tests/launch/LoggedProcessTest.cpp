#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <memory>

#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "launch/LoggedProcess.h"
#include "tasks/StreamLines.h"

namespace {
constexpr int waitMs = 10000;

struct Emission
{
    QStringList lines;
    int level;
};

// A shell child whose output the test records emission by emission.
class RecordedProcess
{
public:
    explicit RecordedProcess(const QString& script,
                             QStringConverter::Encoding encoding = QStringConverter::Utf8,
                             ProcessOutputLines::Bounds bounds = {})
        : process(encoding, bounds)
    {
        QObject::connect(&process, &LoggedProcess::log, [this](const QStringList& lines, MessageLevel level) {
            emissions.append({lines, int(level)});
        });
        QObject::connect(&process, &LoggedProcess::stateChanged,
                         [this](LoggedProcess::State state) { states.append(state); });
        process.setProgram("/bin/sh");
        process.setArguments({"-c", script});
    }

    // Every non-empty emission at `level`, its lines joined by "|".
    QStringList at(MessageLevel level) const
    {
        QStringList result;
        for (const Emission& emission : emissions) {
            if (emission.level == int(level) && !emission.lines.isEmpty())
                result << emission.lines.join('|');
        }
        return result;
    }
    // Every line at `level` in the order they came.
    QStringList linesAt(MessageLevel level) const
    {
        QStringList result;
        for (const Emission& emission : emissions) {
            if (emission.level == int(level))
                result += emission.lines;
        }
        return result;
    }
    // All lines of every level in the order they came, each prefixed with its level.
    QStringList sequence() const
    {
        QStringList result;
        for (const Emission& emission : emissions) {
            for (const QString& line : emission.lines)
                result << QString::number(emission.level) + ":" + line;
        }
        return result;
    }
    bool waitForEnd()
    {
        return QTest::qWaitFor([this] { return process.state() >= LoggedProcess::Finished; }, waitMs);
    }
    // Lets the child go on past its next "read" once `emissionCount` emissions have arrived.
    bool release(qsizetype emissionCount)
    {
        if (!QTest::qWaitFor([&] { return emissions.size() >= emissionCount; }, waitMs))
            return false;
        process.write("go\n");
        return true;
    }

    LoggedProcess process;
    QList<Emission> emissions;
    QList<LoggedProcess::State> states;
};

bool isAlive(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0;
}
}  // namespace

// The child process of a launch: its output as lines with levels, and its own start and end lines and states.
class LoggedProcessTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void outputBecomesLines_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QStringList>("stdoutLines");
        QTest::addColumn<QStringList>("stderrLines");
        const int utf8 = QStringConverter::Utf8;
        QTest::newRow("line finished by the second read")
            << R"(printf ab; read x; printf 'c\r\nd\n')" << utf8 << QStringList{"abc|d"} << QStringList{};
        QTest::newRow("empty line kept") << R"(printf 'x\n\ny\n')" << utf8 << QStringList{"x||y"} << QStringList{};
        QTest::newRow("streams are not joined") << R"(printf part; read x; printf 'err\n' >&2; read x; printf 'ial\n')"
                                                << utf8 << QStringList{"partial"} << QStringList{"err"};
        QTest::newRow("character split across reads")
            << R"(printf '\303'; read x; printf '\251\n')" << utf8 << QStringList{"\u00e9"} << QStringList{};
        QTest::newRow("single-byte encoding")
            << R"(printf '\351\n')" << int(QStringConverter::Latin1) << QStringList{"\u00e9"} << QStringList{};
    }
    void outputBecomesLines()
    {
        QFETCH(QString, script);
        QFETCH(int, encoding);
        QFETCH(QStringList, stdoutLines);
        QFETCH(QStringList, stderrLines);
        RecordedProcess child(script, QStringConverter::Encoding(encoding));
        child.process.start();
        // Each "read" in the script waits until everything before it has been seen.
        for (qsizetype seen = 1; seen <= script.count("read x"); ++seen)
            QVERIFY(child.release(seen));
        QVERIFY(child.waitForEnd());
        QCOMPARE(child.at(MessageLevel::StdOut), stdoutLines);
        QCOMPARE(child.at(MessageLevel::StdErr), stderrLines);
    }

    // With the pool held, every read of the child waits for its split: none is split on this thread, and once
    // the pool goes on they come out in the order they were read, the process's end after them.
    void readsWaitingForTheirSplitKeepTheirOrder_data()
    {
        QTest::addColumn<QString>("script");
        // How many times the child waits for the test to have seen its next read.
        QTest::addColumn<int>("handshakes");
        QTest::addColumn<QStringList>("sequence");
        QTest::newRow("characters cut between reads")
            << R"(printf 'a\303'; read x; printf '\251\n\360\237'; read x; printf '\230'; read x; printf '\200\n')" << 3
            << QStringList{"1:a\u00e9", "1:\U0001F600", "3:Process exited with code 0."};
        QTest::newRow("line feed cut from its carriage return")
            << R"(printf 'one\r'; read x; printf '\ntwo\r\n')" << 1
            << QStringList{"1:one", "1:two", "3:Process exited with code 0."};
        QTest::newRow("line longer than a read")
            << R"(head -c 200000 /dev/zero | tr '\0' x; printf '\nshort\n')" << 0
            << QStringList{"1:" + QString(200000, u'x'), "1:short", "3:Process exited with code 0."};
        QStringList alternating;
        for (int i = 1; i <= 20; ++i)
            alternating << QString("1:out %1 whole").arg(i) << QString("2:err %1").arg(i);
        QTest::newRow("streams alternating, lines cut between reads")
            << R"(for i in $(seq 20); do printf "out $i"; read x; printf ' whole\n'; read x; printf "err $i\n" >&2; read x; done)"
            << 60 << alternating + QStringList{"3:Process exited with code 0."};
        QTest::newRow("last words of both streams before the end")
            << R"(printf 'out\nrest'; read x; printf 'err\nlast' >&2; exit 4)" << 1
            << QStringList{"1:out", "2:err", "1:rest", "2:last", "3:Process exited with code 4."};
    }
    void readsWaitingForTheirSplitKeepTheirOrder()
    {
        QFETCH(QString, script);
        QFETCH(int, handshakes);
        QFETCH(QStringList, sequence);
        RecordedProcess child(script);
        int reads = 0;
        QObject::connect(&child.process, &QProcess::readyReadStandardOutput, [&reads] { ++reads; });
        QObject::connect(&child.process, &QProcess::readyReadStandardError, [&reads] { ++reads; });
        ThreadPoolBlocker blocker;
        QVERIFY(blocker.isBlocking());
        child.process.start();
        for (int seen = 1; seen <= handshakes; ++seen) {
            QVERIFY(QTest::qWaitFor([&] { return reads >= seen; }, waitMs));
            child.process.write("go\n");
        }
        QProcess& plain = child.process;
        QVERIFY(QTest::qWaitFor([&] { return plain.state() == QProcess::NotRunning; }, waitMs));
        QVERIFY(reads >= handshakes);
        QCOMPARE(child.sequence(), QStringList{});
        QCOMPARE(child.process.state(), LoggedProcess::Running);
        blocker.release();
        QVERIFY(child.waitForEnd());
        QCOMPARE(child.sequence(), sequence);
        QCOMPARE(child.process.state(), LoggedProcess::Finished);
    }

    // Killed while its last lines wait for their split, the child's end is still its own.
    void killAfterTheEndDoesNotMakeItAnAbort()
    {
        RecordedProcess child(R"(printf 'bye\n'; exit 0)");
        ThreadPoolBlocker blocker;
        QVERIFY(blocker.isBlocking());
        child.process.start();
        QProcess& plain = child.process;
        QVERIFY(QTest::qWaitFor([&] { return plain.state() == QProcess::NotRunning; }, waitMs));
        QCOMPARE(child.process.state(), LoggedProcess::Running);
        child.process.kill();
        blocker.release();
        QVERIFY(child.waitForEnd());
        QCOMPARE(child.process.state(), LoggedProcess::Finished);
        QCOMPARE(child.sequence(), QStringList({"1:bye", "3:Process exited with code 0."}));
    }

    // A line that never ends is given out in pieces of the bound while it is printed, never held whole, and the
    // pieces are the whole line.
    void endlessLineComesOutInPieces()
    {
        const qsizetype bound = StreamLines::defaultMaxLineLength;
        RecordedProcess child(R"(head -c 5242880 /dev/zero | tr '\0' x; read x; printf 'tail\n')");
        child.process.start();
        // 5 MiB: four pieces are due while the child still waits, the fifth may wait for the rest of its line.
        QVERIFY(QTest::qWaitFor([&] { return child.linesAt(MessageLevel::StdOut).size() >= 4; }, waitMs));
        QCOMPARE(child.process.QProcess::state(), QProcess::Running);
        child.process.write("go\n");
        QVERIFY(child.waitForEnd());
        const QStringList pieces = child.linesAt(MessageLevel::StdOut);
        QCOMPARE(pieces.size(), 6);
        for (const QString& piece : pieces)
            QVERIFY(piece.size() <= bound);
        QVERIFY(pieces.join(QString()) == QString(5 * bound, u'x') + "tail");
    }

    // With the pool held, a flood fills no more than the bound: the rest is left out, and a line in its place
    // says how much, so what was kept and what was left out are all the child printed.
    void floodPastTheBoundIsLeftOutWithANote()
    {
        constexpr qsizetype heldBound = 64 * 1024;
        RecordedProcess child("seq 1 300000", QStringConverter::Utf8, {StreamLines::defaultMaxLineLength, heldBound});
        qsizetype mostHeld = 0;
        QObject::connect(&child.process, &QProcess::readyReadStandardOutput,
                         [&] { mostHeld = std::max(mostHeld, child.process.heldOutputBytes()); });
        ThreadPoolBlocker blocker;
        QVERIFY(blocker.isBlocking());
        child.process.start();
        QProcess& plain = child.process;
        QVERIFY(QTest::qWaitFor([&] { return plain.state() == QProcess::NotRunning; }, waitMs));
        QVERIFY(mostHeld > 0);
        QVERIFY2(mostHeld <= heldBound, qPrintable(QString::number(mostHeld)));
        blocker.release();
        QVERIFY(child.waitForEnd());
        QCOMPARE(child.process.heldOutputBytes(), 0);

        QByteArray printed;
        for (int i = 1; i <= 300000; ++i)
            printed += QByteArray::number(i) + '\n';
        // The first bytes up to the bound are kept whole, a line cut by the gap given out unfinished.
        QCOMPARE(child.linesAt(MessageLevel::StdOut),
                 QString::fromUtf8(printed.left(heldBound)).split('\n', Qt::SkipEmptyParts));
        const QStringList sequence = child.sequence();
        QCOMPARE(sequence.size(), child.linesAt(MessageLevel::StdOut).size() + 2);
        QCOMPARE(sequence.at(sequence.size() - 2),
                 QString("8:Left out %1 byte(s) of the process's output here because it printed them faster than the "
                         "launcher could read them.")
                     .arg(printed.size() - heldBound));
        QCOMPARE(sequence.last(), QString("3:Process exited with code 0."));
    }

    void readWithoutLineFeedEmitsNoLine()
    {
        RecordedProcess child(R"(printf ab; read x; printf 'c\r\nd\n')");
        child.process.start();
        QVERIFY(child.release(1));
        QVERIFY(child.waitForEnd());
        QCOMPARE(child.emissions.first().lines, QStringList{});
        QCOMPARE(child.emissions.first().level, int(MessageLevel::StdOut));
    }

    void lastLineWithoutLineFeedComesBeforeTheExitLine()
    {
        RecordedProcess child(R"(printf 'first\nlast words'; printf 'oops' >&2; exit 2)");
        child.process.start();
        QVERIFY(child.waitForEnd());
        QCOMPARE(child.sequence(), QStringList({"1:first", "1:last words", "2:oops", "3:Process exited with code 2."}));
    }

    void endOfProcess_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("line");
        QTest::newRow("exit 0") << "exit 0" << int(LoggedProcess::Finished) << 0 << "3:Process exited with code 0.";
        QTest::newRow("exit 3 is still a normal end")
            << "exit 3" << int(LoggedProcess::Finished) << 3 << "3:Process exited with code 3.";
        QTest::newRow("killed by a signal") << "kill -SEGV $$" << int(LoggedProcess::Crashed) << int(SIGSEGV)
                                            << QString("3:Process crashed with exitcode %1.").arg(SIGSEGV);
    }
    void endOfProcess()
    {
        QFETCH(QString, script);
        QFETCH(int, state);
        QFETCH(int, exitCode);
        QFETCH(QString, line);
        RecordedProcess child(script);
        child.process.start();
        QVERIFY(child.waitForEnd());
        QCOMPARE(int(child.process.state()), state);
        QCOMPARE(child.process.exitCode(), exitCode);
        QCOMPARE(child.sequence(), QStringList{line});
        QCOMPARE(child.states, QList<LoggedProcess::State>(
                                   {LoggedProcess::Starting, LoggedProcess::Running, LoggedProcess::State(state)}));
    }

    void killIsReportedAsAbortedByUser()
    {
        RecordedProcess child("sleep 30");
        child.process.start();
        QTRY_COMPARE_WITH_TIMEOUT(child.process.state(), LoggedProcess::Running, waitMs);
        child.process.kill();
        QVERIFY(child.waitForEnd());
        QCOMPARE(child.process.state(), LoggedProcess::Aborted);
        QCOMPARE(child.sequence(), QStringList{"9:Process was killed by user."});
    }

    void startFailureIsFatal()
    {
        RecordedProcess child("");
        child.process.setProgram("/nonexistent/quill-no-such-program");
        child.process.start();
        QTRY_COMPARE_WITH_TIMEOUT(child.process.state(), LoggedProcess::FailedToStart, waitMs);
        QCOMPARE(child.states, QList<LoggedProcess::State>({LoggedProcess::Starting, LoggedProcess::FailedToStart}));
        QCOMPARE(child.emissions.size(), 1);
        QCOMPARE(child.emissions.first().level, int(MessageLevel::Fatal));
        QCOMPARE(child.emissions.first().lines,
                 QStringList{"The process failed to start: " + child.process.errorString()});
    }

    void destructionKillsUnlessDetachable_data()
    {
        QTest::addColumn<bool>("detachable");
        QTest::newRow("attached") << false;
        QTest::newRow("detachable") << true;
    }
    void destructionKillsUnlessDetachable()
    {
        QFETCH(bool, detachable);
        auto process = std::make_unique<LoggedProcess>(QStringConverter::Utf8);
        process->setProgram("/bin/sh");
        process->setArguments({"-c", "exec sleep 30"});
        process->setDetachable(detachable);
        process->start();
        QTRY_COMPARE_WITH_TIMEOUT(process->state(), LoggedProcess::Running, waitMs);
        const qint64 pid = process->processId();
        // The end the destruction causes is no end of the object's own: it reports nothing.
        int reports = 0;
        QObject::connect(process.get(), &LoggedProcess::log, [&reports] { ++reports; });
        QObject::connect(process.get(), &LoggedProcess::stateChanged, [&reports] { ++reports; });
        process.reset();
        QCOMPARE(reports, 0);
        if (detachable) {
            QVERIFY(isAlive(pid));
            ::kill(pid_t(pid), SIGKILL);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!isAlive(pid), waitMs);
        }
    }
};

QUILL_TEST(LoggedProcessTest)
#include "LoggedProcessTest.moc"
