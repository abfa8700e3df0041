#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>

#include "TestRegistry.h"
#include "platform/TerminationSignals.h"

// The child of the tests below: installs the handling in a process of its own, signals itself as the mode
// says and writes what it saw to standard output. Not a test of its own.
class TerminationSignalsChild : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void signalItself()
    {
        const QString mode = qEnvironmentVariable("QUILL_TERMINATION_CHILD_MODE");
        if (mode == "ignored")
            std::signal(SIGHUP, SIG_IGN);
        Platform::quitOnTerminationSignals(*QCoreApplication::instance());
        std::raise(mode == "ignored" ? SIGHUP : SIGTERM);
        std::printf(Platform::terminationRequested() ? "asked to end\n" : "not asked\n");
        std::fflush(stdout);
        if (mode == "ignored")
            return;
        // The answer comes through the event loop, which it ends.
        QTimer::singleShot(5000, [] {
            std::printf("hung\n");
            std::fflush(stdout);
            QCoreApplication::exit(1);
        });
        const int code = QCoreApplication::exec();
        std::printf("loop ended with %d\n", code);
        std::fflush(stdout);
        // The second signal finds the default again and ends the process.
        std::raise(SIGTERM);
        std::printf("survived the second signal\n");
        std::fflush(stdout);
    }
};
static const bool terminationSignalsChildRegistered = QuillTest::registerTestClass(
    "TerminationSignalsChild",
    [] { return new TerminationSignalsChild; },
    false);

class TerminationSignalsTest : public QObject
{
    Q_OBJECT

    static QByteArray runChild(const QString& mode, QProcess& child)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUILL_TERMINATION_CHILD_MODE", mode);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"TerminationSignalsChild"});
        if (!child.waitForFinished(15000))
            return "<did not end>";
        return child.readAllStandardOutput();
    }

private Q_SLOTS:
    // The first signal ends the event loop as a quit does; the second ends the process at once.
    void firstSignalQuitsTheLoopAndTheSecondEndsTheProcess()
    {
        QProcess child;
        const QByteArray output = runChild("twice", child);
        const qsizetype asked = output.indexOf("asked to end\n");
        QVERIFY2(asked >= 0 && output.indexOf("loop ended with 0\n") > asked, output.constData());
        QVERIFY2(!output.contains("survived"), output.constData());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    }

    // A signal the parent left ignored stays ignored.
    void anIgnoredSignalStaysIgnored()
    {
        QProcess child;
        const QByteArray output = runChild("ignored", child);
        QVERIFY2(output.contains("not asked\n"), output.constData());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    }
};

QUILL_TEST(TerminationSignalsTest)
#include "TerminationSignalsTest.moc"
