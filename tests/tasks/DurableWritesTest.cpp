#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "FailingDurableSync.h"
#include "HeldDurableStep.h"
#include "HeldDurableSync.h"
#include "LogCapture.h"
#include "RecordedFolderSyncs.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "filesystem/StagedFile.h"
#include "tasks/DurableWrites.h"

namespace {
constexpr int kWaitMs = 10000;

// Collects how each write ended, as told on the receiver's thread.
class Outcomes final : public QObject
{
public:
    DurableWrites::Done track(const QString& name)
    {
        return [this, name](bool landed) { m_told.append(name + (landed ? ":landed" : ":failed")); };
    }
    QStringList told() const { return m_told; }

private:
    QStringList m_told;
};

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}
}  // namespace

class DurableWritesTest : public QObject
{
    Q_OBJECT

private slots:
    void landsWholeWithNothingBeside()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("instance.cfg");
        writeFile(target, "old");
        QByteArray bytes(3 * 1024 * 1024, 'x');
        bytes.append("end");
        Outcomes outcomes;
        DurableWrites::write(target, bytes, &outcomes, outcomes.track("one"));
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.told(), QStringList{"one:landed"}, kWaitMs);
        QCOMPARE(readFile(target), bytes);
        QCOMPARE(entriesOf(dir.path()), QStringList{"instance.cfg"});
    }

    // The first write is held in its sync; the second waits behind it and is replaced by the third, whose
    // bytes land last. Everyone is told, in order, and the second's bytes are never written at all.
    void newestBytesWinWhileAWriteIsInFlight()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("options.cfg");
        HeldDurableSync sync(target);
        Outcomes outcomes;
        DurableWrites::write(target, "first", &outcomes, outcomes.track("first"));
        QVERIFY(sync.waitForStart());
        DurableWrites::write(target, "second", &outcomes, outcomes.track("second"));
        DurableWrites::write(target, "third", &outcomes, outcomes.track("third"));
        QVERIFY(!QFile::exists(target));
        sync.release();
        QVERIFY(DurableWrites::waitForAll(kWaitMs));
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.told().size(), 3, kWaitMs);
        QCOMPARE(outcomes.told(), (QStringList{"first:landed", "second:landed", "third:landed"}));
        QCOMPARE(readFile(target), QByteArray("third"));
        QCOMPARE(sync.syncs(), 2);
    }

    // A held file does not hold back another one.
    void filesDoNotWaitForEachOther()
    {
        QTemporaryDir dir;
        HeldDurableSync sync(dir.filePath("held.cfg"));
        Outcomes outcomes;
        DurableWrites::write(dir.filePath("held.cfg"), "held", &outcomes, outcomes.track("held"));
        QVERIFY(sync.waitForStart());
        DurableWrites::write(dir.filePath("free.cfg"), "free", &outcomes, outcomes.track("free"));
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.told(), QStringList{"free:landed"}, kWaitMs);
        QCOMPARE(readFile(dir.filePath("free.cfg")), QByteArray("free"));
        sync.release();
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.told(), (QStringList{"free:landed", "held:landed"}), kWaitMs);
    }

    // A new file has landed only once its folder holds its name on disk; a file that replaces another lands
    // with its rename and asks no sync of its folder.
    void aNewFilesNameIsOnDiskBeforeItLands_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::addColumn<bool>("folderSyncs");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<int>("folderSyncsAsked");
        QTest::newRow("a new file") << false << true << QStringList{"write:landed"} << 1;
        QTest::newRow("a new file whose name cannot go to disk") << false << false << QStringList{"write:failed"} << 1;
        QTest::newRow("a file replaced") << true << false << QStringList{"write:landed"} << 0;
    }
    void aNewFilesNameIsOnDiskBeforeItLands()
    {
        QFETCH(bool, existed);
        QFETCH(bool, folderSyncs);
        QFETCH(QStringList, told);
        QFETCH(int, folderSyncsAsked);
        QTemporaryDir dir;
        const QString target = dir.filePath("accounts.json");
        if (existed)
            writeFile(target, "old");
        QMutex lock;
        QStringList asked;
        DurableWrites::setFolderSync([&](const QString& folder) {
            const QMutexLocker locked(&lock);
            asked << folder + (QFileInfo::exists(target) ? ":named" : ":unnamed");
            return folderSyncs;
        });
        const auto restore = qScopeGuard([] { DurableWrites::setFolderSync({}); });
        Outcomes outcomes;
        DurableWrites::write(target, "new", &outcomes, outcomes.track("write"));
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.told(), told, kWaitMs);
        const QMutexLocker locked(&lock);
        QCOMPARE(asked, QStringList(folderSyncsAsked, QDir(dir.path()).absolutePath() + ":named"));
        QCOMPARE(readFile(target), QByteArray("new"));
    }

    void failureIsReportedAndLogged_data()
    {
        QTest::addColumn<QString>("relativeTarget");
        // The machine's tests may run as root, whom file modes do not stop: these fail for everyone.
        QTest::newRow("folder is missing") << "gone/instance.cfg";
        QTest::newRow("folder is a file") << "plain/instance.cfg";
    }
    void failureIsReportedAndLogged()
    {
        QFETCH(QString, relativeTarget);
        QTemporaryDir dir;
        writeFile(dir.filePath("plain"), "not a folder");
        const QString target = dir.filePath(relativeTarget);
        LogCapture log;
        Outcomes outcomes;
        DurableWrites::write(target, "bytes", &outcomes, outcomes.track("write"));
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.told(), QStringList{"write:failed"}, kWaitMs);
        QVERIFY(log.lines().filter(target).size() == 1);
        // A late write never brings a removed folder back.
        QVERIFY(!QFileInfo::exists(dir.filePath("gone")));
    }

    void failedStepLeavesTheOldFile()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("metacache");
        writeFile(target, "old");
        Outcomes outcomes;
        DurableWrites::write(target, "new", &outcomes, outcomes.track("write"), [] { return false; });
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.told(), QStringList{"write:failed"}, kWaitMs);
        QCOMPARE(readFile(target), QByteArray("old"));
    }

    // The replaced write's step vouches for something the newer bytes rely on too.
    void stepsOfReplacedWritesStillRun()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("metacache");
        HeldDurableSync sync(target);
        DurableWrites::write(target, "first");
        QVERIFY(sync.waitForStart());
        auto steps = std::make_shared<QStringList>();
        DurableWrites::write(target, "second", nullptr, {}, [steps] {
            steps->append("second");
            return true;
        });
        DurableWrites::write(target, "third", nullptr, {}, [steps] {
            steps->append("third");
            return true;
        });
        sync.release();
        QVERIFY(DurableWrites::waitForAll(kWaitMs));
        QCOMPARE(*steps, (QStringList{"second", "third"}));
        QCOMPARE(readFile(target), QByteArray("third"));
    }

    void goneReceiverIsToldNothing()
    {
        QTemporaryDir dir;
        HeldDurableSync sync(dir.filePath("a.cfg"));
        auto told = std::make_shared<bool>(false);
        auto* receiver = new QObject;
        DurableWrites::write(dir.filePath("a.cfg"), "bytes", receiver, [told](bool) { *told = true; });
        QVERIFY(sync.waitForStart());
        delete receiver;
        sync.release();
        QVERIFY(DurableWrites::waitForAll(kWaitMs));
        QCoreApplication::processEvents();
        QVERIFY(!*told);
        QCOMPARE(readFile(dir.filePath("a.cfg")), QByteArray("bytes"));
    }

    // Only writes below the folder hold it up; with none going, the answer comes at once.
    void whenLandedWaitsForTheFolderAlone()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("instance") && QDir(dir.path()).mkpath("other"));
        HeldDurableSync sync(dir.filePath("instance/instance.cfg"));
        DurableWrites::write(dir.filePath("instance/instance.cfg"), "held");
        QVERIFY(sync.waitForStart());
        QObject receiver;
        QStringList landed;
        DurableWrites::whenLanded(dir.filePath("instance"), &receiver, [&landed] { landed << "instance"; });
        // A folder whose name only starts like it is another folder.
        DurableWrites::whenLanded(dir.filePath("inst"), &receiver, [&landed] { landed << "inst"; });
        DurableWrites::whenLanded(dir.filePath("other"), &receiver, [&landed] { landed << "other"; });
        QCOMPARE(landed, (QStringList{"inst", "other"}));
        QTest::qWait(50);
        QCOMPARE(landed.size(), 2);
        sync.release();
        QTRY_COMPARE_WITH_TIMEOUT(landed, (QStringList{"inst", "other", "instance"}), kWaitMs);
        QCOMPARE(readFile(dir.filePath("instance/instance.cfg")), QByteArray("held"));
    }

    // An owner about to pass a folder on learns which of its files did not land: only a file's newest write
    // counts, files of other folders are not its own, and each is told once.
    void unlandedFilesAreTakenOnce()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("instance") && QDir(dir.path()).mkpath("other"));
        const QString failed = dir.filePath("instance/instance.cfg");
        const QString mended = dir.filePath("instance/ovx-pack.json");
        const QString elsewhere = dir.filePath("other/instance.cfg");
        {
            FailingDurableSync sync({failed, mended, elsewhere});
            for (const QString& path : {failed, mended, elsewhere})
                DurableWrites::write(path, "lost");
        }
        DurableWrites::write(mended, "landed");
        QVERIFY(DurableWrites::waitForAll(kWaitMs));
        QCOMPARE(DurableWrites::takeUnlanded(dir.filePath("instance")), QStringList{failed});
        QCOMPARE(DurableWrites::takeUnlanded(dir.filePath("instance")), QStringList());
        QCOMPARE(DurableWrites::takeUnlanded(dir.filePath("other")), QStringList{elsewhere});
        QCOMPARE(readFile(mended), QByteArray("landed"));
    }

    // An owner that puts a folder's files on disk itself takes the writes that landed there without a wait of their
    // own; other folders' writes sync as ever, and once the owner has taken them so do the folder's.
    void writesLeftToTheirOwnerLandWithoutAWait()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("staging") && QDir(dir.path()).mkpath("other"));
        const QString staging = QDir(dir.path()).absoluteFilePath("staging");
        QMutex lock;
        QStringList synced;
        DurableWrites::setFileSync([&](StagedFile& file) {
            const QMutexLocker locked(&lock);
            synced << QFileInfo(file.target()).fileName();
            return file.syncData();
        });
        DurableWrites::setFolderSync([&](const QString& folder) {
            const QMutexLocker locked(&lock);
            synced << QFileInfo(folder).fileName() + "/";
            return true;
        });
        const auto restore = qScopeGuard([] {
            DurableWrites::setFileSync({});
            DurableWrites::setFolderSync({});
        });
        DurableWrites::leaveSyncsBelow(staging);
        for (const QString& path : {staging + "/ovx-pack.json", staging + "/instance.cfg", dir.filePath("other/a.cfg")})
            DurableWrites::write(path, "bytes");
        QVERIFY(DurableWrites::waitForAll(kWaitMs));
        {
            const QMutexLocker locked(&lock);
            QCOMPARE(synced, (QStringList{"a.cfg", "other/"}));
            synced.clear();
        }
        QCOMPARE(readFile(staging + "/instance.cfg"), QByteArray("bytes"));
        QCOMPARE(DurableWrites::takeUnsynced(dir.filePath("other")), QStringList());
        QCOMPARE(DurableWrites::takeUnsynced(staging),
                 (QStringList{staging + "/instance.cfg", staging + "/ovx-pack.json"}));
        QCOMPARE(DurableWrites::takeUnsynced(staging), QStringList());
        DurableWrites::write(staging + "/instance.cfg", "again");
        QVERIFY(DurableWrites::waitForAll(kWaitMs));
        const QMutexLocker locked(&lock);
        QCOMPARE(synced, QStringList{"instance.cfg"});
    }

    // A write that began while its folder was left to the owner, and lands after the owner took the folder's files,
    // puts itself on disk: nobody would take it any more.
    void aWriteLandingAfterItsOwnerTookTheFolderSyncsItself()
    {
        QTemporaryDir dir;
        const QString staging = QDir(dir.path()).absoluteFilePath("staging");
        QVERIFY(QDir().mkpath(staging));
        const RecordedFolderSyncs foldersSynced;
        DurableWrites::leaveSyncsBelow(staging);
        HeldDurableStep held;
        Outcomes outcomes;
        DurableWrites::write(staging + "/instance.cfg", "late", &outcomes, outcomes.track("late"), held.step());
        QVERIFY(held.waitForStart());
        QCOMPARE(DurableWrites::takeUnsynced(staging), QStringList());
        held.release();
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.told(), QStringList{"late:landed"}, kWaitMs);
        QCOMPARE(DurableWrites::takeUnsynced(staging), QStringList());
        QCOMPARE(readFile(staging + "/instance.cfg"), QByteArray("late"));
        QCOMPARE(foldersSynced.folders(), QStringList{staging});
    }

    void waitForAllKeepsItsBound()
    {
        QTemporaryDir dir;
        HeldDurableSync sync(dir.filePath("a.cfg"));
        DurableWrites::write(dir.filePath("a.cfg"), "bytes");
        QVERIFY(sync.waitForStart());
        QElapsedTimer waited;
        waited.start();
        QVERIFY(!DurableWrites::waitForAll(100));
        QVERIFY2(waited.elapsed() < 2000, qPrintable(QString::number(waited.elapsed())));
        sync.release();
        QVERIFY(DurableWrites::waitForAll(kWaitMs));
        QVERIFY(DurableWrites::waitForAll(0));
    }
};

QUILL_TEST(DurableWritesTest)
#include "DurableWritesTest.moc"
