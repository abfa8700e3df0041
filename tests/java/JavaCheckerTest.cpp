/*
 * Runs JavaChecker against the installed runtime and against shell scripts posing as one, then
 * checks the reported result, the order of the signals and what becomes of the started process.
 * Tests that only need the outcome go through runProbe(), which starts the checker and gathers its
 * signals. Tests that drop the checker, block the thread pool or change the environment around the
 * start use a signal spy of their own. A FakeJava's log file shows what the script was given, or
 * its process id, so it is read only after the script has had time to write it.
 */
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <cerrno>
#include <csignal>

#include "FakeJava.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "java/JavaChecker.h"
#include "java/JavaUtils.h"
#include "tasks/Retirement.h"
#include "util/MainThreadCheck.h"

namespace {
// The test's own look for the probe jar beside the test program.
bool probeJarBuilt()
{
    // A named local, so the permission lasts until the lookup on the next line has returned; a
    // temporary would end before it.
    const MainThreadCheck::AllowedHere fixture;
    return !JavaUtils::getJavaCheckPath().isEmpty();
}
}  // namespace

using Validity = JavaChecker::Result::Validity;
// Lets the enum travel as a column of the test tables. The macro specialises a Qt template, so it
// has to stand outside the anonymous namespaces.
Q_DECLARE_METATYPE(Validity)

namespace {
// What one run reported. The results are a list so that a second report shows up as a size of 2
// instead of overwriting the first.
struct ProbeRun
{
    QList<JavaChecker::Result> results;
    // Order of the result and the task's end, as "result" and "succeeded".
    QStringList events;
};

// Runs the checker to its end (bounded) and waits a little longer to catch a second report.
ProbeRun runProbe(JavaChecker& checker, int waitMs = 10000)
{
    ProbeRun run;
    // Ends with this function and takes both connections with it. The checker lives on in the
    // caller, and a late signal must not write to `run`, which the lambdas hold by reference.
    QObject context;
    QObject::connect(&checker, &JavaChecker::checkFinished, &context, [&run](const JavaChecker::Result& result) {
        run.results.append(result);
        run.events.append("result");
    });
    QObject::connect(&checker, &Task::succeeded, &context, [&run] { run.events.append("succeeded"); });
    // Set up before start(), so an end reached within start() itself is counted too.
    QSignalSpy finished(&checker, &Task::finished);
    checker.start();
    // On a timeout the macro leaves its function with a plain return, which a function returning a
    // ProbeRun cannot do. The lambda takes that return: the test is marked as failed, and the
    // caller still gets what was gathered so far.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 1 && !run.results.isEmpty(), waitMs); }();
    QTest::qWait(100);
    return run;
}

// The properties the runtime reports about itself, read without the probe jar.
QMap<QString, QString> runtimeProperties(const QString& java)
{
    QProcess process;
    // The runtime prints both its settings and its version on standard error, hence the stream
    // read below; -version makes it exit without a class to run.
    process.start(java, {"-XshowSettings:properties", "-version"});
    // A runtime that does not start leaves no output, so the map comes back empty and the caller's
    // check for java.vendor fails.
    process.waitForFinished(30000);
    QMap<QString, QString> properties;
    // Takes indented "key = value" lines: "    os.arch = amd64" gives os.arch and amd64. Headings
    // and the further lines of a multi-line value have no " = " and are skipped.
    static const QRegularExpression line(R"(^\s+(\S+) = (.*)$)");
    for (const QString& text : QString::fromLocal8Bit(process.readAllStandardError()).split('\n')) {
        const auto match = line.match(text);
        if (match.hasMatch())
            properties.insert(match.captured(1), match.captured(2));
    }
    return properties;
}
}  // namespace

class JavaCheckerTest : public QObject
{
    Q_OBJECT
private slots:
    // Compares two independent readings of the same runtime: the checker's, through the probe jar,
    // and the runtime's own settings listing.
    void probesTheInstalledRuntime()
    {
        const QString java = QStandardPaths::findExecutable("java");
        QVERIFY2(!java.isEmpty(), "the JDK is a build dependency");
        QVERIFY2(probeJarBuilt(), "the probe jar is built beside the launcher");
        const QMap<QString, QString> expected = runtimeProperties(java);
        QVERIFY(expected.contains("java.vendor"));

        JavaChecker checker(java, "", 0, 0, 0, 7);
        // Longer than the checker's default limit of 15000 ms, so a runtime that hangs is reported
        // by the checker as a failed probe before this wait gives up.
        const ProbeRun run = runProbe(checker, 30000);
        QCOMPARE(run.results.size(), 1);
        const JavaChecker::Result& result = run.results.first();
        QCOMPARE(result.validity, Validity::Valid);
        QCOMPARE(result.id, 7);
        QCOMPARE(result.path, java);
        QCOMPARE(result.realArchitecture, expected.value("os.arch"));
        QCOMPARE(result.javaVendor, expected.value("java.vendor"));
        QCOMPARE(result.javaVersion.toString(), expected.value("java.version"));
        QCOMPARE(result.javaVersion.major(), JavaVersion(expected.value("java.version")).major());
        if (expected.value("os.arch") == "amd64") {
            QCOMPARE(result.architecture, QString("64"));
            QVERIFY(result.is64Bit);
        }
    }

    void readsTheProbeOutput_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<Validity>("validity");
        QTest::addColumn<QString>("architecture");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("vendor");

        const QByteArray complete = "java.vendor=X\r\nos.arch=amd64\r\njava.version=17.0.2\r\n";
        QTest::newRow("any order, CR LF") << complete << 0 << Validity::Valid << "64"
                                          << "17.0.2"
                                          << "X";
        // Same output as the row above, yet no field is filled in. The raw output is still kept,
        // as the test compares it for each row.
        QTest::newRow("exit code 1 fails whatever was printed") << complete << 1 << Validity::ProbeFailed << ""
                                                                << ""
                                                                << "";
        QTest::newRow("other exit codes are accepted") << complete << 2 << Validity::Valid << "64"
                                                       << "17.0.2"
                                                       << "X";
        // One missing property voids the whole result: architecture and version are expected empty
        // too, although their lines are well formed.
        QTest::newRow("empty vendor is missing")
            << QByteArray("os.arch=amd64\njava.version=17.0.2\njava.vendor=\n") << 0 << Validity::InvalidOutput << ""
            << ""
            << "";
        QTest::newRow("no output") << QByteArray() << 0 << Validity::InvalidOutput << ""
                                   << ""
                                   << "";
        QTest::newRow("x86 is 32-bit") << QByteArray("os.arch=x86\njava.version=1.8.0_202\njava.vendor=X\n") << 0
                                       << Validity::Valid << "32"
                                       << "1.8.0_202"
                                       << "X";
        // AMD64 is not taken for amd64 and falls to 32-bit, but the result stays valid.
        QTest::newRow("architecture names are case-sensitive")
            << QByteArray("os.arch=AMD64\njava.version=17.0.2\njava.vendor=X\n") << 0 << Validity::Valid << "32"
            << "17.0.2"
            << "X";
        QTest::newRow("lines are trimmed")
            << QByteArray("os.arch=aarch64\n   java.version=1.8.0_202  \njava.vendor=X\n") << 0 << Validity::Valid
            << "64"
            << "1.8.0_202"
            << "X";
        // Without the skip the last line would replace X, since a later line wins over an earlier
        // one.
        QTest::newRow("strata lines are skipped")
            << QByteArray("os.arch=amd64\njava.version=17\njava.vendor=X\njava.vendor=/bedrock/strata/Y\n") << 0
            << Validity::Valid << "64"
            << "17"
            << "X";
        // Leaving out empty pieces, java.vendor=a=b has three parts and is ignored, while
        // java.vendor==Z has two and sets the vendor to Z.
        QTest::newRow("a=b=c is no property, key==value is")
            << QByteArray("os.arch=amd64\njava.version=17\njava.vendor=a=b\njava.vendor==Z\n") << 0 << Validity::Valid
            << "64"
            << "17"
            << "Z";
        QTest::newRow("a later line replaces an earlier one")
            << QByteArray("os.arch=amd64\njava.version=17\njava.vendor=A\njava.vendor=B\n") << 0 << Validity::Valid
            << "64"
            << "17"
            << "B";
    }
    void readsTheProbeOutput()
    {
        QFETCH(QByteArray, output);
        QFETCH(int, exitCode);
        QFETCH(Validity, validity);
        QFETCH(QString, architecture);
        QFETCH(QString, version);
        QFETCH(QString, vendor);

        FakeJava java(FakeJava::printing(output, exitCode));
        JavaChecker checker(java.path(), "", 0, 0, 0, 0);
        const ProbeRun run = runProbe(checker);
        QCOMPARE(run.results.size(), 1);
        const JavaChecker::Result& result = run.results.first();
        QCOMPARE(result.validity, validity);
        // Holds for the failed and invalid rows as well: the output is kept whatever the verdict,
        // with its carriage returns taken out.
        QCOMPARE(result.standardOutput, QString::fromLatin1(output).remove('\r'));
        QCOMPARE(result.architecture, architecture);
        QCOMPARE(result.is64Bit, architecture == "64");
        QCOMPARE(result.javaVersion.toString(), version);
        QCOMPARE(result.javaVendor, vendor);
        // Expected for the failed and invalid rows too: the task itself succeeds once it has
        // reported, and only the validity tells how the probe went.
        QCOMPARE(run.events, (QStringList{"result", "succeeded"}));
    }

    void passesArgumentsAndMemoryOptions_data()
    {
        QTest::addColumn<QString>("jvmArgs");
        QTest::addColumn<int>("minMem");
        QTest::addColumn<int>("maxMem");
        QTest::addColumn<int>("permGen");
        QTest::addColumn<QStringList>("expected");

        // The quotes group and are then dropped, so "-Dy=a b" arrives as one argument with its
        // space.
        QTest::newRow("everything") << R"(-Dx=1 "-Dy=a b")" << 512 << 1024 << 128
                                    << QStringList{"-Dx=1", "-Dy=a b", "-Xms512m", "-Xmx1024m", "-XX:PermSize=128m"};
        QTest::newRow("PermGen 64 is never passed")
            << R"(-Dx=1 "-Dy=a b")" << 512 << 1024 << 64 << QStringList{"-Dx=1", "-Dy=a b", "-Xms512m", "-Xmx1024m"};
        // A memory value of 0 adds no option.
        QTest::newRow("nothing but the jar") << "" << 0 << 0 << 0 << QStringList{};
    }
    void passesArgumentsAndMemoryOptions()
    {
        QFETCH(QString, jvmArgs);
        QFETCH(int, minMem);
        QFETCH(int, maxMem);
        QFETCH(int, permGen);
        QFETCH(QStringList, expected);

        FakeJava java(FakeJava::printing("os.arch=amd64\njava.version=17\njava.vendor=X\n"));
        JavaChecker checker(java.path(), jvmArgs, minMem, maxMem, permGen, 0);
        // The space in the path shows that the jar is passed as a single argument: split in two,
        // it would fill two lines of the log.
        checker.setCheckJarPath("/opt/probe dir/JavaCheck.jar");
        const ProbeRun run = runProbe(checker);
        QCOMPARE(run.results.size(), 1);
        QCOMPARE(run.results.first().validity, Validity::Valid);
        expected << "-jar"
                 << "/opt/probe dir/JavaCheck.jar";
        // The script logs one argument per line; skipping empty parts drops the piece after the
        // last newline.
        QCOMPARE(QString::fromUtf8(java.log()).split('\n', Qt::SkipEmptyParts), expected);
    }

    void killsAProbeThatDoesNotAnswer()
    {
        QCOMPARE(JavaChecker("java", "", 0, 0, 0, 0).timeLimit(), 15000);

        // exec puts sleep in the shell's place under the same process id, so the logged id is that
        // of the very process the checker started and has to kill.
        FakeJava java("echo $$ > \"$LOG\"; exec sleep 60");
        JavaChecker checker(java.path(), "", 0, 0, 0, 0);
        checker.setTimeLimit(300);
        QElapsedTimer elapsed;
        elapsed.start();
        const ProbeRun run = runProbe(checker);
        // Far above the 300 ms limit plus the 100 ms that runProbe() waits at its end, and far
        // below the 60 seconds of the sleep.
        QVERIFY(elapsed.elapsed() < 5000);
        QCOMPARE(run.results.size(), 1);
        QCOMPARE(run.results.first().validity, Validity::ProbeFailed);
        // The result comes first: callers that follow the task's end still get it.
        QCOMPARE(run.events, (QStringList{"result", "succeeded"}));

        const pid_t pid = java.log().trimmed().toInt();
        // An unreadable log gives 0, and kill() with 0 would address the test's own process group.
        QVERIFY(pid > 0);
        // Signal 0 only asks whether the process exists. A killed process not yet waited for would
        // still be found, so ESRCH means that its end has been taken in as well.
        QCOMPARE(::kill(pid, 0), -1);
        QCOMPARE(errno, ESRCH);
    }

    // A probe dropped while its runtime runs (its page closed, its launch aborted) kills the runtime and
    // returns: the process is held until its end has been taken in, and only then destroyed, so nothing on this
    // thread waits for the killed runtime to go.
    void aDroppedProbeLetsItsRuntimeGoWithoutAWait()
    {
        // Qt says so when it is left to kill a running process and wait for its end.
        QTest::failOnWarning(QRegularExpression("Destroyed while process"));
        FakeJava java("echo $$ > \"$LOG\"; exec sleep 60");
        auto* checker = new JavaChecker(java.path(), "", 0, 0, 0, 0);
        checker->setCheckJarPath("/opt/JavaCheck.jar");
        QSignalSpy results(checker, &JavaChecker::checkFinished);
        checker->start();
        // The newline comes last, so the process id is complete once it is there.
        QTRY_VERIFY_WITH_TIMEOUT(java.log().endsWith('\n'), 10000);
        const pid_t pid = java.log().trimmed().toInt();
        QVERIFY(pid > 0);

        // Compared as a difference, since objects from elsewhere may already be held.
        const int heldBefore = Retirement::pending();
        delete checker;
        // Runs the queued deletions now. A process object merely queued for deletion would be
        // destroyed here with its runtime still running, and Qt's warning would fail the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(Retirement::pending(), heldBefore + 1);

        QTRY_COMPARE_WITH_TIMEOUT(Retirement::pending(), heldBefore, 10000);
        QCOMPARE(::kill(pid, 0), -1);
        QCOMPARE(errno, ESRCH);
        // A dropped probe reports nothing, not even a failure.
        QCOMPARE(results.count(), 0);
    }

    void reportsWhatCannotStart_data()
    {
        QTest::addColumn<QString>("javaPath");
        QTest::addColumn<QString>("jarPath");
        QTest::addColumn<QString>("error");

        // An empty error column leaves the wording open; the test then only asks for some text.
        QTest::newRow("missing executable") << "/nonexistent/java"
                                            << "/opt/JavaCheck.jar"
                                            << "";
        QTest::newRow("missing probe jar")
            << "java"
            << ""
            << "Java checker library could not be found. Please check your installation.";
    }
    void reportsWhatCannotStart()
    {
        QFETCH(QString, javaPath);
        QFETCH(QString, jarPath);
        QFETCH(QString, error);

        JavaChecker checker(javaPath, "", 0, 0, 0, 3);
        checker.setCheckJarPath(jarPath);
        const ProbeRun run = runProbe(checker);
        QCOMPARE(run.results.size(), 1);
        QCOMPARE(run.results.first().validity, Validity::ProbeFailed);
        QCOMPARE(run.results.first().id, 3);
        QVERIFY(!run.results.first().standardError.isEmpty());
        if (!error.isEmpty())
            QCOMPARE(run.results.first().standardError, error);
        QCOMPARE(run.events, (QStringList{"result", "succeeded"}));
        // Not being able to start is a result, not a failure of the task.
        QVERIFY(checker.wasSuccessful());
    }

    // A bare name is the runtime of that name on PATH, looked up on the pool before the start (never by the start
    // on this thread); one found nowhere is told by its name.
    void aBareNameIsLookedUpOnThePoolBeforeTheStart_data()
    {
        QTest::addColumn<bool>("onPath");
        QTest::newRow("found") << true;
        QTest::newRow("found nowhere") << false;
    }
    void aBareNameIsLookedUpOnThePoolBeforeTheStart()
    {
        QFETCH(bool, onPath);
        FakeJava java(FakeJava::printing("os.arch=amd64\njava.version=17\njava.vendor=X\n"));
        QTemporaryDir empty;
        const QByteArray path = qgetenv("PATH");
        // Restores PATH on an early return from a failed check too, so later tests do not inherit
        // the changed one.
        const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
        // PATH becomes one folder: the fake's, whose script is itself named java, or an empty one
        // where the lookup finds nothing.
        qputenv("PATH", QFile::encodeName(onPath ? QFileInfo(java.path()).path() : empty.path()));
        JavaChecker checker("java", "", 0, 0, 0, 0);
        checker.setCheckJarPath("/opt/JavaCheck.jar");
        QSignalSpy results(&checker, &JavaChecker::checkFinished);
        bool ranWithoutThePool = false;
        ThreadPoolBlocker blocker;
        QVERIFY(blocker.isBlocking());
        // The 1500 ms outlast the lambda's first wait of 1000 ms. A result reached without the
        // pool would end the lambda at about 1000 ms, inside that span, and fail the check.
        QVERIFY(!blocker.endsWithoutThePool(
            [&] {
                checker.start();
                // Started on this thread, the runtime would have run by now.
                ranWithoutThePool = QTest::qWaitFor([&] { return QFileInfo::exists(java.logPath()); }, 1000);
                QTest::qWaitFor([&] { return results.count() > 0; }, 10000);
            },
            1500));
        QVERIFY(!ranWithoutThePool);
        QCOMPARE(results.count(), 1);
        const auto result = results.first().first().value<JavaChecker::Result>();
        QCOMPARE(result.validity, onPath ? Validity::Valid : Validity::ProbeFailed);
        // The result carries the name as it was given, not the path found for it.
        QCOMPARE(result.path, QString("java"));
        if (!onPath)
            QCOMPARE(result.standardError, QString("\"java\" was not found on the PATH."));
        QCOMPARE(java.log().contains("/opt/JavaCheck.jar"), onPath);
    }

    // The runtime's output is decoded and split on the pool, not on this thread, and the result still holds all
    // of it, its unfinished last line too.
    void outputIsReadOffThisThreadAndWhole()
    {
        // The 300000 bytes on standard error exceed a usual pipe buffer, so the script reaches its
        // last printf only if that stream is read while it runs. "tail" has no newline and must
        // still appear in the result.
        FakeJava java(R"(printf 'os.arch=amd64\r\njava.version=17\r\n'; head -c 300000 /dev/zero | tr '\0' w >&2;
printf 'java.vendor=X\r\ntail')");
        JavaChecker checker(java.path(), "", 0, 0, 0, 0);
        checker.setCheckJarPath("/opt/JavaCheck.jar");
        QSignalSpy results(&checker, &JavaChecker::checkFinished);
        ThreadPoolBlocker blocker;
        QVERIFY(blocker.isBlocking());
        QVERIFY(!blocker.endsWithoutThePool(
            [&] {
                checker.start();
                QTest::qWaitFor([&] { return results.count() > 0; }, 10000);
            },
            1500));
        QCOMPARE(results.count(), 1);
        const auto result = results.first().first().value<JavaChecker::Result>();
        QCOMPARE(result.validity, Validity::Valid);
        QCOMPARE(result.standardOutput, QString("os.arch=amd64\njava.version=17\njava.vendor=X\ntail"));
        // Compared inside QVERIFY, so a mismatch does not print the long strings.
        QVERIFY(result.standardError == QString(300000, u'w'));
    }

    // A runtime that prints on and on is kept to a bound, with a note of how much was left out.
    void keptOutputIsBounded()
    {
        FakeJava java(R"(head -c 3000000 /dev/zero | tr '\0' o; printf '\nos.arch=amd64\n')");
        JavaChecker checker(java.path(), "", 0, 0, 0, 0);
        checker.setCheckJarPath("/opt/JavaCheck.jar");
        const ProbeRun run = runProbe(checker);
        QCOMPARE(run.results.size(), 1);
        const QString output = run.results.first().standardOutput;
        // 1048576 characters, all of them from the script's first line of 3000000.
        const qsizetype bound = qsizetype(1) << 20;
        QVERIFY(output.left(bound) == QString(bound, u'o'));
        static const QRegularExpression note(R"(^\n\((\d+) more character\(s\) left out\)$)");
        const QRegularExpressionMatch match = note.match(output.mid(bound));
        QVERIFY2(match.hasMatch(), qPrintable(output.mid(bound, 100)));
        // At least 3000000 - 1048576 = 1951424 characters are cut from the long line; the 15
        // characters printed after it make the count larger still.
        QVERIFY(match.captured(1).toLongLong() > 3000000 - bound);
        // The script prints neither version nor vendor, so the output is incomplete wherever the
        // cut falls.
        QCOMPARE(run.results.first().validity, Validity::InvalidOutput);
    }

    void probeRunsInTheCleanEnvironment()
    {
        FakeJava java("env > \"$LOG\"; printf 'os.arch=amd64\\njava.version=17\\njava.vendor=X\\n'");
        // Set in the test's own process, from which a child inherits its environment by default.
        qputenv("JAVA_TOOL_OPTIONS", "-Dleak=1");
        qputenv("CLASSPATH", "/leak");
        qputenv("QUILL_PROBE_KEPT", "yes");
        JavaChecker checker(java.path(), "", 0, 0, 0, 0);
        QSignalSpy results(&checker, &JavaChecker::checkFinished);
        checker.start();
        const bool reported = results.wait(10000);
        // Unset before the first check, because a failed check returns at once and would leave the
        // variables to later tests.
        qunsetenv("JAVA_TOOL_OPTIONS");
        qunsetenv("CLASSPATH");
        qunsetenv("QUILL_PROBE_KEPT");
        QVERIFY(reported);

        const QByteArray env = java.log();
        // Shows that the environment was passed on and logged; without it, the two checks below
        // would also hold for an empty log.
        QVERIFY(env.contains("QUILL_PROBE_KEPT=yes"));
        QVERIFY(!env.contains("JAVA_TOOL_OPTIONS"));
        QVERIFY(!env.contains("CLASSPATH"));
    }
};

QUILL_TEST(JavaCheckerTest)
#include "JavaCheckerTest.moc"
