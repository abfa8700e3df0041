#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "modpacks/PackFileSync.h"
#include "tasks/Task.h"

namespace {
constexpr int s_syncWaitMs = 10000;

// Owns the sync, as an install task does; it never runs.
class SyncOwnerTask final : public Task
{
    Q_OBJECT
public:
    PackFileSync sync{this};

protected:
    void executeTask() override {}
};
}  // namespace

class PackFileSyncTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QStringList files(int count, const QString& prefix = "f")
    {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            paths << m_dir.filePath(QString("%1-%2").arg(prefix).arg(i));
            writeFile(paths.last(), QByteArray(4096, 'x'));
        }
        return paths;
    }
    // What finish answered, or nothing when it did not answer in time.
    static std::optional<bool> finishOf(PackFileSync& sync)
    {
        std::optional<bool> answer;
        int calls = 0;
        bool insideFinish = true;
        sync.finish([&](bool synced) {
            answer = synced;
            ++calls;
            // Never from within finish: the caller's state must be settled first.
            if (insideFinish)
                qFatal("finish answered before it returned");
        });
        insideFinish = false;
        if (!QTest::qWaitFor([&] { return answer.has_value(); }, s_syncWaitMs))
            return std::nullopt;
        // Once only.
        QTest::qWait(20);
        if (calls != 1)
            qFatal("finish answered %d times", calls);
        return answer;
    }

private Q_SLOTS:
    void syncsEveryFileAddedBeforeItAnswers_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("missingOne");
        QTest::addColumn<bool>("expected");
        QTest::newRow("nothing added") << 0 << false << true;
        QTest::newRow("fewer than a pass") << 3 << false << true;
        QTest::newRow("several passes") << 50 << false << true;
        QTest::newRow("one file gone") << 50 << true << false;
    }
    void syncsEveryFileAddedBeforeItAnswers()
    {
        QFETCH(int, count);
        QFETCH(bool, missingOne);
        QFETCH(bool, expected);
        SyncOwnerTask owner;
        QStringList paths = files(count);
        if (missingOne)
            paths.insert(count / 2, m_dir.filePath("never-written"));
        // One by one, as downloads land, with a folder among them that has no data of its own.
        owner.sync.add(m_dir.path() + '/');
        for (const QString& path : std::as_const(paths))
            owner.sync.add(path);
        QCOMPARE(finishOf(owner.sync), std::optional<bool>(expected));
    }

    // A batch worth a pass starts at once, while later files still arrive; a smaller one waits.
    void startsAPassOnceABatchWaits()
    {
        SyncOwnerTask owner;
        owner.sync.add(files(3, "few"));
        QCOMPARE(owner.sync.waiting(), 3);
        owner.sync.add(files(20, "many"));
        QCOMPARE(owner.sync.waiting(), 0);
        QCOMPARE(finishOf(owner.sync), std::optional<bool>(true));
    }

    void aStoppedSyncNeverAnswers()
    {
        SyncOwnerTask owner;
        owner.sync.add(files(40));
        bool answered = false;
        owner.sync.stop();
        owner.sync.finish([&](bool) { answered = true; });
        owner.sync.stop();
        QTest::qWait(100);
        QVERIFY(!answered);
        QCOMPARE(owner.sync.waiting(), 0);
    }
};

QUILL_TEST(PackFileSyncTest)
#include "PackFileSyncTest.moc"
