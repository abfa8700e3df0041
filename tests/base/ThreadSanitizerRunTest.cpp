#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <thread>

#include "TestRegistry.h"
#include "tasks/PoolWork.h"

namespace {
// Set in the test program's second run, the one that races.
constexpr const char* g_racingRunVariable = "QUILL_TSAN_RACING_RUN";

int g_unguarded = 0;

// Kept out of line, so the report names it.
[[gnu::noinline]] void writeUnguarded(int value)
{
    g_unguarded = value;
}
}  // namespace

// The thread run leaves unchecked what runs inside a call into a library that is not built with the
// sanitizer (Qt's own work, which only Qt's locks order). That would take in our code too where such a
// library calls it back while it is inside a call of its own: the C++ library runs std::call_once's callable
// so, and with it the bodies of std::async, std::packaged_task and QThread::create. Our threads start
// otherwise, and the run checks what runs on them.
class ThreadSanitizerRunTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void raceOnOurThreadsIsReported_data()
    {
        QTest::addColumn<QString>("thread");
        QTest::newRow("a thread of its own") << "own";
        QTest::newRow("a pool thread") << "pool";
    }

    void raceOnOurThreadsIsReported()
    {
        QFETCH(QString, thread);
#ifndef __SANITIZE_THREAD__
        QSKIP("Only a thread-sanitizer build looks for races");
#else
        if (qEnvironmentVariableIsSet(g_racingRunVariable))
            QSKIP("The racing run");
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(g_racingRunVariable, thread);
        run.setProcessEnvironment(environment);
        run.start(QCoreApplication::applicationFilePath(), {"ThreadSanitizerRunTest", "racing"});
        QVERIFY(run.waitForFinished(120000));
        const QByteArray errors = run.readAllStandardError();
        QVERIFY2(errors.contains("WARNING: ThreadSanitizer: data race"), errors.constData());
        QVERIFY2(errors.contains("writeUnguarded"), errors.constData());
#endif
    }

    // Two threads write one value with nothing between them; run by the test above in a process of its own.
    void racing()
    {
        const QString thread = qEnvironmentVariable(g_racingRunVariable);
        if (thread.isEmpty())
            QSKIP("Run by raceOnOurThreadsIsReported");
        if (thread == "own") {
            std::thread other([] { writeUnguarded(1); });
            writeUnguarded(2);
            other.join();
            return;
        }
        QSemaphore done;
        PoolHandOff::startDetached(QThreadPool::globalInstance(), [&done] {
            writeUnguarded(1);
            done.release();
        });
        writeUnguarded(2);
        QVERIFY(done.tryAcquire(1, 60000));
    }

    void noSourceRunsCodeInsideCallOnce()
    {
        const QRegularExpression starts(R"(\b(QThread::create|std::call_once|std::async|std::packaged_task)\b)");
        QStringList found;
        for (const char* folder : {"src", "tests", "bench"}) {
            QDirIterator it(QStringLiteral(QUILL_SOURCE_DIR "/") + folder, {"*.h", "*.cpp"}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (path.endsWith("/ThreadSanitizerRunTest.cpp"))
                    continue;
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                if (starts.match(QString::fromUtf8(file.readAll())).hasMatch())
                    found << path;
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }
};

QUILL_TEST(ThreadSanitizerRunTest)
#include "ThreadSanitizerRunTest.moc"
