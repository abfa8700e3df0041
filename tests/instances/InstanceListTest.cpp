/*
 * Drives the instance list over real folders: discovery, reloads, model roles, look-ups, play
 * time, changes of the instances folder and scans on the work pool. A test usually makes instance
 * folders in a fixture, builds a list over them, loads it with loadInstancesHere() or rescan() and
 * compares rows, signals or log lines. What the pool finds comes back through the event loop, so
 * such tests wait with the QTRY macros or poolAnswered(). Loading also writes instance settings on
 * the pool, so loaded instance folders are removed only after DurableWrites::waitForAll().
 */
#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <memory>

#include "InstanceFixture.h"
#include "InstancesLoadedHere.h"
#include "LogCapture.h"
#include "MainThreadCalls.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "WatchOwnerGoing.h"
#include "filesystem/PathUtils.h"
#include "instances/InertInstance.h"
#include "instances/InstanceList.h"
#include "instances/NullInstance.h"
#include "instances/PendingGameInstance.h"
#include "launch/LaunchStep.h"
#include "launch/LaunchTask.h"
#include "platform/WorkPool.h"
#include "settings/Setting.h"
#include "tasks/DurableWrites.h"
#include "util/MainThreadCheck.h"

namespace {
// The tests do not count on a scan finding folders in a given order. They compare with an order
// recorded earlier, compare as sets, or use a single row.
QStringList idsInRowOrder(const InstanceList& list)
{
    QStringList ids;
    for (int row = 0; row < list.count(); ++row)
        ids.append(list.at(row)->id());
    return ids;
}

// A launch step that stands for the running game: it ends when the test says, or when aborted.
class GameStep final : public LaunchStep
{
public:
    explicit GameStep(LaunchTask* parent) : LaunchStep(parent) {}
    bool canAbort() const override { return true; }
    // Ends the step at once and counts the call, so a test can tell a launch that was stopped from
    // one whose game ended by itself.
    bool abort() override
    {
        ++aborts;
        emitAborted();
        return true;
    }
    // Ends the step as a failure; the reason given here is what the launch reports in
    // failReason().
    void end(const QString& reason) { emitFailed(reason); }
    int aborts = 0;

protected:
    // Reports no end, so the launch stays running until end() or abort() is called.
    void executeTask() override {}
};

// A game instance that keeps the folder look the list hands it.
class LookTaker final : public InertInstance
{
public:
    LookTaker(SettingsObject* global, std::unique_ptr<SettingsObject> settings, const QString& root)
        : InertInstance(global, std::move(settings), root)
    {}
    QString getStatusbarDescription() override { return {}; }
    QString typeName() const override { return "Minecraft"; }
    QStringList verboseDescription(std::shared_ptr<AuthSession>, std::shared_ptr<MinecraftTarget>) override
    {
        return {};
    }
    // Keeps the value just as it came, so a test can check which look reached which instance.
    void takeFolderLook(const QVariant& look) override { taken = look; }
    // Stays an invalid QVariant until the list hands over a look.
    QVariant taken;
};

// The arguments of rowsAboutToBeRemoved are parent, first and last, so 1 and 2 are the row range.
// Ranges are returned in the order of the signals, which the reload test relies on.
QList<QPair<int, int>> removedRanges(const QSignalSpy& spy)
{
    QList<QPair<int, int>> ranges;
    for (const QList<QVariant>& call : spy)
        ranges.append({call.at(1).toInt(), call.at(2).toInt()});
    return ranges;
}
}  // namespace

namespace {
// Every pool run ended and handed back what it found.
bool poolAnswered()
{
    // Gives up with false when work is still running at the end of the wait, so callers wrap the
    // call in QVERIFY.
    if (!Platform::workPool()->waitForDone(10000))
        return false;
    // An ended run has only posted its answer to this thread. Sending the posted events delivers
    // it; done before the wait, this could miss the last answers.
    QCoreApplication::sendPostedEvents();
    return true;
}
}  // namespace

class InstanceListTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aListThatGoesDropsItsWatchAtOnceAndClosesItLater()
    {
        // Watches of lists from earlier tests may still be closing, and they must be out of the
        // way before this test looks at its own.
        QVERIFY(WatchOwnerGoing::earlierOwnersClosed());
        InstanceFixture fixture;
        const WatchOwnerGoing going;
        auto list = std::make_unique<InstanceList>(fixture.globalSettings(), fixture.instancesPath());
        QCOMPARE(loadInstancesHere(*list), 0);
        // Without this, the check after reset() would also pass for a list that never had a watch.
        QVERIFY(going.watching());
        list.reset();
        going.checkWentWithoutClosing();
    }

    // A scan that finds nothing is still a scan: it must allow saving, or the state of the
    // ungrouped section could not be kept in an empty folder.
    void emptyFolderGivesEmptyModelAndCountsAsDiscovered()
    {
        InstanceFixture fixture;
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        QCOMPARE(loadInstancesHere(list), 0);
        QCOMPARE(list.rowCount(), 0);
        // Saving is allowed once a discovery has run.
        list.on_GroupStateChanged("", true);
        QVERIFY(DurableWrites::waitForAll(10000));
        QVERIFY(QFileInfo::exists(fixture.instancesPath() + "/instgroups.json"));
    }

    // The folder the list is made over: made when missing, named by its canonical path, nothing when a file
    // stands in the way.
    void instancesFolderIsMadeAndResolved()
    {
        InstanceFixture fixture;
        // The start-up runs it on the pool.
        const MainThreadCheck::AllowedHere asOnThePool;
        // Several levels are missing, so the whole path has to be made and not just its last
        // folder.
        const QString missing = fixture.dataPath() + "/deep/new/instances";
        const QString made = InstanceList::makeFolder(missing);
        QVERIFY(QFileInfo(missing).isDir());
        QCOMPARE(made, QFileInfo(missing).canonicalFilePath());

        const QString link = fixture.dataPath() + "/linked";
        QVERIFY(QFile::link(missing, link));
        // A link and a trailing slash both lead to the same canonical path, so one folder cannot
        // pass for two different ones.
        QCOMPARE(InstanceList::makeFolder(link + "/"), QFileInfo(missing).canonicalFilePath());

        const QString blocked = fixture.dataPath() + "/file";
        writeFixtureFile(blocked, "not a folder");
        // A folder cannot be made below a plain file. The empty result is how callers learn of the
        // failure.
        QCOMPARE(InstanceList::makeFolder(blocked + "/instances"), QString());
    }

    // What counts is a folder holding an instance.cfg, hidden or not. A folder without one and a
    // plain file are passed over, as is a link to a folder already inside the instances folder,
    // which would list "plain" twice. A link leading elsewhere is accepted under the name of the
    // link.
    void discoveryFindsInstanceFolders()
    {
        InstanceFixture fixture;
        fixture.makeInstance("plain");
        fixture.makeInstance(".hidden");
        QDir(fixture.instancesPath()).mkpath("no-config");
        QFile stray(fixture.instancesPath() + "/file.txt");
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.close();
        QVERIFY(QFile::link(fixture.instancesPath() + "/plain", fixture.instancesPath() + "/link-inside"));
        QDir(fixture.dataPath()).mkpath("elsewhere/outer");
        // Opening for writing creates an empty file; discovery asks for the file to exist, not for
        // any content.
        QFile(fixture.dataPath() + "/elsewhere/outer/instance.cfg").open(QIODevice::WriteOnly);
        QVERIFY(QFile::link(fixture.dataPath() + "/elsewhere/outer", fixture.instancesPath() + "/link-outside"));

        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        QStringList found = list.discoverInstances();
        found.sort();
        QCOMPARE(found, (QStringList{".hidden", "link-outside", "plain"}));
    }

    void unreadableSettingsAreReportedOnce()
    {
        InstanceFixture fixture;
        fixture.makeInstance("fine");
        const QString broken = fixture.makeInstance("broken");
        QVERIFY(QFile::remove(broken + "/instance.cfg"));
        // A folder in place of the settings file exists but cannot be read as a file, which gives
        // a read error without depending on permissions.
        QVERIFY(QDir(broken).mkdir("instance.cfg"));

        LogCapture log;
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        QVERIFY(list.getInstanceById("fine"));
        // One broken instance must neither keep "fine" from loading nor fill the log with the same
        // error again and again.
        QCOMPARE(log.lines().filter("An access error occurred while loading INI file").size(), 1);
    }

    void typeChoosesTheClass_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("game");
        // A null string means the key is left out of the settings altogether; such an instance
        // counts as a game.
        QTest::newRow("missing") << QString() << true;
        QTest::newRow("OneSix") << "OneSix" << true;
        // The type is compared with its letter case, so this one is as unknown as "Foo".
        QTest::newRow("other letter case") << "ONESIX" << false;
        QTest::newRow("unknown") << "Foo" << false;
    }
    // No game type is handed to this list, so a game becomes a PendingGameInstance and anything
    // else a NullInstance. Neither can be launched.
    void typeChoosesTheClass()
    {
        QFETCH(QString, type);
        QFETCH(bool, game);
        InstanceFixture fixture;
        QVariantMap values;
        if (!type.isNull())
            values.insert("InstanceType", type);
        fixture.makeInstance("a", values);
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        QCOMPARE(list.count(), 1);
        BaseInstance* instance = list.at(0);
        QCOMPARE(qobject_cast<PendingGameInstance*>(instance) != nullptr, game);
        QCOMPARE(qobject_cast<NullInstance*>(instance) != nullptr, !game);
        QVERIFY(!instance->canLaunch());
    }

    // The function handed to the list makes the game instances only. With one OneSix and one Foo
    // it runs once, and Foo still becomes a NullInstance.
    void handedInGameTypeIsUsed()
    {
        InstanceFixture fixture;
        fixture.makeInstance("game", {{"InstanceType", "OneSix"}});
        fixture.makeInstance("other", {{"InstanceType", "Foo"}});
        int made = 0;
        InstanceList list(fixture.globalSettings(), fixture.instancesPath(),
                          [&made](SettingsObject* global, std::unique_ptr<SettingsObject> settings,
                                  const QString& root) -> std::unique_ptr<BaseInstance> {
                              ++made;
                              auto instance = std::make_unique<PendingGameInstance>(global, std::move(settings), root);
                              // The same class is used when nothing is handed in, so the object
                              // name is what shows that this instance came from the function.
                              instance->setObjectName("registered");
                              return instance;
                          });
        loadInstancesHere(list);
        QCOMPARE(made, 1);
        QCOMPARE(list.getInstanceById("game")->objectName(), QString("registered"));
        QVERIFY(qobject_cast<NullInstance*>(list.getInstanceById("other")));
    }

    void reloadRemovesVanishedRowsInRunsAndAppendsNewOnes()
    {
        InstanceFixture fixture;
        for (const QString& id : QStringList{"a", "b", "c", "d", "e", "f"})
            fixture.makeInstance(id);
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        // Checks the rules of the model at each signal, for instance that the row counts fit the
        // announced inserts and removals.
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        loadInstancesHere(list);
        // The scan decides the row order, so the folders to remove are picked by their rows in
        // this recorded order.
        const QStringList before = idsInRowOrder(list);
        QCOMPARE(before.size(), 6);

        // A QPointer becomes null when its object is deleted, so the test can look at removed
        // instances without touching freed memory.
        QList<QPointer<BaseInstance>> objects;
        for (int row = 0; row < list.count(); ++row)
            objects.append(list.at(row));
        QSignalSpy statusOfRow3(list.at(3), &BaseInstance::statusChanged);
        // Loading gave the instances settings of their own, written on the pool.
        QVERIFY(DurableWrites::waitForAll(10000));
        for (int row : {2, 3, 5})
            QVERIFY(QDir(fixture.instancesPath() + "/" + before.at(row)).removeRecursively());
        fixture.makeInstance("new");

        QSignalSpy removals(&list, &QAbstractItemModel::rowsAboutToBeRemoved);
        QSignalSpy inserts(&list, &QAbstractItemModel::rowsInserted);
        loadInstancesHere(list);
        // Rows 2, 3 and 5 vanish. They go as two runs, the lowest in the list first: 5 to 5, then
        // 2 to 3. Going from the end keeps the row numbers of the remaining runs valid.
        QCOMPARE(removedRanges(removals), (QList<QPair<int, int>>{{5, 5}, {2, 3}}));
        QCOMPARE(inserts.count(), 1);
        // An instance whose folder vanished reports a change of status once, so whoever still
        // holds it can let go.
        QCOMPARE(statusOfRow3.count(), 1);
        // Rows 0, 1 and 4 stay in their order and move up, and the new instance goes at the end.
        // The checks below make sure the survivors are the same objects, not fresh ones with the
        // same ids.
        QCOMPARE(idsInRowOrder(list), (QStringList{before.at(0), before.at(1), before.at(4), "new"}));
        QCOMPARE(list.at(0), objects.at(0).data());
        QCOMPARE(list.at(1), objects.at(1).data());
        QCOMPARE(list.at(2), objects.at(4).data());
        // Removed instances are deleted in a later turn of the event loop, hence the wait.
        QTRY_VERIFY(objects.at(2).isNull() && objects.at(3).isNull() && objects.at(5).isNull());
    }

    // The folder of a running instance goes: its row leaves at once, the instance only when the launch has
    // ended. An instance deleted all the same (its list closes) stops the launch with the reason.
    void runningInstanceOutlivesItsRow_data()
    {
        QTest::addColumn<bool>("listCloses");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder removed") << false << "Game crashed.";
        QTest::newRow("list closed") << true << "The instance was deleted during its launch.";
    }
    void runningInstanceOutlivesItsRow()
    {
        QFETCH(bool, listCloses);
        QFETCH(QString, reason);
        InstanceFixture fixture;
        fixture.makeInstance("game");
        auto list = std::make_unique<InstanceList>(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(*list);
        QCOMPARE(list->count(), 1);
        // Does not keep the instance alive; it only tells when it is gone.
        const QPointer<BaseInstance> instance = list->at(0);
        // The test holds a share of the launch, so its result can still be asked for after the
        // instance is deleted.
        const shared_qobject_ptr<LaunchTask> launch = LaunchTask::create(instance);
        const auto game = makeShared<GameStep>(launch.get());
        launch->appendStep(game);
        launch->start();
        QVERIFY(instance->isRunning());

        if (listCloses) {
            // Takes the list away while the game runs. The instance goes with it, so the launch
            // has to be aborted rather than left with a dangling instance.
            list.reset();
        } else {
            // Settings that loading and the launch write on the pool land in this folder.
            QVERIFY(DurableWrites::waitForAll(10000));
            QVERIFY(QDir(fixture.instancesPath() + "/game").removeRecursively());
            loadInstancesHere(*list);
            QCOMPARE(list->count(), 0);
            // Carries out deletions already asked for with deleteLater(). The instance must
            // survive this, which shows that its deletion waits for the launch and was not merely
            // queued.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(instance);
            QVERIFY(launch->isRunning());
            // The game ends by itself, so the launch keeps this reason and the step is never
            // aborted.
            game->end("Game crashed.");
        }
        QVERIFY(launch->isFinished());
        QCOMPARE(launch->failReason(), reason);
        QCOMPARE(game->aborts, listCloses ? 1 : 0);
        // In both cases the instance must be gone in the end, so waiting for the launch does not
        // leak it.
        QTRY_VERIFY_WITH_TIMEOUT(instance.isNull(), 5000);
    }

    // After the first load the test never asks for another one; both the new row and the removed
    // one must come from the list's own watch on the folder.
    void folderWatcherReloadsTheList()
    {
        InstanceFixture fixture;
        fixture.makeInstance("a");
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        fixture.makeInstance("b");
        QTRY_COMPARE(list.count(), 2);
        // The settings the load wrote land first; a folder removed under a landing write keeps its scratch file.
        QVERIFY(DurableWrites::waitForAll(10000));
        QVERIFY(QDir(fixture.instancesPath() + "/a").removeRecursively());
        QTRY_COMPARE(idsInRowOrder(list), QStringList{"b"});
    }

    void modelRoles()
    {
        InstanceFixture fixture;
        // The shown name differs from the folder name, so a role that returned the wrong one of
        // the two would be noticed.
        const QString root = fixture.makeInstance("folder", {{"name", "Shown"}, {"iconKey", "flame"}, {"uuid", "u1"}});
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        list.setInstanceGroup("folder", "G");
        const QModelIndex index = list.index(0);
        QCOMPARE(index.data(Qt::DisplayRole).toString(), QString("Shown"));
        QCOMPARE(index.data(Qt::EditRole).toString(), QString("Shown"));
        QCOMPARE(index.data(Qt::DecorationRole).toString(), QString("flame"));
        QCOMPARE(index.data(Qt::ToolTipRole).toString(), QFileInfo(root).canonicalFilePath());
        QCOMPARE(index.data(Qt::AccessibleTextRole).toString(), QString("Shown Instance"));
        QCOMPARE(index.data(InstanceList::GroupNameRole).toString(), QString("G"));
        QCOMPARE(index.data(InstanceList::InstanceIdRole).toString(), QString("folder"));
        // The pointer travels as a void*, so readers of this role must take it out as exactly that
        // type before casting it.
        QCOMPARE(index.data(InstanceList::InstanceObjectRole).value<void*>(), static_cast<void*>(list.at(0)));
        QVERIFY(!index.data(Qt::UserRole + 7).isValid());
        QVERIFY(!list.index(1).isValid());
        // 0x23 is 0x20 + 0x02 + 0x01: enabled, editable and selectable in Qt's item flags. An
        // invalid index has no flags at all.
        QCOMPARE(int(list.flags(index)), 0x23);
        QCOMPARE(list.flags(QModelIndex()), Qt::NoItemFlags);
    }

    void setDataRenamesOnlyThroughTheEditRole()
    {
        InstanceFixture fixture;
        fixture.makeInstance("a", {{"name", "Old"}});
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        // Setting the name it already has counts as a success but must not send a change signal.
        QVERIFY(list.setData(list.index(0), "Old", Qt::EditRole));
        QCOMPARE(changed.count(), 0);
        QVERIFY(!list.setData(list.index(0), "Other", Qt::DisplayRole));
        QVERIFY(!list.setData(QModelIndex(), "Other", Qt::EditRole));
        QCOMPARE(list.at(0)->name(), QString("Old"));
        QVERIFY(list.setData(list.index(0), " New ", Qt::EditRole));
        QCOMPARE(changed.count(), 1);
        // The name is stored as it was typed, with the spaces around it, and reaches the settings
        // file.
        QCOMPARE(fixture.configOnDisk("a").value("name").toString(), QString(" New "));
    }

    // Only a drag of exactly one instance carries its id. With two rows there is still a data
    // object, but without the id format, so it is refused as a drop.
    void mimeDataCarriesOneInstanceId()
    {
        InstanceFixture fixture;
        fixture.makeInstance("a");
        fixture.makeInstance("b");
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        QVERIFY(list.mimeTypes().contains("application/x-instanceid"));
        // The caller of mimeData() owns the result, so it goes straight into a unique_ptr.
        std::unique_ptr<QMimeData> one(list.mimeData({list.index(1)}));
        QCOMPARE(one->data("application/x-instanceid"), list.at(1)->id().toUtf8());
        std::unique_ptr<QMimeData> two(list.mimeData({list.index(0), list.index(1)}));
        QVERIFY(!two->hasFormat("application/x-instanceid"));
        QVERIFY(list.canDropMimeData(one.get(), Qt::MoveAction, -1, -1, {}));
        QVERIFY(!list.canDropMimeData(two.get(), Qt::MoveAction, -1, -1, {}));
        QVERIFY(!list.canDropMimeData(nullptr, Qt::MoveAction, -1, -1, {}));
        QCOMPARE(list.supportedDragActions(), Qt::MoveAction);
    }

    // An id matches either the folder name or the uuid, with its letter case. Empty ids and empty
    // pack names find nothing; otherwise "b" and "c", which have no pack name, would match an
    // empty one.
    void lookUps()
    {
        InstanceFixture fixture;
        fixture.makeInstance("a", {{"uuid", "uuid-of-a"}, {"ManagedPackName", "Pack"}});
        fixture.makeInstance("b", {{"linkedInstances", R"(["a"])"}, {"totalTimePlayed", 20}});
        fixture.makeInstance("c", {{"linkedInstances", R"(["b"])"}, {"totalTimePlayed", 22}});
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        BaseInstance* a = list.getInstanceById("a");
        QVERIFY(a);
        QCOMPARE(list.getInstanceById("uuid-of-a"), a);
        QVERIFY(!list.getInstanceById(""));
        QVERIFY(!list.getInstanceById("A"));
        QCOMPARE(list.getInstanceByManagedName("Pack"), a);
        QVERIFY(!list.getInstanceByManagedName(""));
        QCOMPARE(list.getInstanceIndexById("uuid-of-a").row(), list.getInstIndex(a));
        QVERIFY(!list.getInstanceIndexById("zzz").isValid());
        // A null instance gives -1, which no row has.
        QCOMPARE(list.getInstIndex(nullptr), -1);
        // Only direct links count: "b" links to "a", while "c" links to "b" and so is not listed.
        QCOMPARE(list.getLinkedInstancesById("a"), QStringList{"b"});
        // "a" has no recorded time and adds nothing, so the total is 20 + 22 = 42.
        QCOMPARE(list.getTotalPlayTime(), qint64(42));
    }

    // The total is kept between asks; each way an instance's play time changes must still show in it.
    void totalPlayTimeFollowsChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<qint64>("expected");
        // The starting times are 10 and 20. Here "b" goes to 120, so 10 + 120 = 130; without "b"
        // 10 is left; with a new instance of 7 it is 37; and an empty folder gives 0.
        QTest::newRow("an instance's time changes") << "property" << qint64(130);
        QTest::newRow("an instance goes") << "removed" << qint64(10);
        QTest::newRow("an instance comes") << "added" << qint64(37);
        QTest::newRow("the folder changes") << "folder" << qint64(0);
    }

    void totalPlayTimeFollowsChanges()
    {
        QFETCH(QString, change);
        QFETCH(qint64, expected);
        InstanceFixture fixture;
        fixture.makeInstance("a", {{"totalTimePlayed", 10}});
        fixture.makeInstance("b", {{"totalTimePlayed", 20}});
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        // This first ask is needed: it makes the list keep a total of 30, which each change below
        // then has to make out of date.
        QCOMPARE(list.getTotalPlayTime(), qint64(30));
        QVERIFY(DurableWrites::waitForAll(10000));

        if (change == "property") {
            BaseInstance* b = list.getInstanceById("b");
            // The time is written straight into the settings; the call after it is a change made
            // through the instance itself.
            b->settings()->set("totalTimePlayed", 120);
            b->setLastLaunch(1);
        } else if (change == "removed") {
            QVERIFY(QDir(fixture.instancesPath() + "/b").removeRecursively());
            loadInstancesHere(list);
        } else if (change == "added") {
            fixture.makeInstance("c", {{"totalTimePlayed", 7}});
            loadInstancesHere(list);
        } else {
            const QString empty = fixture.dataPath() + "/elsewhere";
            QVERIFY(QDir().mkpath(empty));
            // The handler is called directly, as if the setting had changed, so this object only
            // fills the argument.
            Setting setting({"InstanceDir"});
            list.on_InstFolderChanged(setting, empty);
            // The new folder is made and resolved on the pool.
            QTRY_COMPARE_WITH_TIMEOUT(list.instancesFolder(), QFileInfo(empty).canonicalFilePath(), 10000);
            loadInstancesHere(list);
        }
        QCOMPARE(list.getTotalPlayTime(), expected);
    }

    // A running game's time grows with no signal; the total must grow with it.
    void totalPlayTimeCountsTheRunningGame()
    {
        InstanceFixture fixture;
        fixture.makeInstance("a", {{"totalTimePlayed", 10}});
        fixture.makeInstance("b", {{"totalTimePlayed", 20}});
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        QCOMPARE(list.getTotalPlayTime(), qint64(30));
        BaseInstance* a = list.getInstanceById("a");
        // The instance is marked as running before its game is, and the two are cleared in the
        // opposite order below.
        a->setRunning(true);
        a->setMinecraftRunning(true);
        // The game has only just started, so the total is still 10 + 20.
        QCOMPARE(list.getTotalPlayTime(), qint64(30));
        // Nothing but time passes here. A total that was only worked out again on signals would
        // stay at 30 and the wait would run out.
        QTRY_VERIFY_WITH_TIMEOUT(list.getTotalPlayTime() > 30, 5000);
        a->setMinecraftRunning(false);
        a->setRunning(false);
        const qint64 kept = list.getTotalPlayTime();
        QVERIFY(kept > 30);
        // The time of the game that ended must be in the instance's own total, with the 20 of "b"
        // on top, and must not be counted twice.
        QCOMPARE(a->totalTimePlayed() + 20, kept);
        QVERIFY(DurableWrites::waitForAll(10000));
    }

    void instancesFolderSetting_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("ids");
        // The path is relative to the fixture's data folder. This one names the folder in use, so
        // nothing may be reloaded.
        QTest::newRow("same folder spelled otherwise") << "instances/./" << QStringList{"a"};
        QTest::newRow("other folder") << "other" << QStringList{"x"};
        QTest::newRow("missing folder is created") << "missing/deep" << QStringList{};
        QTest::newRow("empty path is refused") << "" << QStringList{"a"};
        QTest::newRow("a path under a file is refused") << "plain/deep" << QStringList{"a"};
    }
    void instancesFolderSetting()
    {
        QFETCH(QString, target);
        QFETCH(QStringList, ids);
        InstanceFixture fixture;
        fixture.makeInstance("a");
        writeFixtureFile(fixture.dataPath() + "/other/x/instance.cfg", {});
        writeFixtureFile(fixture.dataPath() + "/plain", "not a folder");
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        loadInstancesHere(list);
        // Where the change is refused or leads to the same folder, the row must still hold this
        // very object, not a reloaded one.
        QPointer<BaseInstance> a = list.at(0);
        const QString kept = list.instancesFolder();

        // An empty target has to stay empty; joined like the others it would name the data folder
        // itself.
        const QString value = target.isEmpty() ? QString() : fixture.dataPath() + "/" + target;
        const LogCapture log;
        Setting setting({"InstanceDir"});
        // An optional, so that the recording can be ended before the test looks at the new folder
        // itself on this thread.
        std::optional<MainThreadCalls> calls(std::in_place);
        list.on_InstFolderChanged(setting, value);
        // The rows expecting only "a" are those where the list must stay where it is. A refused
        // path leaves a warning to wait for; the other spelling leaves none, so the test waits for
        // the pool's answer instead.
        if (ids == QStringList{"a"}) {
            if (target.isEmpty())
                QVERIFY(log.contains("Refusing an empty path as the instances folder", QtWarningMsg));
            else if (target.startsWith("plain"))
                QTRY_VERIFY_WITH_TIMEOUT(log.contains("Could not create the instances folder", QtWarningMsg), 10000);
            else
                QVERIFY(poolAnswered());
            QCOMPARE(list.instancesFolder(), kept);
            QCOMPARE(idsInRowOrder(list), ids);
            QCOMPARE(list.at(0), a.data());
            return;
        }
        // The new folder is made, resolved and watched on the pool, then scanned there.
        QTRY_VERIFY_WITH_TIMEOUT(list.instancesFolder() != kept, 10000);
        // The folder changes before its rows arrive, so the rows get a wait of their own.
        QTRY_COMPARE_WITH_TIMEOUT(idsInRowOrder(list), ids, 10000);
        // Copied out before the recorder goes; the file checks from here on belong to the test and
        // must not be counted.
        const QStringList looked = calls->looked();
        const QStringList watchesAdded = calls->watchesAdded();
        calls.reset();
        const QString folder = QFileInfo(value).canonicalFilePath();
        QCOMPARE(list.instancesFolder(), folder);
        // The folder may be looked at by the path as given or by its canonical one, so both are
        // ruled out for the main thread.
        for (const QString& path : looked)
            QVERIFY2(!path.startsWith(value) && !path.startsWith(folder), qPrintable(path));
        // Starting a watch touches the disk too, so it must not happen on the main thread either.
        QCOMPARE(watchesAdded, QStringList());
        QVERIFY(QFileInfo(value).isDir());
        // The new folder is watched from now on.
        writeFixtureFile(value + "/late/instance.cfg", {});
        QTRY_VERIFY(idsInRowOrder(list).contains("late"));
    }

    // A change asked while the one before is still being made ends on the later folder, whichever the pool
    // answers first; only the later folder is watched.
    void aLaterFolderChangeWins_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("expected");
        QTest::newRow("another folder") << "second"
                                        << "second";
        QTest::newRow("back to the followed one") << "instances"
                                                  << "instances";
        QTest::newRow("a refused path keeps the followed one") << "plain/deep"
                                                               << "instances";
    }
    void aLaterFolderChangeWins()
    {
        QFETCH(QString, last);
        QFETCH(QString, expected);
        InstanceFixture fixture;
        fixture.makeInstance("a");
        writeFixtureFile(fixture.dataPath() + "/first/f/instance.cfg", {});
        writeFixtureFile(fixture.dataPath() + "/second/s/instance.cfg", {});
        writeFixtureFile(fixture.dataPath() + "/plain", "not a folder");
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        const QString wanted = QFileInfo(fixture.dataPath() + "/" + expected).canonicalFilePath();
        // Each folder holds one instance with its own id, so the id in the row tells which folder
        // was scanned.
        const QMap<QString, QString> idIn{{"instances", "a"}, {"second", "s"}};

        Setting setting({"InstanceDir"});
        // A pool held up shows no order between the two answers.
        {
            // With the pool blocked, both changes are asked before either can be answered. The
            // block ends with this scope, which lets them run.
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            list.on_InstFolderChanged(setting, fixture.dataPath() + "/first");
            list.on_InstFolderChanged(setting, fixture.dataPath() + "/" + last);
        }
        QVERIFY(poolAnswered());
        // Also holds for the refused path: although it fails, it still overrides the change to
        // "first" asked before it, and the list stays on its old folder.
        QTRY_COMPARE_WITH_TIMEOUT(idsInRowOrder(list), QStringList{idIn.value(expected)}, 10000);
        QCOMPARE(list.instancesFolder(), wanted);
        // The first folder's changes are no longer heard; the followed one's are.
        writeFixtureFile(fixture.dataPath() + "/first/late/instance.cfg", {});
        writeFixtureFile(wanted + "/late/instance.cfg", {});
        QTRY_VERIFY(idsInRowOrder(list).contains("late"));
        QCOMPARE(list.instancesFolder(), wanted);
        // The instance that was there and the late one. A third row would mean that something from
        // "first" had got in.
        QCOMPARE(list.count(), 2);
    }

    // The work pool can be full of long work (copies, downloads); the list, loaded on the GUI thread, must not
    // wait for it.
    void loadingDoesNotWaitForTheGlobalPool()
    {
        InstanceFixture fixture;
        fixture.makeInstance("first");
        fixture.makeInstance("second");
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        ThreadPoolBlocker blocker;
        QVERIFY(blocker.isBlocking());
        // Loads while the global pool has no room. If the load queued work there and waited for
        // it, it would not end within the limit.
        QVERIFY(blocker.endsWithoutThePool([&list] { loadInstancesHere(list); }, 5000));
        QCOMPARE(list.count(), 2);
    }

    // A rescan returns at once and the rows follow once the pool has scanned; rescans asked while one runs
    // are answered by a single one after it, which makes no row twice. The first scan to land says the list
    // is loaded, once.
    // Each instance a scan finds is handed the look at its folder taken on the pool with its settings, so its
    // folder getters never look on the GUI thread.
    void scannedInstancesTakeTheirFolderLookFromThePool()
    {
        InstanceFixture fixture;
        fixture.makeInstance("a", {{"InstanceType", "OneSix"}});
        fixture.makeInstance("b", {{"InstanceType", "OneSix"}});
        // Atomic because the look function below runs on pool threads.
        std::atomic<int> onMainThread = 0;
        InstanceList list(
            fixture.globalSettings(), fixture.instancesPath(),
            [](SettingsObject* global, std::unique_ptr<SettingsObject> settings, const QString& root) {
                return std::make_unique<LookTaker>(global, std::move(settings), root);
            },
            [&onMainThread, main = QThread::currentThread()](const QString& root) {
                // The main thread is captured when the lambda is made, since inside it the current
                // thread is the one that takes the look.
                if (QThread::currentThread() == main)
                    ++onMainThread;
                // The look is the name of the folder, so a look handed to the wrong instance would
                // show.
                return QVariant(QFileInfo(root).fileName());
            });
        bool scanned = false;
        list.rescan(nullptr, [&scanned] { scanned = true; });
        QTRY_VERIFY_WITH_TIMEOUT(scanned, 10000);
        QCOMPARE(list.count(), 2);
        for (const QString id : {"a", "b"}) {
            // LookTaker has no Q_OBJECT of its own, so qobject_cast cannot be used for it.
            auto* instance = dynamic_cast<LookTaker*>(list.getInstanceById(id));
            QVERIFY(instance);
            QCOMPARE(instance->taken, QVariant(id));
        }
        QCOMPARE(onMainThread.load(), 0);
    }

    void rescansRunOnThePoolAndCoalesce()
    {
        InstanceFixture fixture;
        fixture.makeInstance("a");
        fixture.makeInstance("b");
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        QSignalSpy loaded(&list, &InstanceList::loaded);
        QList<int> rowsWhenLoaded;
        connect(&list, &InstanceList::loaded, this, [&] { rowsWhenLoaded.append(list.count()); });
        LogCapture log;
        const auto scans = [&log] { return log.lines().filter("Discovering instances in").size(); };
        // Each ask is told once, after a scan that began after it, with the rows in place.
        QList<int> told;
        // This ask starts the first scan. The two after it come while it runs and share the
        // second, so three asks make two scans.
        list.rescan(nullptr, [&] { told.append(list.count()); });
        list.rescan(nullptr, [&] { told.append(list.count()); });
        auto gone = std::make_unique<QObject>();
        // The receiver is deleted before the answer is due, so its function must never run; a -1
        // in the results would give it away.
        list.rescan(gone.get(), [&] { told.append(-1); });
        gone.reset();
        // Nothing may have happened yet, as control has not returned to the event loop since the
        // asks.
        QCOMPARE(list.count(), 0);
        QVERIFY(told.isEmpty());
        QVERIFY(!list.isLoaded());
        QTRY_COMPARE_WITH_TIMEOUT(scans(), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(log.lines().filter("Found 2 instance(s)").size(), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 2, 10000);
        // Leaves time for a third scan or a repeated answer to show before the counts are checked.
        QTest::qWait(100);
        QCOMPARE(scans(), 2);
        QCOMPARE(told, (QList<int>{2, 2}));
        QVERIFY(list.isLoaded());
        QCOMPARE(loaded.size(), 1);
        // The signal must come after the rows, so whoever hears it can read a complete list.
        QCOMPARE(rowsWhenLoaded, QList<int>{2});
        const QStringList ids = idsInRowOrder(list);
        QCOMPARE(ids.size(), 2);
        QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()), (QSet<QString>{"a", "b"}));
    }

    // The rows of a scan from the pool come a hundred per turn of the event loop, so the window paints and
    // answers between them; what waits for the scan runs once all are in. A wait for the list meanwhile takes
    // the rest at once, and no row comes twice.
    void scannedRowsComeInTurns_data()
    {
        QTest::addColumn<bool>("waitMeanwhile");
        QTest::addColumn<QList<int>>("batches");
        // 250 instances make two full turns of 100 and a last one of 50. When a wait comes after
        // the first turn, the remaining 150 arrive together.
        QTest::newRow("turn by turn") << false << QList<int>{100, 100, 50};
        QTest::newRow("waited for after the first turn") << true << QList<int>{100, 150};
    }
    void scannedRowsComeInTurns()
    {
        QFETCH(bool, waitMeanwhile);
        QFETCH(QList<int>, batches);
        InstanceFixture fixture;
        {
            // Writing 250 small files on this thread is only the set-up of the test, so it is
            // exempt from the main thread check.
            const MainThreadCheck::AllowedHere fixtureFiles;
            for (int i = 0; i < 250; ++i)
                writeFile(fixture.instancesPath() + QString("/i%1/instance.cfg").arg(i), "[General]\n");
        }
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        QList<int> inserted;
        connect(&list, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex&, int first, int last) {
            inserted.append(last - first + 1);
            if (waitMeanwhile && inserted.size() == 1)
                QMetaObject::invokeMethod(
                    this, [&list] { loadInstancesHere(list); }, Qt::QueuedConnection);
        });
        QList<int> rowsWhenLoaded;
        connect(&list, &InstanceList::loaded, this, [&] { rowsWhenLoaded.append(list.count()); });
        QList<int> told;
        list.rescan(nullptr, [&] { told.append(list.count()); });
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 10000);
        // Gives rows inserted a second time the chance to appear before the batches are compared.
        QTest::qWait(50);
        QCOMPARE(inserted, batches);
        QCOMPARE(told, QList<int>{250});
        QCOMPARE(rowsWhenLoaded, QList<int>{250});
        const QStringList ids = idsInRowOrder(list);
        // A set drops repeated ids, so 250 different ones show that no instance came twice.
        QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), 250);
    }

    void watchSuspension()
    {
        InstanceFixture fixture;
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        list.suspendWatch();
        fixture.makeInstance("a");
        // Stands for a report of the watch, sent by hand so the test need not wait to see that
        // nothing happens. While suspended, the list must not load.
        emit list.instancesChanged();
        QCOMPARE(list.count(), 0);
        list.resumeWatch();
        // The change missed during the suspension is made up for on resuming; nothing in the
        // folder changes again to cause it.
        QTRY_COMPARE_WITH_TIMEOUT(list.count(), 1, 10000);
        QTest::ignoreMessage(QtWarningMsg, "Bad suspend level resume in instance list");
        // One resume more than there were suspends gets a warning.
        list.resumeWatch();
    }
};

QUILL_TEST(InstanceListTest)
#include "InstanceListTest.moc"
