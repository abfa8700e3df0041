#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "TestRegistry.h"
#include "tasks/Retirement.h"

namespace {
constexpr int kWaitMs = 5000;

// Runs `inside` from within a nested event loop, then lets the loop take events for a while before it quits,
// as a question box does while the player looks at it.
void runInNestedLoop(const std::function<void()>& inside, const std::function<void()>& beforeQuit = {})
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        inside();
        QTimer::singleShot(50, &loop, [&] {
            if (beforeQuit)
                beforeQuit();
            loop.quit();
        });
    });
    loop.exec();
}
}  // namespace

class RetirementTest : public QObject
{
    Q_OBJECT

private slots:
    // Wherever the owner lets go of an object, it is freed only once no nested loop runs.
    void freedOnlyBackAtTheMainLoop_data()
    {
        QTest::addColumn<int>("depth");
        QTest::newRow("retired at the main loop's level") << 0;
        QTest::newRow("retired inside a question") << 1;
        QTest::newRow("retired inside a menu over a question") << 2;
    }
    void freedOnlyBackAtTheMainLoop()
    {
        QFETCH(int, depth);
        QPointer<QObject> object = new QObject;
        bool aliveInsideAfterRetire = false;
        std::function<void(int)> nest = [&](int level) {
            if (level == depth) {
                Retirement::retire(object);
                return;
            }
            runInNestedLoop([&] { nest(level + 1); }, [&] { aliveInsideAfterRetire = !object.isNull(); });
        };
        nest(0);
        if (depth > 0)
            QVERIFY2(aliveInsideAfterRetire, "freed while a nested loop still ran over its holder");
        // Not under the frames of the code that retired it either.
        QVERIFY(!object.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(object.isNull(), kWaitMs);
        QCOMPARE(Retirement::pending(), 0);
    }

    // A retired object that something still holds waits for the hold to end, then goes at the main level.
    void aHeldObjectWaitsForItsHolder()
    {
        QPointer<QObject> object = new QObject;
        bool held = true;
        Retirement::retire(object, [&held] { return held; });
        QTest::qWait(50);
        QVERIFY(!object.isNull());
        runInNestedLoop([&] { held = false; });
        // Let go inside a loop: still not freed there, and freed once back.
        QVERIFY(!object.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(object.isNull(), kWaitMs);
    }

    // Retiring twice, or retiring what was freed already, frees once and leaves nothing pending.
    void retiringTwiceOrAfterDeletionIsHarmless()
    {
        QPointer<QObject> twice = new QObject;
        Retirement::retire(twice);
        Retirement::retire(twice);
        auto* deleted = new QObject;
        Retirement::retire(deleted);
        delete deleted;
        QTRY_VERIFY_WITH_TIMEOUT(twice.isNull(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(Retirement::pending(), 0, kWaitMs);
    }

    // The main loop's level is the one recorded as it starts, not the level an object was made in.
    void theMainLevelIsRecordedWhenTheMainLoopStarts()
    {
        QCOMPARE(Retirement::mainLoopLevel(), 0);
        QVERIFY(Retirement::atMainLoop());
        bool insideIsMain = true;
        runInNestedLoop([&] { insideIsMain = Retirement::atMainLoop(); });
        QVERIFY(!insideIsMain);
    }

    // Under a running main loop, what a question retired is freed by that loop while it goes on, not when
    // it returns, and not by a question opened after it. It gives the main loop's level back at its end.
    void aRunningMainLoopFreesWhatAQuestionRetired()
    {
        QEventLoop main;
        QPointer<QObject> object = new QObject;
        bool aliveInsideTheQuestion = false;
        bool aliveInsideALaterQuestion = false;
        bool freedWhileMainRan = false;
        QTimer::singleShot(0, &main, [&] {
            runInNestedLoop([&] { Retirement::retire(object); }, [&] { aliveInsideTheQuestion = !object.isNull(); });
            // Back at the main loop's level, a second question opens before anything else runs.
            runInNestedLoop([] {}, [&] { aliveInsideALaterQuestion = !object.isNull(); });
            QTimer::singleShot(0, &main, [&] {
                QDeadlineTimer deadline(kWaitMs);
                auto* poll = new QTimer(&main);
                connect(poll, &QTimer::timeout, &main, [&, poll, deadline] {
                    if (object.isNull() || deadline.hasExpired()) {
                        freedWhileMainRan = object.isNull();
                        poll->stop();
                        main.quit();
                    }
                });
                poll->start(5);
            });
        });
        Retirement::mainLoopStarts();
        main.exec();
        // The tests that follow in this program run no main loop.
        Retirement::mainLoopEnded();
        QVERIFY(aliveInsideTheQuestion);
        QVERIFY(aliveInsideALaterQuestion);
        QVERIFY2(freedWhileMainRan, "the main loop never freed the retired object");
    }
};

QUILL_TEST(RetirementTest)
#include "RetirementTest.moc"
