#include <QDir>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <optional>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "filesystem/StagedFile.h"
#include "net/CommitQueue.h"
#include "platform/WorkPool.h"
#include "tasks/Task.h"
#include "util/MainThreadCheck.h"

// The job a queue reports to; never started.
class QueueOwner final : public Task
{
    Q_OBJECT
protected:
    void executeTask() override {}
};

namespace {
// Stands in for the disk under a queue: holds batch syncs or one body's write when asked, and notes what each
// batch was given. Its syncs put nothing on disk; the files still take their names. A hold outlasts every wait
// of the cases, so a case that waits in vain fails instead of being let through by a hold that gave up.
struct HeldDisk
{
    QMutex mutex;
    QList<QStringList> batches;
    std::atomic<int> syncsToHold = 0;
    QSemaphore syncReleases;
    QString heldBody;
    std::atomic<bool> bodyIsHeld = false;
    std::atomic<int> bodiesWritten = 0;
    QSemaphore bodyRelease;
    std::atomic<int> namesToHold = 0;
    std::atomic<bool> nameIsHeld = false;
    std::atomic<int> namesGiven = 0;
    QSemaphore nameReleases;
    // Looked at in the next sync, on the pool, while the queue's thread waits for `syncReached`.
    QList<QByteArray> watched;
    std::atomic<bool> watchAtSync = false;
    std::atomic<int> watchedStillShared = -1;
    QSemaphore syncReached;

    QList<QStringList> synced()
    {
        QMutexLocker lock(&mutex);
        return batches;
    }
    void releaseSyncs(int count) { syncReleases.release(count); }
    void releaseBody() { bodyRelease.release(); }
    void releaseNames(int count) { nameReleases.release(count); }

    static Net::CommitQueue::Disk over(const std::shared_ptr<HeldDisk>& disk, const Net::CommitQueue::Disk& real)
    {
        return {
            [disk, writeBody = real.writeBody](const QString& target, const QList<QByteArray>& body, QString* error) {
                ++disk->bodiesWritten;
                if (target == disk->heldBody) {
                    disk->bodyIsHeld = true;
                    disk->bodyRelease.tryAcquire(1, 30000);
                }
                return writeBody(target, body, error);
            },
            [disk](const std::vector<StagedFile*>& files) {
                QStringList targets;
                for (const StagedFile* file : files)
                    targets.append(QFileInfo(file->target()).fileName());
                {
                    QMutexLocker lock(&disk->mutex);
                    disk->batches.append(targets);
                }
                if (disk->watchAtSync.exchange(false)) {
                    int shared = 0;
                    for (const QByteArray& chunk : std::as_const(disk->watched))
                        shared += chunk.isDetached() ? 0 : 1;
                    disk->watchedStillShared = shared;
                    disk->syncReached.release();
                }
                if (disk->syncsToHold.fetch_sub(1) > 0)
                    disk->syncReleases.tryAcquire(1, 30000);
                return std::vector<bool>(files.size(), true);
            },
            [disk, publish = real.publish](StagedFile* file) {
                if (disk->namesToHold.fetch_sub(1) > 0) {
                    disk->nameIsHeld = true;
                    disk->nameReleases.tryAcquire(1, 30000);
                }
                const bool named = publish(file);
                ++disk->namesGiven;
                return named;
            }};
    }
};

QList<QByteArray> bodyOf(const QString& name, qsizetype size = 2048)
{
    return {name.toUtf8().leftJustified(size, '.')};
}
}  // namespace

// The queue's rounds and its writer ahead, with the disk held where each case needs it.
class CommitQueueRoundsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<HeldDisk> m_disk;
    std::unique_ptr<QueueOwner> m_owner;
    std::unique_ptr<Net::CommitQueue> m_queue;
    // Whether the queue was at rest at each landing it announced.
    QList<bool> m_restAtLanding;

    QString target(const QString& name) const { return m_dir->filePath("objects/" + name); }
    void addBodies(const QString& prefix, int count)
    {
        for (int i = 0; i < count; ++i) {
            const QString name = prefix + QString::number(i);
            m_queue->addBody(target(name), bodyOf(name));
        }
    }
    // The first round, of 16 bodies, starts and holds in its sync; bounded.
    bool startHeldRound()
    {
        m_disk->syncsToHold = 1;
        addBodies("first", 16);
        return QTest::qWaitFor([this] { return m_disk->synced().size() == 1; }, 10000);
    }
    bool waitForHeldBody()
    {
        return QTest::qWaitFor([this] { return m_disk->bodyIsHeld.load(); }, 10000);
    }
    // While a round runs the writer takes the bodies once enough wait (eight small ones), and holds in the first.
    bool holdWriterOnFirstOf(const QString& prefix, int count)
    {
        m_disk->heldBody = target(prefix + '0');
        addBodies(prefix, count);
        return waitForHeldBody();
    }
    // Bounded: true once a landing found the queue at rest.
    bool waitForRest()
    {
        return QTest::qWaitFor([this] { return m_restAtLanding.contains(true); }, 10000);
    }
    bool isInPlace(const QString& name) const { return readFile(target(name)) == bodyOf(name).first(); }
    QStringList stagedLeftovers() const
    {
        QStringList names;
        for (const QString& name : QDir(m_dir->filePath("objects")).entryList(QDir::Files | QDir::Hidden))
            if (name.contains('.'))
                names.append(name);
        return names;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_disk = std::make_shared<HeldDisk>();
        m_owner = std::make_unique<QueueOwner>();
        m_queue = std::make_unique<Net::CommitQueue>(m_owner.get());
        m_queue->setDisk(HeldDisk::over(m_disk, m_queue->disk()));
        m_restAtLanding.clear();
        connect(m_queue.get(), &Net::CommitQueue::batchLanded, this,
                [this] { m_restAtLanding.append(!m_queue->isBusy()); });
    }
    void cleanup()
    {
        // Nothing stays held past a failed case: the queue's work ends before the queue goes.
        m_disk->releaseSyncs(16);
        m_disk->releaseBody();
        m_disk->releaseNames(16);
        m_queue.reset();
        m_owner.reset();
        m_dir.reset();
    }

    // The bodies a round wrote are let go on the queue's thread, which read them: when the round syncs on the
    // pool they are still held for that thread, which has not run since, and once it runs they are gone.
    void writtenBodiesAreLetGoOnTheQueuesThread()
    {
        m_disk->syncsToHold = 1;
        m_disk->watchAtSync = true;
        for (int i = 0; i < 16; ++i) {
            const QString name = "first" + QString::number(i);
            const QList<QByteArray> body = bodyOf(name);
            m_disk->watched.append(body.first());
            m_queue->addBody(target(name), body);
        }
        // Not an event loop: nothing queued for this thread runs meanwhile.
        QVERIFY(m_disk->syncReached.tryAcquire(1, 10000));
        QCOMPARE(m_disk->watchedStillShared.load(), 16);
        QVERIFY(QTest::qWaitFor(
            [this] {
                return std::all_of(m_disk->watched.cbegin(), m_disk->watched.cend(),
                                   [](const QByteArray& chunk) { return chunk.isDetached(); });
            },
            10000));
        m_disk->releaseSyncs(1);
        QVERIFY(waitForRest());
        QVERIFY(isInPlace("first15"));
    }

    // What arrives while a round syncs waits for it, and the next round takes all of it at once.
    void aRoundWaitsForTheOneBefore()
    {
        QVERIFY(startHeldRound());
        // Fewer than the smallest largest batch, so one batch takes them all.
        addBodies("next", 30);
        QTest::qWait(100);
        QCOMPARE(m_disk->synced().size(), 1);
        QVERIFY(m_queue->isBusy());

        m_disk->releaseSyncs(1);
        QVERIFY(waitForRest());
        const QList<QStringList> batches = m_disk->synced();
        QCOMPARE(batches.size(), 2);
        QCOMPARE(batches[0].size(), 16);
        QCOMPARE(batches[1].size(), 30);
        QCOMPARE(m_queue->committedCount(), 46);
        QVERIFY(m_queue->failures().isEmpty());
        for (int i = 0; i < 30; ++i)
            QVERIFY(isInPlace("next" + QString::number(i)));
        QCOMPARE(stagedLeftovers(), QStringList());
    }

    // A few small bodies that arrive while a round syncs wait for it rather than take a writer run of their own;
    // the one that makes them enough sends them all to the writer.
    void aFewBodiesWaitForTheWriterUntilEnoughWait()
    {
        QVERIFY(startHeldRound());
        // The round wrote its own sixteen.
        QCOMPARE(m_disk->bodiesWritten.load(), 16);
        addBodies("few", 7);
        QTest::qWait(50);
        QCOMPARE(m_disk->bodiesWritten.load(), 16);

        addBodies("enough", 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_disk->bodiesWritten.load(), 24, 10000);
        m_queue->commitRest();
        m_disk->releaseSyncs(1);
        QVERIFY(waitForRest());
        QCOMPARE(m_queue->committedCount(), 24);
        for (int i = 0; i < 7; ++i)
            QVERIFY(isInPlace("few" + QString::number(i)));
    }

    // Once the job asks for the rest, what waits goes at once, beside the round still syncing.
    void theRestDoesNotWaitForTheRound()
    {
        QVERIFY(startHeldRound());
        addBodies("rest", 5);
        m_queue->commitRest();

        // Too few for the writer, they went into a batch of their own as soon as the job asked.
        QTRY_COMPARE_WITH_TIMEOUT(m_queue->committedCount(), 5, 10000);
        for (int i = 0; i < 5; ++i)
            QVERIFY(isInPlace("rest" + QString::number(i)));
        QVERIFY(m_queue->isBusy());
        m_disk->releaseSyncs(1);
        QVERIFY(waitForRest());
        QCOMPARE(m_queue->committedCount(), 21);
    }

    // The job's last bodies may still be with the writer when it asks for the rest: what waits joins them in one
    // batch once they are written, rather than syncing ahead of them, and the queue is at rest only after it.
    void theRestWaitsForTheBodiesWithTheWriter()
    {
        QVERIFY(startHeldRound());
        QVERIFY(holdWriterOnFirstOf("last", 8));
        addBodies("next", 4);
        m_queue->commitRest();

        m_disk->releaseSyncs(1);
        QTRY_COMPARE_WITH_TIMEOUT(m_queue->committedCount(), 16, 10000);
        QTest::qWait(50);
        QCOMPARE(m_queue->committedCount(), 16);
        QCOMPARE(m_disk->synced().size(), 1);
        QVERIFY(m_queue->isBusy());
        QVERIFY(!m_restAtLanding.contains(true));

        m_disk->releaseBody();
        QVERIFY(waitForRest());
        QCOMPARE(m_queue->committedCount(), 28);
        const QList<QStringList> batches = m_disk->synced();
        QCOMPARE(batches.size(), 2);
        QStringList rest;
        for (int i = 0; i < 8; ++i)
            rest.append("last" + QString::number(i));
        for (int i = 0; i < 4; ++i)
            rest.append("next" + QString::number(i));
        QCOMPARE(batches[1], rest);
        for (const QString& name : rest)
            QVERIFY(isInPlace(name));
    }

    // A body the writer cannot write is reported by its name, once, and the others land.
    void aBodyTheWriterCannotWriteIsReported()
    {
        QVERIFY(startHeldRound());
        // A file stands where the body's folder should be.
        writeFile(m_dir->filePath("objects/blocked"), "x");
        m_queue->addBody(target("blocked/inside"), bodyOf("inside"));
        addBodies("fine", 3);
        m_queue->commitRest();
        m_disk->releaseSyncs(1);

        QVERIFY(waitForRest());
        QCOMPARE(m_queue->committedCount(), 19);
        QCOMPARE(m_queue->failures().size(), 1);
        // By the file's name in plain words; its path is for the log.
        const QString failure = m_queue->failures().first();
        QVERIFY2(failure.startsWith("Failed to commit changes to inside: "), qPrintable(failure));
        QVERIFY2(!failure.contains(m_dir->path()), qPrintable(failure));
        for (int i = 0; i < 3; ++i)
            QVERIFY(isInPlace("fine" + QString::number(i)));
    }

    // Discarded while the writer writes, the queue drops what it wrote, leaves nothing staged, and serves a new
    // run whose end it announces even while the old writer is still winding down.
    void aDiscardWhileTheWriterWrites()
    {
        QVERIFY(startHeldRound());
        QVERIFY(holdWriterOnFirstOf("dropped", 8));

        m_queue->discard();
        m_disk->releaseSyncs(1);
        QTRY_VERIFY_WITH_TIMEOUT(!m_restAtLanding.isEmpty(), 10000);
        QVERIFY(m_queue->isBusy());

        m_queue->startOver();
        addBodies("again", 3);
        m_queue->commitRest();
        QTRY_COMPARE_WITH_TIMEOUT(m_queue->committedCount(), 3, 10000);
        m_disk->releaseBody();
        QVERIFY(waitForRest());
        QVERIFY(m_queue->failures().isEmpty());
        for (int i = 0; i < 3; ++i)
            QVERIFY(isInPlace("again" + QString::number(i)));
        for (int i = 0; i < 8; ++i)
            QVERIFY(!QFileInfo::exists(target("dropped" + QString::number(i))));
        QCOMPARE(stagedLeftovers(), QStringList());
    }

    // A body the writer wrote once the queue was discarded goes before the queue says it is at rest: a job's end
    // would otherwise come while its file is still there.
    void aDiscardedWritersFilesGoBeforeTheQueueRests()
    {
        QVERIFY(startHeldRound());
        // Large enough to take a name of its own while it is written.
        m_disk->heldBody = target("big0");
        m_queue->addBody(target("big0"), bodyOf("big0", 1536 * 1024));
        QVERIFY(waitForHeldBody());
        std::optional<QStringList> leftAtRest;
        QObject listening;
        connect(m_queue.get(), &Net::CommitQueue::batchLanded, &listening, [this, &leftAtRest] {
            if (!m_queue->isBusy() && !leftAtRest)
                leftAtRest = stagedLeftovers();
        });
        m_queue->discard();
        m_disk->releaseSyncs(1);
        m_disk->releaseBody();
        QVERIFY(waitForRest());
        QVERIFY(leftAtRest.has_value());
        QCOMPARE(*leftAtRest, QStringList());
        QVERIFY(!QFileInfo::exists(target("big0")));
    }

    // A file the job finished, waiting in the queue when the job is aborted: its close and the removal of its
    // staged name go on the pool, as the window's thread must not wait for them, and the queue rests only after.
    void aDiscardDropsTheWaitingFilesOnThePool()
    {
        auto file = std::make_unique<StagedFile>(target("finished"), StagedFile::Sync::Never);
        {
            // The job's own body, written before it came to the queue.
            const MainThreadCheck::AllowedHere jobsWrite;
            QVERIFY(file->openMakingFolder());
            QCOMPARE(file->write(bodyOf("finished", 1536 * 1024).first()), 1536 * 1024);
            QVERIFY(file->finishWriting());
        }
        // Fewer than a round's worth: it waits.
        m_queue->add(std::move(file));
        QCOMPARE(stagedLeftovers().size(), 1);
        auto blocker = std::make_unique<ThreadPoolBlocker>();
        QVERIFY(blocker->isBlocking());
        m_queue->discard();
        QVERIFY(m_queue->isBusy());
        QCOMPARE(stagedLeftovers().size(), 1);
        blocker.reset();
        QVERIFY(waitForRest());
        QCOMPARE(stagedLeftovers(), QStringList());
        QVERIFY(!QFileInfo::exists(target("finished")));
    }

    // A job that goes while its batch names a file, and a new job for the same file: the newer body stays,
    // whichever batch finishes naming first. A job that goes tells the cache nothing, so the newer one's
    // checksum is the one the cache keeps.
    void aDroppedBatchNeverNamesOverANewerOne()
    {
        m_disk->namesToHold = 1;
        m_queue->addBody(target("shared"), bodyOf("older"));
        m_queue->commitRest();
        QVERIFY(QTest::qWaitFor([this] { return m_disk->nameIsHeld.load(); }, 10000));
        // The job goes with its queue; the batch's work goes on on the pool.
        m_queue.reset();
        m_owner.reset();

        QueueOwner owner;
        Net::CommitQueue retry(&owner);
        retry.setDisk(HeldDisk::over(m_disk, retry.disk()));
        retry.addBody(target("shared"), bodyOf("newer"));
        retry.commitRest();
        // Left unordered, the retry lands while the older name is held; ordered, it waits for it.
        QTest::qWaitFor([&retry] { return retry.committedCount() == 1; }, 1000);
        m_disk->releaseNames(1);
        QTRY_COMPARE_WITH_TIMEOUT(retry.committedCount(), 1, 10000);
        QVERIFY(QTest::qWaitFor([this] { return m_disk->namesGiven == 2; }, 10000));
        QVERIFY(retry.failures().isEmpty());
        QCOMPARE(readFile(target("shared")), bodyOf("newer").first());
    }

    // A batch that starts while an older one of another job holds the same file in its sync: the older gives way
    // when it comes to its name, as if it had landed first, and neither job fails.
    void anOlderBatchGivesWayToANewerOne()
    {
        m_disk->syncsToHold = 1;
        m_queue->addBody(target("shared"), bodyOf("older"));
        m_queue->commitRest();
        QVERIFY(QTest::qWaitFor([this] { return m_disk->synced().size() == 1; }, 10000));

        QueueOwner owner;
        Net::CommitQueue newer(&owner);
        newer.setDisk(HeldDisk::over(m_disk, newer.disk()));
        newer.addBody(target("shared"), bodyOf("newer"));
        newer.commitRest();
        QTRY_COMPARE_WITH_TIMEOUT(newer.committedCount(), 1, 10000);
        m_disk->releaseSyncs(1);
        QVERIFY(waitForRest());
        QCOMPARE(m_queue->committedCount(), 1);
        QVERIFY(m_queue->failures().isEmpty());
        QVERIFY(newer.failures().isEmpty());
        QCOMPARE(readFile(target("shared")), bodyOf("newer").first());
        QCOMPARE(stagedLeftovers(), QStringList());
    }

    // A newer batch for the same file whose job goes before it named its file leaves the name to the older batch:
    // the older job's file is on disk when it says so, and the dropped batch names nothing afterwards.
    void anOlderBatchNamesAFileWhoseNewerBatchWent()
    {
        m_disk->syncsToHold = 1;
        m_queue->addBody(target("shared"), bodyOf("older"));
        m_queue->commitRest();
        QVERIFY(QTest::qWaitFor([this] { return m_disk->synced().size() == 1; }, 10000));

        auto newerDisk = std::make_shared<HeldDisk>();
        newerDisk->syncsToHold = 1;
        {
            QueueOwner owner;
            Net::CommitQueue newer(&owner);
            newer.setDisk(HeldDisk::over(newerDisk, newer.disk()));
            newer.addBody(target("shared"), bodyOf("newer"));
            newer.commitRest();
            QVERIFY(QTest::qWaitFor([&newerDisk] { return newerDisk->synced().size() == 1; }, 10000));
        }
        m_disk->releaseSyncs(1);
        QVERIFY(waitForRest());
        QCOMPARE(m_queue->committedCount(), 1);
        QVERIFY(m_queue->failures().isEmpty());
        QCOMPARE(readFile(target("shared")), bodyOf("older").first());
        newerDisk->releaseSyncs(1);
        QVERIFY(Platform::workPool()->waitForDone(10000));
        QCOMPARE(readFile(target("shared")), bodyOf("older").first());
    }

    // Bodies with the writer count against the memory bound until written, and the queue says when they are,
    // so a job paused for room fetches again while the round still syncs.
    void writtenBodiesMakeRoomWhileTheRoundSyncs()
    {
        QVERIFY(startHeldRound());
        m_disk->heldBody = target("large0");
        const QByteArray large(20 * 1024 * 1024, 'L');
        for (int i = 0; i < 4; ++i)
            m_queue->addBody(target("large" + QString::number(i)), {large});
        QVERIFY(waitForHeldBody());
        QVERIFY(m_queue->isFull());

        const qsizetype landings = m_restAtLanding.size();
        m_disk->releaseBody();
        QTRY_VERIFY_WITH_TIMEOUT(m_restAtLanding.size() > landings, 10000);
        QVERIFY(!m_queue->isFull());
        QCOMPARE(m_disk->synced().size(), 1);
        m_queue->commitRest();
        m_disk->releaseSyncs(1);
        QVERIFY(waitForRest());
        QCOMPARE(m_queue->committedCount(), 20);
        QCOMPARE(readFile(target("large3")), large);
    }
    // A large batch takes its names in parts side by side: each file once, a file that cannot take its name is
    // the only one reported, and of two bodies for one target the later one wins.
    void aLargeBatchTakesEveryNameOnce_data()
    {
        QTest::addColumn<bool>("twiceForOneTarget");
        QTest::newRow("distinct targets") << false;
        QTest::newRow("one target twice") << true;
    }
    void aLargeBatchTakesEveryNameOnce()
    {
        QFETCH(bool, twiceForOneTarget);
        QVERIFY(startHeldRound());
        // A folder that holds a file stands where one body's file should be.
        writeFile(m_dir->filePath("objects/blocked/inside"), "x");
        m_queue->addBody(target("blocked"), bodyOf("blocked"));
        if (twiceForOneTarget)
            m_queue->addBody(target("twice"), bodyOf("earlier"));
        addBodies("many", 600);
        if (twiceForOneTarget)
            m_queue->addBody(target("twice"), bodyOf("later"));
        m_queue->commitRest();
        m_disk->releaseSyncs(1);

        QVERIFY(waitForRest());
        const int twice = twiceForOneTarget ? 2 : 0;
        QCOMPARE(m_queue->committedCount(), 16 + 600 + twice);
        QCOMPARE(m_queue->failures().size(), 1);
        QVERIFY2(m_queue->failures().first().contains("blocked") && !m_queue->failures().first().endsWith(": "),
                 qPrintable(m_queue->failures().first()));
        for (int i = 0; i < 600; ++i)
            QVERIFY(isInPlace("many" + QString::number(i)));
        if (twiceForOneTarget)
            QCOMPARE(readFile(target("twice")), bodyOf("later").first());
        QCOMPARE(stagedLeftovers(), QStringList());
    }
};

QUILL_TEST(CommitQueueRoundsTest)
#include "CommitQueueRoundsTest.moc"
