#include <QCoreApplication>
#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <memory>

#include "TestRegistry.h"
#include "platform/WorkPool.h"
#include "ui/util/PathFieldCheck.h"

namespace {
// What the looks saw, from the pool: the texts in order, how many ran at once at most, and whether one ran on
// the GUI thread. A look may be held at the gate until the test lets it go.
struct Looks
{
    QMutex mutex;
    QStringList texts;
    int running = 0;
    int mostAtOnce = 0;
    bool onGuiThread = false;
    std::atomic<bool> gated{false};
    QSemaphore started;
    QSemaphore gate;

    QString look(const QString& text)
    {
        {
            const QMutexLocker lock(&mutex);
            texts.append(text);
            mostAtOnce = std::max(mostAtOnce, ++running);
            onGuiThread = onGuiThread || QThread::currentThread() == qApp->thread();
        }
        started.release();
        if (gated)
            gate.acquire();
        const QMutexLocker lock(&mutex);
        --running;
        return text.toUpper();
    }
    QStringList seen()
    {
        const QMutexLocker lock(&mutex);
        return texts;
    }
};

struct Field
{
    std::shared_ptr<Looks> looks = std::make_shared<Looks>();
    QStringList answers;
    QObject owner;
    PathFieldCheck* check = new PathFieldCheck(
        &owner,
        [looks = looks](const QString& text) { return looks->look(text); },
        [this](const QString& text, const QString& result) { answers.append(text + "=" + result); });

    ~Field()
    {
        looks->gated = false;
        looks->gate.release(100);
        Platform::workPool()->waitForDone(10000);
    }
};
}  // namespace

class PathFieldCheckTest : public QObject
{
    Q_OBJECT
private slots:
    // Each key restarts the pause: a path typed fast is looked at once, as it stands at the end.
    void typingIsLookedAtOnceWhenItPauses()
    {
        Field field;
        for (const char* text : {"/o", "/op", "/opt", "/opt/j"})
            field.check->ask(text);
        QVERIFY(field.check->isChecking());
        QVERIFY(field.answers.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(field.answers, QStringList{"/opt/j=/OPT/J"}, 5000);
        QVERIFY(!field.check->isChecking());
        QCOMPARE(field.looks->seen(), QStringList{"/opt/j"});
        QVERIFY(!field.looks->onGuiThread);
    }

    // A look still running when the text changes is not answered; the newest text is looked at after it,
    // never beside it.
    void aLookOvertakenByTypingIsDropped_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::newRow("typed after it") << true;
        QTest::newRow("chosen after it") << false;
    }
    void aLookOvertakenByTypingIsDropped()
    {
        QFETCH(bool, paused);
        Field field;
        field.looks->gated = true;
        field.check->askNow("/first");
        QVERIFY(field.looks->started.tryAcquire(1, 5000));
        for (const char* text : {"/s", "/second"}) {
            if (paused)
                field.check->ask(text);
            else
                field.check->askNow(text);
        }
        QTest::qWait(PathFieldCheck::pauseMs * 2);
        QCOMPARE(field.looks->seen(), QStringList{"/first"});
        field.looks->gated = false;
        field.looks->gate.release();
        QTRY_COMPARE_WITH_TIMEOUT(field.answers, QStringList{"/second=/SECOND"}, 5000);
        QCOMPARE(field.looks->seen(), (QStringList{"/first", "/second"}));
        QCOMPARE(field.looks->mostAtOnce, 1);
    }

    void aCancelledLookIsNotAnswered()
    {
        Field field;
        field.check->askNow("/gone");
        field.check->cancel();
        QVERIFY(!field.check->isChecking());
        QVERIFY(field.looks->started.tryAcquire(1, 5000));
        Platform::workPool()->waitForDone(5000);
        QTest::qWait(PathFieldCheck::pauseMs);
        QVERIFY(field.answers.isEmpty());
    }

    // A look that lands after its field went is dropped with the field.
    void anAnswerAfterTheFieldWentIsDropped()
    {
        auto looks = std::make_shared<Looks>();
        looks->gated = true;
        int answers = 0;
        auto owner = std::make_unique<QObject>();
        auto* check = new PathFieldCheck(
            owner.get(), [looks](const QString& text) { return looks->look(text); },
            [&answers](const QString&, const QString&) { ++answers; });
        check->askNow("/slow/mount");
        QVERIFY(looks->started.tryAcquire(1, 5000));
        owner.reset();
        looks->gated = false;
        looks->gate.release();
        Platform::workPool()->waitForDone(5000);
        QCoreApplication::processEvents();
        QCOMPARE(answers, 0);
    }
};

QUILL_TEST(PathFieldCheckTest)
#include "PathFieldCheckTest.moc"
