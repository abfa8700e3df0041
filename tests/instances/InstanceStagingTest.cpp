#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <memory>
#include <optional>

#include "ArchiveFixture.h"
#include "DiskQueuesSettled.h"
#include "DroppedStagingRun.h"
#include "FailingDurableSync.h"
#include "FolderSnapshot.h"
#include "HeldDurableStep.h"
#include "HeldDurableSync.h"
#include "InstanceFixture.h"
#include "InstancesLoadedHere.h"
#include "MainThreadCalls.h"
#include "RecordedFolderSyncs.h"
#include "StagedTask.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "UpdateFaultScope.h"
#include "archive/ExtractZipTask.h"
#include "filesystem/StagedFile.h"
#include "instances/BackoffSeries.h"
#include "instances/InstanceList.h"
#include "instances/InstanceStaging.h"
#include "instances/OldFilesAside.h"
#include "tasks/DurableWrites.h"
#include "tasks/PoolWork.h"
#include "tasks/SerialPoolQueue.h"
#include "util/MainThreadCheck.h"

namespace {
QStringList stagingLeftovers(const QString& instances)
{
    return QDir(instances + "/.tmp").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

QByteArray fileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A staged task that stops when asked while it runs.
class StoppableStagedTask final : public StagedTask
{
public:
    bool canAbort() const override { return isRunning(); }
    bool abort() override
    {
        abortSelf();
        return true;
    }
};

void makeRegularFile(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// An update of the instance "Old", staged by a task that waits to be ended: started, and told that it updates.
struct StagedUpdate
{
    bool start()
    {
        fixture.makeInstance("Old", {{"name", "Old pack"}, {"uuid", "old-uuid"}});
        loadInstancesHere(list);
        if (!DurableWrites::waitForAll(10000))
            return false;
        child = new StagedTask;
        child->outcome = "wait";
        child->files = {{"instance.cfg", "name=Old pack\nuuid=old-uuid\n"}};
        staging.reset(list.wrapInstanceTask(child));
        succeeded = std::make_unique<QSignalSpy>(staging.get(), &Task::succeeded);
        // What the commit was left to put on disk, read as the staging ends.
        QObject::connect(staging.get(), &Task::succeeded, &list, [this] { left = child->unsyncedStagedFiles(); });
        staging->start();
        if (!QTest::qWaitFor([this] { return child->executions == 1; }, 10000))
            return false;
        child->setOverride(true, "Old");
        return true;
    }
    // Ends the task (unless it ended already) and waits for the commit.
    bool commits()
    {
        if (child->isRunning())
            child->succeed();
        return QTest::qWaitFor([this] { return succeeded->count() == 1; }, 10000);
    }

    InstanceFixture fixture;
    InstanceList list{fixture.globalSettings(), fixture.instancesPath()};
    StagedTask* child = nullptr;
    std::unique_ptr<InstanceStaging> staging;
    std::unique_ptr<QSignalSpy> succeeded;
    QStringList left;
};
}  // namespace

class InstanceStagingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void backoffSeries()
    {
        BackoffSeries series(1, 16);
        QList<quint32> values;
        for (int i = 0; i < 7; ++i)
            values.append(series());
        QCOMPARE(values, (QList<quint32>{1, 2, 4, 8, 16, 16, 16}));
    }

    void newInstanceIsCommittedUnderAFreeName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("folder");
        QTest::newRow("taken name gets a number") << "Pack"
                                                  << "Pack(1)";
        QTest::newRow("characters not allowed in folder names") << "a/b:c"
                                                                << "a-b-c";
        QTest::newRow("name of the parent folder") << ".."
                                                   << "..(1)";
    }
    void newInstanceIsCommittedUnderAFreeName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, folder);
        InstanceFixture fixture;
        fixture.makeInstance("Pack");
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);

        auto* child = new StagedTask;
        child->setName(InstanceName("Original", "1.0"));
        child->setTypedName(typed);
        child->setGroup("Packs");
        std::unique_ptr<InstanceStaging> staging(list.wrapInstanceTask(child));
        QCOMPARE(child->globalSettings(), fixture.globalSettings());
        QSignalSpy select(&list, &InstanceList::instanceSelectRequest);
        QSignalSpy succeeded(staging.get(), &Task::succeeded);
        staging->start();
        // The commit waits for the staged instance's settings to land.
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, 10000);
        QCOMPARE(select.count(), 1);
        QCOMPARE(select.first().first().toString(), folder);
        QVERIFY(child->seenStagingPath.startsWith(list.instancesFolder() + "/.tmp/"));
        QCOMPARE(stagingLeftovers(fixture.instancesPath()), QStringList());
        BaseInstance* committed = list.getInstanceById(folder);
        QVERIFY(committed);
        QCOMPARE(committed->name(), QString("Staged"));
        QCOMPARE(list.getInstanceGroup(folder), QString("Packs"));
        // The groups are saved on the pool.
        QVERIFY(DurableWrites::waitForAll(10000));
        QVERIFY(QFileInfo::exists(fixture.instancesPath() + "/instgroups.json"));
    }

    // The folder is made off the GUI thread before the child starts, so the child finds it there.
    void theStagingFolderIsThereWhenTheChildStarts()
    {
        InstanceFixture fixture;
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        auto* child = new StagedTask;
        child->outcome = "wait";
        std::unique_ptr<InstanceStaging> staging(list.wrapInstanceTask(child));
        QVERIFY(staging->stagingPath().isEmpty());
        staging->start();
        QTRY_COMPARE_WITH_TIMEOUT(child->executions, 1, 10000);
        QVERIFY(child->stagingFolderWasThere);
        QCOMPARE(staging->stagingPath(), child->seenStagingPath);
        QVERIFY(child->asidePath().startsWith(list.instancesFolder() + "/"));
        QVERIFY(!child->asidePath().startsWith(list.instancesFolder() + "/.tmp/"));
        QSignalSpy aborted(staging.get(), &Task::aborted);
        child->abortSelf();
        QTRY_COMPARE_WITH_TIMEOUT(aborted.count(), 1, 10000);
        QVERIFY(diskQueuesSettled());
        QCOMPARE(stagingLeftovers(fixture.instancesPath()), QStringList());
    }

    // While its folder is made off the GUI thread the child has not started: a stop asked then is passed on to
    // the child once it has, and what it staged goes.
    void aStopWhileTheFolderIsMadeReachesTheChild()
    {
        InstanceFixture fixture;
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        QVERIFY(diskQueuesSettled());
        auto* child = new StoppableStagedTask;
        child->outcome = "wait";
        std::unique_ptr<InstanceStaging> staging(list.wrapInstanceTask(child));
        QSignalSpy aborted(staging.get(), &Task::aborted);
        {
            ThreadPoolBlocker busyPool;
            QVERIFY(busyPool.isBlocking());
            staging->start();
            QVERIFY(!staging->abort());
            QCOMPARE(child->executions, 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(aborted.count(), 1, 10000);
        QCOMPARE(child->executions, 1);
        QVERIFY(child->stagingFolderWasThere);
        QVERIFY(diskQueuesSettled());
        QCOMPARE(stagingLeftovers(fixture.instancesPath()), QStringList());
        QCOMPARE(list.count(), 0);
    }

    void stagingFoldersAreSixHexDigits()
    {
        InstanceFixture fixture;
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        const QString path = stagingFolderOf(list);
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY(QRegularExpression("/\\.tmp/[0-9a-f]{6}$").match(path).hasMatch());
        std::optional<bool> deleted;
        list.destroyStagingPath(path, &list, [&deleted](bool done) { deleted = done; });
        QTRY_VERIFY_WITH_TIMEOUT(deleted.has_value(), 10000);
        QVERIFY(*deleted);
        QVERIFY(!QFileInfo::exists(path));
    }

    void childThatDoesNotSucceedLeavesNoStagingFolder_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("failed") << "fail:Broken pack";
        QTest::newRow("aborted") << "abort";
    }
    void childThatDoesNotSucceedLeavesNoStagingFolder()
    {
        QFETCH(QString, outcome);
        InstanceFixture fixture;
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        auto* child = new StagedTask;
        child->outcome = outcome;
        child->setName(InstanceName("X", ""));
        std::unique_ptr<InstanceStaging> staging(list.wrapInstanceTask(child));
        QSignalSpy failed(staging.get(), &Task::failed);
        QSignalSpy aborted(staging.get(), &Task::aborted);
        staging->start();
        // The end is told once the staging folder is gone.
        QTRY_COMPARE_WITH_TIMEOUT(failed.count() + aborted.count(), 1, 10000);
        if (outcome == "abort") {
            QCOMPARE(aborted.count(), 1);
        } else {
            QCOMPARE(failed.count(), 1);
            QCOMPARE(failed.first().first().toString(), QString("Broken pack"));
        }
        QCOMPARE(stagingLeftovers(fixture.instancesPath()), QStringList());
        QCOMPARE(list.count(), 0);
    }

    void noStagingFolderMeansTheChildNeverRuns()
    {
        InstanceFixture fixture;
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        makeRegularFile(fixture.instancesPath() + "/.tmp");
        auto* child = new StagedTask;
        std::unique_ptr<InstanceStaging> staging(list.wrapInstanceTask(child));
        QSignalSpy failed(staging.get(), &Task::failed);
        staging->start();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
        QCOMPARE(failed.first().first().toString(), QString("Could not create staging folder"));
        QCOMPARE(child->executions, 0);
    }

    void overrideKeepsTheInstanceAndItsGroup()
    {
        InstanceFixture fixture;
        fixture.makeInstance("Old", {{"name", "Old pack"},
                                     {"uuid", "old-uuid"},
                                     {"ManagedPackVersionID", "1"},
                                     {"JavaPath", "/opt/java/bin/java"}});
        QFile keep(fixture.instancesPath() + "/Old/keep.txt");
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.write("user data");
        keep.close();
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        list.setInstanceGroup("Old", "G");
        QPointer<BaseInstance> kept = list.getInstanceById("Old");
        // The group's own save has landed and been told.
        QVERIFY(DurableWrites::waitForAll(10000));
        QTest::qWait(50);
        QSignalSpy groupsSaved(&list, &InstanceList::groupsSaved);

        auto* child = new StagedTask;
        child->setName(InstanceName("Old pack", "2"));
        child->setOverride(true, "Old");
        child->files = {{"instance.cfg", "name=Old pack\nuuid=old-uuid\nManagedPackVersionID=2\n"},
                        {"mods/new.jar", "jar"}};
        std::unique_ptr<InstanceStaging> staging(list.wrapInstanceTask(child));
        QSignalSpy select(&list, &InstanceList::instanceSelectRequest);
        QSignalSpy succeeded(staging.get(), &Task::succeeded);
        staging->start();
        // The commit waits for the staged instance's settings to land.
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, 10000);
        QCOMPARE(select.first().first().toString(), QString("Old"));
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.getInstanceById("Old"), kept.data());
        QCOMPARE(list.getInstanceGroup("Old"), QString("G"));
        // The update changes neither the group nor the list of instances: the group file is not written again.
        QVERIFY(DurableWrites::waitForAll(10000));
        QTest::qWait(50);
        QCOMPARE(groupsSaved.count(), 0);
        QCOMPARE(fileContent(fixture.instancesPath() + "/Old/keep.txt"), QByteArray("user data"));
        QCOMPARE(fileContent(fixture.instancesPath() + "/Old/mods/new.jar"), QByteArray("jar"));
        // Settings the update does not write are the player's and stay on disk.
        QCOMPARE(fixture.configOnDisk("Old").value("JavaPath").toString(), QString("/opt/java/bin/java"));
        // The object kept in the list reads the new settings and does not write its old ones back.
        QCOMPARE(kept->getManagedPackVersionID(), QString("2"));
        kept->setNotes("edited");
        QCOMPARE(fixture.configOnDisk("Old").value("ManagedPackVersionID").toString(), QString("2"));
    }

    // The old files an update takes out go once it is final; one that cannot go stays beside the new version, and
    // the update says so.
    void anOldFileThatCannotGoIsToldAfterTheUpdate_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("every old file goes") << false;
        QTest::newRow("one cannot go") << true;
    }
    void anOldFileThatCannotGoIsToldAfterTheUpdate()
    {
        QFETCH(bool, refused);
        InstanceFixture fixture;
        fixture.makeInstance("Old", {{"name", "Old pack"}, {"uuid", "old-uuid"}});
        const QString instance = fixture.instancesPath() + "/Old";
        QVERIFY(QDir().mkpath(instance + "/mods"));
        makeRegularFile(instance + "/mods/old.jar");
        makeRegularFile(instance + "/mods/other.jar");
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        QVERIFY(DurableWrites::waitForAll(10000));
        auto* child = new StagedTask;
        child->setOverride(true, "Old");
        child->files = {{"instance.cfg", "name=Old pack\nuuid=old-uuid\n"}, {"mods/new.jar", "jar"}};
        child->takeOut = {instance + "/mods/old.jar", instance + "/mods/other.jar"};
        std::unique_ptr<InstanceStaging> staging(list.wrapInstanceTask(child));
        std::optional<UpdateFaultScope> faults;
        if (refused) {
            faults.emplace([](UpdateFaults::Step step, const QString& from, const QString& to) {
                return step != UpdateFaults::Step::Move || !to.isEmpty() || !from.endsWith("/mods/old.jar");
            });
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Could not remove the old .*/mods/old.jar"));
        }
        QSignalSpy succeeded(staging.get(), &Task::succeeded);
        staging->start();
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, 10000);
        faults.reset();
        QCOMPARE(fileContent(instance + "/mods/new.jar"), QByteArray("jar"));
        QVERIFY(!QFileInfo::exists(instance + "/mods/other.jar"));
        QCOMPARE(QFileInfo::exists(instance + "/mods/old.jar"), refused);
        QCOMPARE(staging->warnings(),
                 refused ? QStringList{"Could not remove these files of the old version; they are still in the "
                                       "instance: mods/old.jar"}
                         : QStringList());
    }

    // Once a task knows it updates an instance, the launcher's own writes into its staging folder wait for no disk:
    // its commit puts them on disk with the rest of the staged files, before they take their places.
    void anUpdatesOwnWritesAreLeftToItsCommit()
    {
        StagedUpdate update;
        QVERIFY(update.start());
        QMutex lock;
        QStringList synced;
        DurableWrites::setFileSync([&](StagedFile& file) {
            const QMutexLocker locked(&lock);
            synced << file.target();
            return file.syncData();
        });
        const auto restore = qScopeGuard([] { DurableWrites::setFileSync({}); });
        const QString components = update.staging->stagingPath() + "/ovx-pack.json";
        DurableWrites::write(components, "{}");
        QVERIFY(DurableWrites::waitForAll(10000));
        {
            const QMutexLocker locked(&lock);
            QCOMPARE(synced, QStringList());
        }
        QVERIFY(update.commits());
        QVERIFY2(update.left.contains(QFileInfo(components).absoluteFilePath()), qPrintable(update.left.join(", ")));
        QCOMPARE(fileContent(update.fixture.instancesPath() + "/Old/ovx-pack.json"), QByteArray("{}"));
    }

    // A write still running into an update's staging folder when the task succeeds holds the commit back, and is
    // left to it like the others: its name waits for no disk of its own.
    void aWriteRunningWhenAnUpdateSucceedsIsLeftToTheCommit()
    {
        StagedUpdate update;
        QVERIFY(update.start());
        const QString folder = QFileInfo(update.staging->stagingPath()).absoluteFilePath();
        const RecordedFolderSyncs foldersSynced;
        HeldDurableStep held;
        DurableWrites::write(folder + "/ovx-pack.json", "{}", nullptr, {}, held.step());
        QVERIFY(held.waitForStart());
        update.child->succeed();
        QTest::qWait(50);
        QCOMPARE(update.succeeded->count(), 0);
        held.release();
        QVERIFY(update.commits());
        QVERIFY2(update.left.contains(folder + "/ovx-pack.json"), qPrintable(update.left.join(", ")));
        QCOMPARE(fileContent(update.fixture.instancesPath() + "/Old/ovx-pack.json"), QByteArray("{}"));
        QCOMPARE(foldersSynced.folders(), QStringList());
    }

    // A commit that could not undo itself is not tried again: a second one would lay itself over what the first
    // left aside. The failure says where the files are kept, and the next start brings them back.
    void aCommitWhoseUndoFailedIsNotTriedAgain()
    {
        InstanceFixture fixture;
        fixture.makeInstance("Old", {{"name", "Old pack"}, {"uuid", "old-uuid"}});
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        QVERIFY(DurableWrites::waitForAll(10000));
        const QString instance = fixture.instancesPath() + "/Old";
        const auto before = folderSnapshot(instance);
        auto* child = new StagedTask;
        child->setOverride(true, "Old");
        child->files = {{"instance.cfg", "name=Old pack\nuuid=old-uuid\n"}, {"mods/new.jar", "jar"}};
        std::unique_ptr<InstanceStaging> staging(list.wrapInstanceTask(child));
        int commits = 0;
        bool undoing = false;
        std::optional<UpdateFaultScope> faults(
            std::in_place, [&](UpdateFaults::Step step, const QString&, const QString& to) {
                if (step == UpdateFaults::Step::Place && to.startsWith(instance + "/mods")) {
                    ++commits;
                    undoing = true;
                    return false;
                }
                return step == UpdateFaults::Step::Place || !undoing;
            });
        QSignalSpy failed(staging.get(), &Task::failed);

        staging->start();
        QVERIFY(failed.wait(10000));
        // The first retry would have begun by now.
        QTest::qWait(1200);
        faults.reset();

        QCOMPARE(commits, 1);
        const QString aside = child->asidePath();
        const QString words = failed.first().first().toString();
        QVERIFY2(words.startsWith("Failed to commit instance: Could not put the new version in place (mods"),
                 qPrintable(words));
        QVERIFY2(
            words.endsWith("), nor put all of the old one back.\nThe files that could not be put back are kept in " +
                           aside + "."),
            qPrintable(words));
        {
            // The next start settles the record, on the pool; here the test is the caller.
            const MainThreadCheck::AllowedHere nextStart;
            OldFilesAside::recover(QFileInfo(aside).path(), fixture.instancesPath());
        }
        QCOMPARE(folderSnapshot(instance), before);
        QVERIFY(!QFileInfo::exists(aside));
    }

    // A write still on its way into the staging folder lands before the folder is moved or removed: in the
    // instance that is committed, and neither in a folder left behind nor lost.
    void writesIntoTheStagingFolderLandFirst_data()
    {
        QTest::addColumn<bool>("childSucceeds");
        QTest::newRow("committed") << true;
        QTest::newRow("failed") << false;
    }
    void writesIntoTheStagingFolderLandFirst()
    {
        QFETCH(bool, childSucceeds);
        InstanceFixture fixture;
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        auto* child = new StagedTask;
        child->outcome = "wait";
        child->setName(InstanceName("Landed", "1.0"));
        std::unique_ptr<InstanceStaging> staging(list.wrapInstanceTask(child));
        QSignalSpy finished(staging.get(), &Task::finished);
        staging->start();
        // The child starts once its folder is made, off the GUI thread.
        QTRY_COMPARE_WITH_TIMEOUT(child->executions, 1, 10000);
        const QString settingsFile = staging->stagingPath() + "/instance.cfg";
        HeldDurableSync sync(settingsFile);
        DurableWrites::write(settingsFile, "[General]\nname=Landed\n");
        QVERIFY(sync.waitForStart());
        if (childSucceeds)
            child->succeed();
        else
            child->fail("broken");
        QTest::qWait(100);
        QCOMPARE(finished.count(), 0);
        QVERIFY(QFileInfo::exists(staging->stagingPath()));
        sync.release();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(staging->wasSuccessful(), childSucceeds);
        QCOMPARE(stagingLeftovers(fixture.instancesPath()), QStringList());
        if (childSucceeds)
            QCOMPARE(fixture.configOnDisk("Landed").value("name").toString(), QString("Landed"));
    }

    // An extraction into a staging folder whose task goes while it writes, then the folder's removal: the removal
    // waits until the run has stopped at its next entry, so nothing of it lands after the folder went.
    void aDroppedExtractionEndsBeforeItsStagingFolderGoes()
    {
        InstanceFixture fixture;
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        const QString stagingPath = stagingFolderOf(list);
        QVERIFY(!stagingPath.isEmpty());
        const QString zip = fixture.instancesPath() + "/../pack.zip";
        {
            const MainThreadCheck::AllowedHere fixtureWork;
            QVERIFY(ArchiveFixture::write(zip, {ArchiveFixture::file("a.txt", "a"), ArchiveFixture::file("b.txt", "b"),
                                                ArchiveFixture::file("c.txt", "c")}));
        }
        struct Held
        {
            std::atomic<int> entries = 0;
            std::atomic<bool> holding = false;
            QSemaphore release;
        };
        const auto held = std::make_shared<Held>();
        auto extraction = std::make_unique<OvxZip::ExtractZipTask>(zip, QDir(stagingPath + "/minecraft"));
        extraction->setWritesQueue(SerialPoolQueue::ofFolder(stagingPath));
        // Held before the second entry, the first one written.
        extraction->setUnpackingHook([held](const QString&) {
            if (++held->entries == 2) {
                held->holding = true;
                held->release.tryAcquire(1, 30000);
            }
        });
        extraction->start();
        QVERIFY(QTest::qWaitFor([&held] { return held->holding.load(); }, 10000));
        extraction.reset();

        bool removed = false;
        list.destroyStagingPath(stagingPath, &list, [&removed](bool) { removed = true; });
        QTest::qWait(200);
        QVERIFY(!removed);
        held->release.release();
        QTRY_VERIFY_WITH_TIMEOUT(removed, 10000);
        QVERIFY(diskQueuesSettled());
        QVERIFY(QTest::qWaitFor([] { return PoolHandOff::stoppableRunning().isEmpty(); }, 10000));
        QVERIFY(!QFileInfo::exists(stagingPath));
    }

    // A staged file whose save did not land fails the task, naming it, instead of committing an instance
    // without it: neither a new instance nor the update of one is listed, and nothing is left staged.
    void aStagedSaveThatDidNotLandFailsTheCommit_data()
    {
        QTest::addColumn<bool>("update");
        QTest::addColumn<QString>("unlanded");
        QTest::newRow("new instance's settings") << false << "instance.cfg";
        QTest::newRow("update's component list") << true << "ovx-pack.json";
    }
    void aStagedSaveThatDidNotLandFailsTheCommit()
    {
        QFETCH(bool, update);
        QFETCH(QString, unlanded);
        InstanceFixture fixture;
        fixture.makeInstance("Old", {{"name", "Old pack"}, {"ManagedPackVersionID", "1"}});
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        auto* child = new StagedTask;
        child->outcome = "wait";
        child->setName(InstanceName("Old pack", "2"));
        child->setOverride(update, "Old");
        child->files = {{"instance.cfg", "name=Old pack\nManagedPackVersionID=2\n"}, {"mods/new.jar", "jar"}};
        std::unique_ptr<InstanceStaging> staging(list.wrapInstanceTask(child));
        QSignalSpy failed(staging.get(), &Task::failed);
        staging->start();
        // The child starts once its folder is made, off the GUI thread.
        QTRY_COMPARE_WITH_TIMEOUT(child->executions, 1, 10000);
        const QString target = staging->stagingPath() + "/" + unlanded;
        {
            FailingDurableSync sync({target});
            DurableWrites::write(target, "[General]\nname=Old pack\n");
        }
        child->succeed();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
        QVERIFY2(failed.first().first().toString().contains(unlanded), qPrintable(failed.first().first().toString()));
        QCOMPARE(list.count(), 1);
        QCOMPARE(fixture.configOnDisk("Old").value("ManagedPackVersionID").toString(), QString("1"));
        QVERIFY(!QFileInfo::exists(fixture.instancesPath() + "/Old/mods/new.jar"));
        QCOMPARE(stagingLeftovers(fixture.instancesPath()), QStringList());
    }

    // The commit moves the folder on the pool: while no pool thread is free the instance stays staged and
    // the task goes on; then it lands and is listed.
    void commitMovesTheFolderOnThePool()
    {
        InstanceFixture fixture;
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        auto* child = new StagedTask;
        child->outcome = "wait";
        child->setName(InstanceName("Moved", "1.0"));
        std::unique_ptr<InstanceStaging> staging(list.wrapInstanceTask(child));
        QSignalSpy finished(staging.get(), &Task::finished);
        QSignalSpy selected(&list, &InstanceList::instanceSelectRequest);
        staging->start();
        // The child starts once its folder is made, off the GUI thread.
        QTRY_COMPARE_WITH_TIMEOUT(child->executions, 1, 10000);
        QVERIFY(DurableWrites::waitForAll(10000));
        {
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            child->succeed();
            QTest::qWait(100);
            QCOMPARE(finished.count(), 0);
            QVERIFY(QFileInfo::exists(staging->stagingPath()));
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QVERIFY(staging->wasSuccessful());
        QCOMPARE(selected.count(), 1);
        QVERIFY(QFileInfo(fixture.instancesPath() + "/" + selected.first().first().toString()).isDir());
        QCOMPARE(stagingLeftovers(fixture.instancesPath()), QStringList());
    }

    // The folder's watch stays through a commit: what it tells while the commit lands waits for the commit's
    // end, which looks at the folder again, so an instance made beside it meanwhile is listed, and so is one
    // made after it.
    void aCommitKeepsTheWatchAndSeesOutsideChanges()
    {
        InstanceFixture fixture;
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        auto* child = new StagedTask;
        child->outcome = "wait";
        child->setName(InstanceName("Moved", "1.0"));
        std::unique_ptr<InstanceStaging> staging(list.wrapInstanceTask(child));
        QSignalSpy finished(staging.get(), &Task::finished);
        staging->start();
        QTRY_COMPARE_WITH_TIMEOUT(child->executions, 1, 10000);
        QVERIFY(DurableWrites::waitForAll(10000));
        const MainThreadCalls calls;
        {
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            child->succeed();
            fixture.makeInstance("during");
            QTest::qWait(200);
            QCOMPARE(finished.count(), 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QVERIFY(staging->wasSuccessful());
        QTRY_VERIFY_WITH_TIMEOUT(list.getInstanceById("during") && list.getInstanceById("Moved"), 10000);
        fixture.makeInstance("after");
        QTRY_VERIFY_WITH_TIMEOUT(list.getInstanceById("after"), 10000);
        QCOMPARE(calls.watchesAdded().filter(fixture.instancesPath()), QStringList());
        QCOMPARE(calls.watchesRemoved(), 0);
    }

    void overrideOfAPathOutsideIsRefused()
    {
        InstanceFixture fixture;
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        StagedTask task;
        task.setOverride(true, "../escape");
        const QString staging = stagingFolderOf(list);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot commit .* as instance \"../escape\".*"));
        std::optional<bool> committed;
        list.commitStagedInstance(staging, task, "", task, &list,
                                  [&committed](const InstanceList::CommitResult& done) { committed = done.committed; });
        QCOMPARE(committed, std::optional<bool>(false));
        QVERIFY(!QFileInfo::exists(fixture.dataPath() + "/escape"));
    }

    void blockedCommitIsRetriedUntilFree()
    {
        InstanceFixture fixture;
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        // A plain file where the instance folder should be blocks the override.
        const QString blocker = fixture.instancesPath() + "/Target";
        makeRegularFile(blocker);
        auto* child = new StagedTask;
        child->setOverride(true, "Target");
        std::unique_ptr<InstanceStaging> staging(list.wrapInstanceTask(child));
        QSignalSpy succeeded(staging.get(), &Task::succeeded);
        QElapsedTimer clock;
        clock.start();
        staging->start();
        QCOMPARE(succeeded.count(), 0);
        QVERIFY(staging->isRunning());
        QTest::qWait(700);
        QVERIFY(staging->isRunning());
        QVERIFY(QFile::remove(blocker));
        QVERIFY(succeeded.wait(10000));
        QVERIFY(clock.elapsed() >= 1400);
        QVERIFY(QFileInfo::exists(blocker + "/instance.cfg"));
    }

    void abortWhileWaitingToRetryDropsTheResult()
    {
        InstanceFixture fixture;
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        makeRegularFile(fixture.instancesPath() + "/Target");
        auto* child = new StagedTask;
        child->setOverride(true, "Target");
        std::unique_ptr<InstanceStaging> staging(list.wrapInstanceTask(child));
        QSignalSpy aborted(staging.get(), &Task::aborted);
        staging->start();
        // The first commit fails on the pool; the retry waits.
        QTRY_VERIFY_WITH_TIMEOUT(staging->canAbort(), 10000);
        QVERIFY(staging->abort());
        // The staging folder goes on the pool; the abort is told once it is gone.
        QTRY_COMPARE_WITH_TIMEOUT(aborted.count(), 1, 10000);
        QCOMPARE(stagingLeftovers(fixture.instancesPath()), QStringList());
        QTest::qWait(600);
        QVERIFY(!staging->isRunning());
    }
};

// Separate, so its seven and a half seconds of waiting run beside the other tests.
class InstanceStagingGiveUpTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void commitBlockedFiveTimesFails()
    {
        InstanceFixture fixture;
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        makeRegularFile(fixture.instancesPath() + "/Target");
        auto* child = new StagedTask;
        child->setOverride(true, "Target");
        std::unique_ptr<InstanceStaging> staging(list.wrapInstanceTask(child));
        QSignalSpy failed(staging.get(), &Task::failed);
        QElapsedTimer clock;
        clock.start();
        staging->start();
        QVERIFY(failed.wait(10000));
        QVERIFY(clock.elapsed() >= 7400);
        // The last try's own words follow: what blocks it.
        const QStringList words = failed.first().first().toString().split('\n');
        QCOMPARE(words.size(), 2);
        QCOMPARE(words.first(),
                 QString("Failed to commit instance, even after multiple retries. It is being blocked by something."));
        QVERIFY2(words.last().startsWith("Could not put the new version in place ("), qPrintable(words.last()));
        QCOMPARE(stagingLeftovers(fixture.instancesPath()).size(), 1);
    }
};

QUILL_TEST(InstanceStagingTest)
QUILL_TEST(InstanceStagingGiveUpTest)
#include "InstanceStagingTest.moc"
