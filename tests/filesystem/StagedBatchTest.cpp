/*
 * Checks how a batch of staged files reaches the disk, in three steps: the choice between one
 * whole-file-system sync and a sync per file, a real batch written and published, and the
 * spreading of syncs over a runner. The choice is tested purely on numbers, with limits read from
 * StagedBatch so that the rows sit exactly on and one byte past each edge. The real batch has to
 * pass in order through writing, finishWriting, putOnDisk and publishSynced.
 */
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "filesystem/StagedBatch.h"
#include "filesystem/StagedFile.h"
#include "util/MainThreadCheck.h"

class StagedBatchTest : public QObject
{
    Q_OBJECT
    // These tests drive the helpers themselves, on the main thread.
    const MainThreadCheck::AllowedHere m_allowedHere;

private Q_SLOTS:
    // One sync of a whole file system also waits for what other programs left unwritten there; each file's own
    // sync waits for a flush of the disk, so a batch that needs many rounds of them puts up with more.
    void wholeFileSystemSyncOnlyWhenLittleElseWaits_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<qint64>("own");
        QTest::addColumn<qint64>("unwritten");  // -1: unknown
        QTest::addColumn<qint64>("deferred");
        QTest::addColumn<bool>("whole");
        const qint64 limit = StagedBatch::g_mostOtherUnwrittenData;
        const qint64 deferLimit = StagedBatch::g_mostDeferredData;
        const qint64 perRound = StagedBatch::g_otherDataPerSyncRound;
        // As many files as there are parts fit in one round of syncs; one file more needs a
        // second.
        const int oneRound = int(StagedBatch::g_syncParts);
        // The cast comes before the shift because 4 << 30 does not fit a 32-bit int.
        const qint64 gigabytes = qint64(4) << 30;
        QTest::newRow("nothing else") << 2 << qint64(1000) << qint64(1000) << qint64(0) << true;
        // What counts as others' data is the unwritten total less the batch's own: limit + 1000 -
        // 1000 is exactly the limit, which still passes.
        QTest::newRow("others at the limit") << 2 << qint64(1000) << limit + 1000 << qint64(0) << true;
        QTest::newRow("others past the limit") << 2 << qint64(1000) << limit + 1001 << qint64(0) << false;
        QTest::newRow("one round past the limit") << oneRound << qint64(1000) << limit + 1001 << qint64(0) << false;
        // Everything unwritten belongs to the batch, so its size alone never rules out the whole
        // sync.
        QTest::newRow("a large batch of its own") << 2 << 4 * limit << 4 * limit << qint64(0) << true;
        QTest::newRow("gigabytes of others") << 2 << qint64(1000) << gigabytes << qint64(0) << false;
        QTest::newRow("unknown") << 2 << qint64(0) << qint64(-1) << qint64(0) << false;
        QTest::newRow("unknown for many files") << 1024 << qint64(0) << qint64(-1) << qint64(0) << false;
        // Each round after the first raises the limit by perRound, so two rounds allow limit +
        // perRound of others' data.
        QTest::newRow("a second round") << oneRound + 1 << qint64(1000) << limit + perRound + 1000 << qint64(0) << true;
        QTest::newRow("past a second round")
            << oneRound + 1 << qint64(1000) << limit + perRound + 1001 << qint64(0) << false;
        // 1024 files at four a round make 256 rounds, 255 of them beyond the first. The 255 is
        // written out, so these rows hold only while g_syncParts is 4.
        QTest::newRow("many rounds beside a copy")
            << 1024 << qint64(1000) << limit + 255 * perRound + 1000 << qint64(0) << true;
        QTest::newRow("past many rounds")
            << 1024 << qint64(1000) << limit + 255 * perRound + 1001 << qint64(0) << false;
        QTest::newRow("gigabytes beside many rounds") << 1024 << qint64(1000) << gigabytes << qint64(0) << false;
        QTest::newRow("a little deferred") << 2 << qint64(1000) << deferLimit + 1000 << deferLimit << true;
        QTest::newRow("more deferred") << 2 << qint64(1000) << deferLimit + 1001 << deferLimit + 1 << false;
        // Others' data is 5 * limit - 4 * limit, just within the limit, so it is the deferred
        // amount alone that turns this row down.
        QTest::newRow("deferred beside a large batch") << 2 << 4 * limit << 5 * limit << limit << false;
        // Many rounds raise the allowance for others' data but not the one for deferred data.
        QTest::newRow("deferred beside many rounds") << 1024 << qint64(1000) << limit << deferLimit + 1 << false;
    }
    void wholeFileSystemSyncOnlyWhenLittleElseWaits()
    {
        QFETCH(int, files);
        QFETCH(qint64, own);
        QFETCH(qint64, unwritten);
        QFETCH(qint64, deferred);
        QFETCH(bool, whole);
        // The table cannot hold an empty optional, so -1 stands for it and is turned into nullopt
        // here.
        QCOMPARE(StagedBatch::syncWholeFileSystem(files, own, unwritten < 0 ? std::nullopt : std::optional(unwritten),
                                                  deferred),
                 whole);
    }

    // Whichever way this machine takes, every file of the batch is on disk and then takes its name whole.
    void batchIsOnDiskBeforeItsNames()
    {
        QTemporaryDir dir;
        std::vector<std::unique_ptr<StagedFile>> owned;
        std::vector<StagedFile*> files;
        for (int i = 0; i < 5; ++i) {
            auto file =
                std::make_unique<StagedFile>(dir.filePath(QString("f%1").arg(i)), StagedFile::Sync::BeforeRename);
            QVERIFY(file->open(QIODevice::WriteOnly));
            // Sizes from 1000 to 5000 and letters from a to e differ per file, so contents swapped
            // between names would show.
            QCOMPARE(file->write(QByteArray(1000 * (i + 1), char('a' + i))), qint64(1000 * (i + 1)));
            QVERIFY(file->finishWriting());
            // The batch gets plain pointers; `owned` keeps the files alive until the end of the
            // test.
            files.push_back(file.get());
            owned.push_back(std::move(file));
        }
        const std::vector<bool> onDisk = StagedBatch::putOnDisk(files);
        QCOMPARE(onDisk, std::vector<bool>(5, true));
        // Being on disk gives no name yet: the target appears only with publishSynced.
        QVERIFY(!QFile::exists(dir.filePath("f0")));
        for (StagedFile* file : files)
            QVERIFY2(file->publishSynced(), qPrintable(file->errorString()));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(readFile(dir.filePath(QString("f%1").arg(i))), QByteArray(1000 * (i + 1), char('a' + i)));
    }

    // Every sync runs once, in a few parts side by side when a runner is given, and each says how it went.
    void syncsRunOnceEachInPartsSideBySide_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("runner");
        QTest::addColumn<int>("parts");  // 0: the runner is not asked
        QTest::newRow("none") << 0 << true << 0;
        // A single sync gains nothing from a runner, so it is expected to run without one.
        QTest::newRow("one") << 1 << true << 0;
        QTest::newRow("fewer than the parts") << 3 << true << 3;
        QTest::newRow("many") << 41 << true << 4;
        QTest::newRow("no runner") << 41 << false << 0;
    }
    void syncsRunOnceEachInPartsSideBySide()
    {
        QFETCH(int, count);
        QFETCH(bool, runner);
        QFETCH(int, parts);
        // Parts run on threads of their own, so the list they share needs a lock.
        QMutex mutex;
        QList<int> synced;
        int runnerParts = 0;
        // Joins every thread before it returns, as the threads use `part` by reference and the
        // outcome is read right afterwards.
        const StagedBatch::SideBySide sideBySide = [&](qsizetype given, const std::function<void(qsizetype)>& part) {
            runnerParts = int(given);
            std::vector<std::thread> running;
            for (qsizetype i = 0; i < given; ++i)
                running.emplace_back([&part, i] { part(i); });
            for (std::thread& thread : running)
                thread.join();
        };
        // Every third fails.
        const std::vector<bool> outcome = StagedBatch::syncSideBySide(
            count,
            [&](qsizetype i) {
                QMutexLocker lock(&mutex);
                synced.append(int(i));
                return i % 3 != 0;
            },
            runner ? sideBySide : StagedBatch::SideBySide());
        QCOMPARE(runnerParts, parts);
        // Threads finish in no fixed order. Sorting keeps duplicates, so a sync that ran twice or
        // not at all still makes the lists differ.
        std::sort(synced.begin(), synced.end());
        QList<int> expected;
        std::vector<bool> expectedOutcome;
        for (int i = 0; i < count; ++i) {
            expected.append(i);
            expectedOutcome.push_back(i % 3 != 0);
        }
        QCOMPARE(synced, expected);
        QCOMPARE(outcome, expectedOutcome);
    }
};

QUILL_TEST(StagedBatchTest)
#include "StagedBatchTest.moc"
