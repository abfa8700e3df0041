/*
 * Replaces the desktop's opener with a shell script, so that whatever DesktopServices would open
 * ends up as a line in a notes file. init() writes the script, names it in QUILL_DESKTOP_OPENER
 * and registers a catcher for file addresses; cleanup() undoes both and removes the notes.
 * Requests are made on the test's thread but carried out on thread pools, so the tests either wait
 * for the notes or hold the pools to see what has not happened yet. Notes that read "<missing>"
 * mean that the opener never wrote.
 */
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <array>
#include <memory>
#include <utility>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "platform/DesktopServices.h"
#include "platform/WorkPool.h"

namespace {
// Stands in for a handler of file addresses registered in this process.
class FileUrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    // QDesktopServices calls this by its name, given as text in init(), so it has to stay a slot
    // named "open" that takes a QUrl.
    void open(const QUrl& url) { urls << url; }
};

// Each answer sent to `failed`, counted.
struct FailureCount
{
    int told = 0;
    DesktopServices::Failed teller()
    {
        // The answer points back at this object, which therefore has to outlive every call of it.
        return [this] { ++told; };
    }
};

// Notes the thread that lets go of each live copy of it.
class LetGoWitness
{
public:
    // Shared by all copies of a witness and by the test, which reads the list after the witnesses
    // are gone. The mutex is needed because copies may be destroyed on different threads.
    struct Threads
    {
        QMutex mutex;
        QList<QThread*> seen;
    };
    explicit LetGoWitness(std::shared_ptr<Threads> threads) : m_threads(std::move(threads)) {}
    LetGoWitness(const LetGoWitness&) = default;
    // Takes the pointer away from the source, so a moved-from witness notes nothing when it is
    // destroyed and only live copies count.
    LetGoWitness(LetGoWitness&& other) noexcept : m_threads(std::exchange(other.m_threads, {})) {}
    LetGoWitness& operator=(const LetGoWitness&) = delete;
    ~LetGoWitness()
    {
        // The note is made before the member m_threads gives up its share. Whoever sees the use
        // count fall therefore knows that the note has been written.
        if (!m_threads)
            return;
        const QMutexLocker lock(&m_threads->mutex);
        m_threads->seen << QThread::currentThread();
    }

private:
    std::shared_ptr<Threads> m_threads;
};
}  // namespace

class DesktopServicesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_opened = m_dir.filePath("opened.txt");
        m_opener = m_dir.filePath("opener.sh");
        // The stand-in opener notes each argument it was started with.
        writeFile(m_opener, QString("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(m_opened).toUtf8());
        // The script can't be started without the execute bit. It appends to the notes, so a
        // second start would show as a second line and fail the exact comparisons.
        QFile::setPermissions(m_opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("QUILL_DESKTOP_OPENER", m_opener.toUtf8());
        m_catcher.urls.clear();
        QDesktopServices::setUrlHandler("file", &m_catcher, "open");
    }
    void cleanup()
    {
        QDesktopServices::unsetUrlHandler("file");
        qunsetenv("QUILL_DESKTOP_OPENER");
        // Starts still queued are waited for before the notes are removed, so none of them
        // launches the opener during the next test.
        Platform::programStartPool()->waitForDone(10000);
        QFile::remove(m_opened);
    }

    void sandboxTestsAreOff()
    {
        QVERIFY(!DesktopServices::isFlatpak());
        QVERIFY(!DesktopServices::isSnap());
    }

    void openPathLooksAtTheDiskOnlyOnThePool_data()
    {
        QTest::addColumn<bool>("makeIt");
        QTest::newRow("missing folder made first") << true;
        QTest::newRow("missing folder left alone") << false;
    }
    void openPathLooksAtTheDiskOnlyOnThePool()
    {
        QFETCH(bool, makeIt);
        // m_dir lasts through all rows, so the name depends on the row: a folder made by the first
        // one must not be found by the second.
        const QString folder = m_dir.filePath(QString("screenshots-%1/2024").arg(makeIt));
        ThreadPoolBlocker held;
        QVERIFY(held.isBlocking());
        // The opener starts from the program-start pool's one thread: held too, or it may run before the looks below.
        const auto startGates = std::make_shared<std::array<QSemaphore, 2>>();
        // The first gate tells that the pool's thread is now taken by this task, the second keeps
        // it there. Both are held by shared pointer because the task may still be using them after
        // a failed check has left this function.
        Platform::programStartPool()->start([startGates] {
            (*startGates)[0].release();
            (*startGates)[1].acquire();
        });
        // A failed QVERIFY returns from the function. Without this guard the pool's thread would
        // then wait forever at the second gate.
        auto openStarts = qScopeGuard([startGates] { (*startGates)[1].release(); });
        QVERIFY((*startGates)[0].tryAcquire(1, 10000));
        QVERIFY(DesktopServices::openPath(folder, makeIt));
        // Asked, and nothing done on this thread: no folder, no opener.
        QVERIFY(!fileExists(folder));
        QCOMPARE(readFile(m_opened), QByteArray("<missing>"));
        // From here the gate is opened by hand, so the guard must not open it a second time.
        openStarts.dismiss();
        (*startGates)[1].release();
        held.release();
        QTRY_COMPARE_WITH_TIMEOUT(readFile(m_opened), folder.toUtf8() + '\n', 10000);
        // With makeIt false the opener is still asked for the folder, which stays missing.
        QCOMPARE(fileExists(folder), makeIt);
        QVERIFY(m_catcher.urls.isEmpty());
    }

    void webAddressGoesToTheOpenerEncoded()
    {
        QVERIFY(DesktopServices::openUrl(QUrl("https://example.org/a b?q=1")));
        // The space has to arrive as %20, while the query is passed on unchanged.
        QTRY_COMPARE_WITH_TIMEOUT(readFile(m_opened), QByteArray("https://example.org/a%20b?q=1\n"), 10000);
    }

    void addressWithoutSchemeIsNotAsked_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("empty") << "";
        QTest::newRow("option-like") << "--help";
        QTest::newRow("bare path") << "docs/index.html";
    }
    void addressWithoutSchemeIsNotAsked()
    {
        QFETCH(QString, address);
        QVERIFY(!DesktopServices::openUrl(QUrl(address)));
        // Wait for anything queued first, so that missing notes mean that no start was asked for
        // and not that one is still to come.
        Platform::programStartPool()->waitForDone(10000);
        QCOMPARE(readFile(m_opened), QByteArray("<missing>"));
    }

    void openFileStartsTheProgramWithTheFile()
    {
        const QString file = m_dir.filePath("patches/net.minecraft.json");
        writeFile(file, "{}");
        FailureCount failures;
        // The script is passed as the program to open the file with, so its notes show the file as
        // first argument. The catcher serves here only as a receiver that stays alive.
        QVERIFY(DesktopServices::openFile(file, m_opener, &m_catcher, failures.teller()));
        QTRY_COMPARE_WITH_TIMEOUT(readFile(m_opened), file.toUtf8() + '\n', 10000);
        QCOMPARE(failures.told, 0);
    }

    void failureIsToldWhileTheReceiverLives_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<bool>("missingFile");
        QTest::addColumn<bool>("receiverGoes");
        QTest::addColumn<int>("told");
        QTest::newRow("opener that cannot start") << "no-such-opener" << false << false << 1;
        QTest::newRow("receiver gone first") << "no-such-opener" << false << true << 0;
        QTest::newRow("file to edit not there") << "" << true << false << 1;
    }
    void failureIsToldWhileTheReceiverLives()
    {
        QFETCH(QString, opener);
        QFETCH(bool, missingFile);
        QFETCH(bool, receiverGoes);
        QFETCH(int, told);
        // An empty name keeps the working script from init(). Any other names a file that doesn't
        // exist in m_dir, so the start fails.
        if (!opener.isEmpty())
            qputenv("QUILL_DESKTOP_OPENER", m_dir.filePath(opener).toUtf8());
        auto receiver = std::make_unique<QObject>();
        FailureCount failures;
        {
            // Holding the pool until the receiver may have been destroyed fixes the order: the
            // failure can't be found, and told, before the receiver is gone.
            ThreadPoolBlocker held;
            QVERIFY(held.isBlocking());
            const bool asked = missingFile
                                   ? DesktopServices::openFile(m_dir.filePath("gone.json"), m_opener, receiver.get(),
                                                               failures.teller())
                                   : DesktopServices::openPath(m_dir.path(), false, receiver.get(), failures.teller());
            // True means only that the request was taken. The failure comes to light later and
            // reaches the caller through the answer alone.
            QVERIFY(asked);
            if (receiverGoes)
                receiver.reset();
        }
        Platform::programStartPool()->waitForDone(10000);
        // Delivers answers queued for this thread before they are counted.
        QCoreApplication::processEvents();
        QCOMPARE(failures.told, told);
        QCOMPARE(readFile(m_opened), QByteArray("<missing>"));
    }

    void callersAnswerIsLetGoOnItsThread_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::newRow("opener started") << "";
        QTest::newRow("opener that cannot start") << "no-such-opener";
    }
    void callersAnswerIsLetGoOnItsThread()
    {
        QFETCH(QString, opener);
        if (!opener.isEmpty())
            qputenv("QUILL_DESKTOP_OPENER", m_dir.filePath(opener).toUtf8());
        const auto threads = std::make_shared<LetGoWitness::Threads>();
        QObject receiver;
        {
            // The inner scope destroys the test's own witness on this thread, so that afterwards
            // only copies kept by DesktopServices can still hold the record.
            const LetGoWitness witness(threads);
            QVERIFY(DesktopServices::openPath(m_dir.path(), false, &receiver, [witness] {}));
        }
        // Whatever the caller's answer holds may belong to its thread: no copy of it goes on the pool's.
        QTRY_COMPARE_WITH_TIMEOUT(threads.use_count(), 1, 10000);
        // With the use count at 1 only the test's own pointer is left, so every witness has made
        // its note and the list is final.
        const QMutexLocker lock(&threads->mutex);
        QVERIFY(!threads->seen.isEmpty());
        for (QThread* thread : std::as_const(threads->seen))
            QCOMPARE(thread, QThread::currentThread());
    }

    void withoutOpenerOrDesktopTheProcessHandlerTakesItAtOnce()
    {
        qunsetenv("QUILL_DESKTOP_OPENER");
        const QString folder = m_dir.filePath("logs");
        QVERIFY(DesktopServices::openPath(QFileInfo(folder)));
        // Compared without waiting, since the handler has to be called before openPath returns.
        // The folder doesn't exist and isn't made.
        QCOMPARE(m_catcher.urls, QList<QUrl>{QUrl::fromLocalFile(folder)});
        QVERIFY(!fileExists(folder));
    }

    void runStartsDetachedInTheWorkingFolder()
    {
        qint64 pid = 0;
        // After "sh -c" and its command, the next argument becomes $0, which is how the script
        // gets the path to write to.
        const QString out = m_dir.filePath("out.txt");
        // The file name goes in as one argument: no shell re-splits it.
        QVERIFY(DesktopServices::run("/bin/sh", {"-c", "pwd > \"$0\"", out}, m_dir.path(), &pid));
        QVERIFY(pid > 0);
        // The shell creates the file for the redirection before pwd prints into it, so an existing
        // but empty file is not yet the result.
        QTRY_VERIFY_WITH_TIMEOUT(readFile(out) != "<missing>" && !readFile(out).isEmpty(), 5000);
        // The temporary folder may be reached through a link, so the printed folder is compared
        // with the canonical path.
        QCOMPARE(QString::fromUtf8(readFile(out)).trimmed(), QDir(m_dir.path()).canonicalPath());
    }

    void runOfMissingProgramFails()
    {
        QVERIFY(!DesktopServices::run(m_dir.filePath("no-such-program"), {}, m_dir.path()));
    }

private:
    static bool fileExists(const QString& path)
    {
        // Lives until the return, so the exemption covers just this one look at the disk.
        const MainThreadCheck::AllowedHere allowed;
        return QFileInfo::exists(path);
    }

    QTemporaryDir m_dir;
    QString m_opened;
    QString m_opener;
    FileUrlCatcher m_catcher;
};

QUILL_TEST(DesktopServicesTest)
#include "DesktopServicesTest.moc"
