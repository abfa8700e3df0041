/*
 * Drives a LifetimeTracker through launches, window closings and game endings, and checks when it
 * gives up the process, blocks updates or reports a failed launch. TrackerFixture hands the
 * tracker three callbacks: one makes controllers, one makes instance windows and one records exit
 * codes, so that no real game starts and no test really quits. A test launches by index, ends the
 * recorded controller by hand and then reads the tracker's counts, its signals and the exit list.
 * Launches begin only once events are processed, so tests that need a running controller wait for
 * it first.
 */
#include <QEventLoop>
#include <QMainWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "FixtureSettings.h"
#include "InstanceFixture.h"
#include "TestInstanceBase.h"
#include "TestRegistry.h"
#include "app/gui/LifetimeTracker.h"
#include "filesystem/PathUtils.h"
#include "instances/BaseInstance.h"
#include "net/NetContext.h"
#include "settings/INISettingsObject.h"
#include "ui/instance/InstanceWindow.h"

namespace {
// A game instance that can launch as far as the instance is concerned; its game never really runs.
class TrackerTestInstance final : public TestInstanceBase
{
public:
    TrackerTestInstance(SettingsObject* global, std::unique_ptr<SettingsObject> settings, const QString& root)
        : TestInstanceBase(global, std::move(settings), root)
    {}
    // Only one half of the answer: canLaunch() also asks the base class, so true here doesn't
    // force a launch to be possible, while false alone is enough to rule it out.
    bool launchable = true;
    // Matters together with launchable: an instance that can't launch gets its window shown when
    // this is true and is refused when it is false.
    bool editable = false;

    QString getStatusbarDescription() override { return "test instance"; }
    bool canLaunch() const override { return launchable && BaseInstance::canLaunch(); }
    bool canEdit() const override { return editable; }
    bool canExport() const override { return false; }
};

// Stands for the launch pipeline's controller: it starts, then waits for the test to end it.
class TrackerTestController final : public LaunchControllerBase
{
public:
    // Raised by abort() only; finish() leaves it alone, so a test can tell a kill from an ordinary
    // ending.
    int abortCalls = 0;
    // How far the launch got before it ended.
    void reach(bool launchTaskStarted, bool gameStarted)
    {
        // Call this before finish() or abort(): both announce the ending at once, and whoever
        // handles it can only see the values set by then.
        m_launchTaskStarted = launchTaskStarted;
        m_gameStarted = gameStarted;
    }
    void finish(bool succeeded)
    {
        // The ending is emitted directly from the test's call, with no event loop in between,
        // which is why tests can check exit codes on the very next line.
        if (succeeded)
            emitSucceeded();
        else
            emitFailed("the game crashed");
    }
    bool abort() override
    {
        ++abortCalls;
        // Ends the task as aborted, which is neither finish(true) nor finish(false): the tracker
        // is expected to count it as unsuccessful but not to report it as a launch failure.
        emitAborted();
        return true;
    }

protected:
    // Does nothing on purpose: the task stays running after its start until the test calls
    // finish() or abort().
    void executeTask() override {}
};

// Owns everything one test needs: two instances, the tracker and the records of what the tracker
// did. Its callbacks capture this, so the fixture has to stay where it was built.
struct TrackerFixture
{
    // Without a pipeline the tracker stands for a build that starts no game.
    explicit TrackerFixture(bool withPipeline = true)
    {
        for (const char* key : {"ConsoleWindowState", "ConsoleWindowGeometry"})
            instances.globalSettings()->registerSetting(key, QString());
        // The order fixes the indexes used by game(), launch() and startGame(): 0 is "one" and 1
        // is "two".
        for (const QString id : {"one", "two"}) {
            instances.makeInstance(id);
            const QString root = FS::PathCombine(instances.instancesPath(), id);
            games.push_back(std::make_unique<TrackerTestInstance>(instances.globalSettings(),
                                                                  fixtureSettings(root + "/instance.cfg"), root));
        }
        // Stays an empty function when withPipeline is false; that is what the tracker receives as
        // "no pipeline".
        LifetimeTracker::ControllerMaker makeController;
        if (withPipeline) {
            makeController = [this] {
                auto controller = std::make_unique<TrackerTestController>();
                // The raw pointer is noted before ownership leaves with the return value; the list
                // afterwards only observes.
                controllers.append(controller.get());
                return controller;
            };
        }
        // The exit callback appends the code instead of quitting, so a test can see that an exit
        // was asked for, how often and with which code.
        tracker = std::make_unique<LifetimeTracker>(
            std::move(makeController),
            [this](BaseInstance* instance) { return new InstanceWindow(instance, &network); },
            [this](int code) { exits.append(code); });
    }
    ~TrackerFixture()
    {
        // The tracker goes first, so it is no longer there when the leftover windows are deleted.
        // All of this happens in the destructor's body, while the games and the network context
        // that the windows were given still exist.
        tracker.reset();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // Windows with a parent are left out, since the parent deletes them.
            if (!window->parent())
                window->deleteLater();
        }
        // No event loop is running here, so the deletions just requested are carried out by hand;
        // otherwise the windows would outlive the members they point to.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // at() throws for an index outside the two instances instead of reading past the end.
    TrackerTestInstance* game(int index) const { return games.at(size_t(index)).get(); }
    bool launch(int index, LaunchMode mode = LaunchMode::Normal)
    {
        return tracker->launch(game(index), mode, nullptr, nullptr, "Steve");
    }
    // Starts the game of `index` and lets its controller run.
    TrackerTestController* startGame(int index)
    {
        // Null means the launch was refused or the controller didn't run within two seconds;
        // callers check the pointer before using it.
        if (!launch(index))
            return nullptr;
        // The last entry is the new controller only if this launch made one. For an instance that
        // already has a controller, launch() succeeds without adding any, and this would pick
        // whichever was made last.
        TrackerTestController* controller = controllers.last();
        // Waiting processes events, which the delayed start needs; a plain loop over isRunning()
        // would never see it turn true.
        if (!QTest::qWaitFor([controller] { return controller->isRunning(); }, 2000))
            return nullptr;
        return controller;
    }

    // Declared first and therefore destroyed last: the games are built on its global settings.
    InstanceFixture instances;
    // The windows' uploads would go through it; nothing is uploaded here.
    Net::Context network;
    std::vector<std::unique_ptr<TrackerTestInstance>> games;
    // Not owned, and entries are never removed, so a pointer is good only while the tracker keeps
    // that controller. Tests that must notice a deletion wrap it in a QPointer.
    QList<TrackerTestController*> controllers;
    // One entry for each time the tracker asked to end the process; empty means it wants to go on.
    QList<int> exits;
    std::unique_ptr<LifetimeTracker> tracker;
};
}  // namespace

// A counted window like the main window: it announces its closing.
class ClosingWindow final : public QMainWindow
{
    Q_OBJECT
public:
    ClosingWindow() = default;

Q_SIGNALS:
    void isClosing();

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // Announced before the base class handles the event, so listeners hear of it while the
        // window has not yet been hidden.
        Q_EMIT isClosing();
        QMainWindow::closeEvent(event);
    }
};

class LifetimeTrackerTest : public QObject
{
    Q_OBJECT
private slots:
    void launchHandsOverTheRequestAndStartsLater()
    {
        TrackerFixture f;
        auto* mainWindow = new ClosingWindow();
        f.tracker->trackWindow(mainWindow, true);
        // Created after the main window is tracked, so it records only what the launch changes.
        QSignalSpy allowed(f.tracker.get(), &LifetimeTracker::updateAllowedChanged);

        QVERIFY(f.launch(0, LaunchMode::Offline));
        QCOMPARE(f.controllers.size(), 1);
        TrackerTestController* controller = f.controllers.first();
        // The launch begins after launch() has returned.
        QVERIFY(!controller->isRunning());
        QCOMPARE(controller->instance(), f.game(0));
        QCOMPARE(controller->parentWidget(), mainWindow);
        QCOMPARE(f.tracker->runningInstances(), 1);
        QVERIFY(!f.tracker->updatesAreAllowed());
        QCOMPARE(allowed.size(), 1);
        QCOMPARE(allowed.first().first().toBool(), false);
        QTRY_VERIFY_WITH_TIMEOUT(controller->isRunning(), 2000);
    }

    void secondLaunchRaisesTheWindowAndKeepsTheController()
    {
        TrackerFixture f;
        QVERIFY(f.launch(0));
        // Turns null if the second launch destroys the controller, which the last check relies on
        // after events have been processed.
        QPointer<TrackerTestController> first = f.controllers.first();
        QVERIFY(f.launch(0));
        QCOMPARE(f.controllers.size(), 1);
        QCOMPARE(f.tracker->controllerOf("one"), first.data());
        QCOMPARE(f.tracker->runningInstances(), 1);
        InstanceWindow* window = f.tracker->windowOf("one");
        QVERIFY(window);
        // The controller now opens its dialogs over the instance window.
        QCOMPARE(first->parentWidget(), window);
        // The first start was still pending when the second launch came; it must survive that and
        // happen as usual.
        QTRY_VERIFY_WITH_TIMEOUT(first->isRunning(), 2000);
        QVERIFY(!first.isNull());
    }

    void refusedLaunchesChangeNoCount_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::newRow("update running") << "update";
        QTest::newRow("instance cannot launch and is not editable") << "notLaunchable";
        QTest::newRow("no launch pipeline in this build") << "noPipeline";
    }
    void refusedLaunchesChangeNoCount()
    {
        QFETCH(QString, refusal);
        // The pipeline is fixed when the tracker is built, so this refusal is chosen here and the
        // other two are set up afterwards.
        TrackerFixture f(refusal != "noPipeline");
        if (refusal == "update")
            f.tracker->updateIsRunning(true);
        else if (refusal == "notLaunchable")
            f.game(0)->launchable = false;
        QSignalSpy allowed(f.tracker.get(), &LifetimeTracker::updateAllowedChanged);
        // Qt Test fails a test whose announced message never arrives, so the warning is announced
        // only for the refusals that log it; a running update refuses without it.
        if (refusal != "update")
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("The launch was refused"));
        QVERIFY(!f.launch(0));
        QVERIFY(!f.tracker->lastRefusal().isEmpty());
        if (refusal == "noPipeline")
            QCOMPARE(f.tracker->lastRefusal(), QString("this launcher build cannot start games yet"));
        QCOMPARE(f.tracker->runningInstances(), 0);
        QCOMPARE(f.tracker->openWindows(), 0);
        QVERIFY(f.controllers.isEmpty());
        QCOMPARE(allowed.size(), 0);
    }

    void launchingARunningOrEditableInstanceShowsItsWindow_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("running") << true;
        QTest::newRow("not launchable but editable") << false;
    }
    void launchingARunningOrEditableInstanceShowsItsWindow()
    {
        QFETCH(bool, running);
        TrackerFixture f;
        if (running) {
            // The flag is set on the instance directly, with no launch through the tracker. That
            // is why runningInstances() stays 0 below: it counts the tracker's own launches.
            f.game(0)->setRunning(true);
        } else {
            f.game(0)->launchable = false;
            f.game(0)->editable = true;
        }
        QVERIFY(f.launch(0));
        QVERIFY(f.controllers.isEmpty());
        QCOMPARE(f.tracker->runningInstances(), 0);
        QVERIFY(f.tracker->windowOf("one"));
        QCOMPARE(f.tracker->openWindows(), 1);
        f.game(0)->setRunning(false);
    }

    void lastGameEndingWithNoWindowEndsTheProcess_data()
    {
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("success") << true << 0;
        QTest::newRow("failure") << false << 1;
    }
    void lastGameEndingWithNoWindowEndsTheProcess()
    {
        QFETCH(bool, succeeded);
        QFETCH(int, exitCode);
        TrackerFixture f;
        TrackerTestController* first = f.startGame(0);
        TrackerTestController* second = f.startGame(1);
        QVERIFY(first && second);
        QCOMPARE(f.tracker->runningInstances(), 2);
        // Both spies start after the two launches, so the signal that blocked updates isn't in
        // them and the single one expected is the release.
        QSignalSpy allowed(f.tracker.get(), &LifetimeTracker::updateAllowedChanged);
        QSignalSpy lastGame(f.tracker.get(), &LifetimeTracker::lastGameFinished);

        // The count goes from 2 to 1: no exit and no change for updates. Only the second ending,
        // from 1 to 0, brings both.
        first->finish(true);
        QVERIFY(f.exits.isEmpty());
        QCOMPARE(allowed.size(), 0);
        second->finish(succeeded);
        // The first game succeeds in both rows, so exit code 1 can come only from the last one.
        QCOMPARE(f.exits, QList<int>{exitCode});
        QCOMPARE(lastGame.size(), 1);
        QCOMPARE(lastGame.first().first().toBool(), succeeded);
        QCOMPARE(allowed.size(), 1);
        QVERIFY(f.tracker->updatesAreAllowed());
        QVERIFY(!f.tracker->controllerOf("one"));
        QVERIFY(!f.tracker->controllerOf("two"));
    }

    void failuresBeforeTheGameRanAreReported_data()
    {
        QTest::addColumn<bool>("launchTaskStarted");
        QTest::addColumn<bool>("gameStarted");
        QTest::addColumn<bool>("aborted");
        QTest::addColumn<bool>("reported");
        // A failure is reported as long as the game has not started, whether or not the launch
        // task had. A started game or an abort keeps it silent.
        QTest::newRow("before the launch task") << false << false << false << true;
        QTest::newRow("in a launch step") << true << false << false << true;
        QTest::newRow("game ran and crashed") << true << true << false << false;
        QTest::newRow("stopped by the player") << true << false << true << false;
    }
    void failuresBeforeTheGameRanAreReported()
    {
        QFETCH(bool, launchTaskStarted);
        QFETCH(bool, gameStarted);
        QFETCH(bool, aborted);
        QFETCH(bool, reported);
        TrackerFixture f;
        TrackerTestController* controller = f.startGame(0);
        QVERIFY(controller);
        QSignalSpy failed(f.tracker.get(), &LifetimeTracker::launchFailed);
        controller->reach(launchTaskStarted, gameStarted);
        if (aborted)
            controller->abort();
        else
            controller->finish(false);
        QCOMPARE(failed.size(), reported ? 1 : 0);
        // The reason is the signal's second argument, hence index 1.
        if (reported)
            QCOMPARE(failed.first().at(1).toString(), QString("the game crashed"));
    }

    void windowsKeepTheProcessWhileGamesRun()
    {
        TrackerFixture f;
        QPointer<ClosingWindow> mainWindow = new ClosingWindow();
        mainWindow->show();
        f.tracker->trackWindow(mainWindow.data(), true);
        TrackerTestController* controller = f.startGame(0);
        QVERIFY(controller);
        // Opened after the launch, so the running controller's dialogs have to move from the main
        // window to this one.
        InstanceWindow* window = f.tracker->showInstanceWindow(f.game(0), QString());
        QCOMPARE(f.tracker->openWindows(), 2);
        QCOMPARE(controller->parentWidget(), window);

        // The instance window goes: its launch dialogs move over to the main window.
        QVERIFY(window->close());
        QCOMPARE(f.tracker->openWindows(), 1);
        QVERIFY(!f.tracker->windowOf("one"));
        QCOMPARE(controller->parentWidget(), mainWindow.data());

        // The main window goes too while the game runs: the process stays.
        QVERIFY(mainWindow->close());
        QCOMPARE(f.tracker->openWindows(), 0);
        QVERIFY(!f.tracker->mainWindow());
        QVERIFY(f.exits.isEmpty());

        // With no window left, the end of the last game is what ends the process.
        controller->finish(true);
        QCOMPARE(f.exits, QList<int>{0});
    }

    void lastWindowClosingWithNoGameEndsTheProcess()
    {
        TrackerFixture f;
        auto* mainWindow = new ClosingWindow();
        mainWindow->show();
        f.tracker->trackWindow(mainWindow, true);
        f.tracker->showInstanceWindow(f.game(0), QString());
        QCOMPARE(f.tracker->openWindows(), 2);
        // Showing an open window again changes no count.
        f.tracker->showInstanceWindow(f.game(0), QString());
        QCOMPARE(f.tracker->openWindows(), 2);

        // The count goes from 2 to 1, so nothing ends yet; closing the instance window takes it to
        // 0 and asks for exit code 0.
        QVERIFY(mainWindow->close());
        QVERIFY(f.exits.isEmpty());
        QVERIFY(f.tracker->windowOf("one")->close());
        QCOMPARE(f.exits, QList<int>{0});
    }

    void successfulGameClosesItsConsoleWhenAsked_data()
    {
        QTest::addColumn<bool>("autoClose");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<bool>("closed");
        QTest::newRow("auto-close, success") << true << true << true;
        QTest::newRow("auto-close, failure keeps the console") << true << false << false;
        QTest::newRow("no auto-close") << false << true << false;
    }
    void successfulGameClosesItsConsoleWhenAsked()
    {
        QFETCH(bool, autoClose);
        QFETCH(bool, succeeded);
        QFETCH(bool, closed);
        TrackerFixture f;
        f.instances.globalSettings()->set("AutoCloseConsole", autoClose);
        TrackerTestController* controller = f.startGame(0);
        QVERIFY(controller);
        QPointer<InstanceWindow> window = f.tracker->showInstanceWindow(f.game(0), QString());
        controller->finish(succeeded);
        // The close is queued; give it the chance to happen.
        QTest::qWait(50);
        // A closed window may be hidden or already deleted by now, and both count as closed. The
        // null test comes first so that a deleted window isn't asked for its visibility.
        QCOMPARE(window.isNull() || !window->isVisible(), closed);
        QCOMPARE(f.tracker->openWindows(), closed ? 0 : 1);
    }

    void killAbortsTheRunningLaunch()
    {
        TrackerFixture f;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Attempted to kill instance .*which isn't running"));
        QVERIFY(!f.tracker->kill(f.game(0)));

        TrackerTestController* controller = f.startGame(0);
        QVERIFY(controller);
        // The test controller starts no game, so the running state that kill() asks for is set by
        // hand.
        f.game(0)->setRunning(true);
        QVERIFY(f.tracker->kill(f.game(0)));
        QCOMPARE(controller->abortCalls, 1);
        // The aborted launch counts as a failed one.
        QCOMPARE(f.exits, QList<int>{1});
        f.game(0)->setRunning(false);
    }

    void runningCountNeverGoesBelowZero()
    {
        TrackerFixture f;
        QSignalSpy allowed(f.tracker.get(), &LifetimeTracker::updateAllowedChanged);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("less than 0 running instances"));
        // The count is already 0: the call logs a critical message, leaves it there and signals
        // nothing.
        f.tracker->subRunningInstance();
        QCOMPARE(f.tracker->runningInstances(), 0);
        QCOMPARE(allowed.size(), 0);
        f.tracker->addRunningInstance();
        f.tracker->addRunningInstance();
        // Signals come only when the count leaves or reaches 0. Going 0, 1, 2, 1 gives one signal,
        // and the final step to 0 gives the second, which allows updates again.
        f.tracker->subRunningInstance();
        QCOMPARE(allowed.size(), 1);
        f.tracker->subRunningInstance();
        QCOMPARE(allowed.size(), 2);
        QCOMPARE(allowed.last().first().toBool(), true);
    }

    // A window shown before any event loop runs (as "--show" does) and closed inside a later loop (a question
    // of another window, say) is counted out once and deleted once that loop has ended, not while it runs.
    void aWindowClosedInsideALoopGoesOnceTheLoopEnds_data()
    {
        QTest::addColumn<int>("closes");
        QTest::addColumn<bool>("byItsInstanceGoing");
        QTest::newRow("closed once") << 1 << false;
        QTest::newRow("closed twice") << 2 << false;
        QTest::newRow("its instance went") << 1 << true;
    }
    void aWindowClosedInsideALoopGoesOnceTheLoopEnds()
    {
        QFETCH(int, closes);
        QFETCH(bool, byItsInstanceGoing);
        TrackerFixture f;
        auto* mainWindow = new ClosingWindow();
        f.tracker->trackWindow(mainWindow, true);
        // Shown before loop.exec(), so the window is created outside the loop it is later closed
        // in.
        const QPointer<InstanceWindow> window = f.tracker->showInstanceWindow(f.game(0), QString());
        QVERIFY(window);
        QCOMPARE(f.tracker->openWindows(), 2);

        QEventLoop loop;
        bool aliveInsideTheLoop = false;
        // A zero timer fires only once the loop runs, which puts the closing inside it.
        QTimer::singleShot(0, &loop, [&] {
            // This row also goes through the close below, so the window must still exist after
            // invalidate().
            if (byItsInstanceGoing)
                f.game(0)->invalidate();
            for (int i = 0; i < closes; ++i)
                window->close();
            // The loop runs on for 100 ms after the closing, time enough for a deletion that comes
            // too early to show up as a null pointer.
            QTimer::singleShot(100, &loop, [&] {
                aliveInsideTheLoop = !window.isNull();
                loop.quit();
            });
        });
        loop.exec();
        QVERIFY(aliveInsideTheLoop);
        // From 2 to 1 in each row: counting the second close as well would give 0 and ask for an
        // exit although the main window is still tracked.
        QCOMPARE(f.tracker->openWindows(), 1);
        QVERIFY(f.exits.isEmpty());
        // Waiting here processes events outside the finished loop, which lets the postponed
        // deletion take place.
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 5000);
        QCOMPARE(f.tracker->openWindows(), 1);
    }
};

QUILL_TEST(LifetimeTrackerTest)
#include "LifetimeTrackerTest.moc"
