#include <QApplication>
#include <QTest>
#include <QTimer>

#include "TestRegistry.h"
#include "accounts/AccountList.h"
#include "app/gui/LaunchQuestionBoxes.h"
#include "tasks/Task.h"
#include "ui/framework/ProgressDialog.h"

namespace {
// A launch step's work that ends by itself after a while, or at once when started.
class TimedStep final : public Task
{
    Q_OBJECT
public:
    explicit TimedStep(int ms) : m_ms(ms) {}

protected:
    void executeTask() override
    {
        if (m_ms == 0)
            emitSucceeded();
        else
            QTimer::singleShot(m_ms, this, [this] { emitSucceeded(); });
    }

private:
    int m_ms;
};

// Counts the widgets polished while it is installed: any widget means the look was set up for it.
class PolishCounter final : public QObject
{
public:
    PolishCounter() { qApp->installEventFilter(this); }
    ~PolishCounter() override { qApp->removeEventFilter(this); }
    Q_DISABLE_COPY_MOVE(PolishCounter)

    int polished = 0;
    int progressDialogsShown = 0;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish && watched->isWidgetType())
            ++polished;
        if (event->type() == QEvent::Show && qobject_cast<ProgressDialog*>(watched))
            ++progressDialogsShown;
        return false;
    }
};
}  // namespace

class LaunchQuestionBoxesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A step with everything in place must not open a window, nor polish one, before the game starts; a
    // step that takes its time shows its progress, and the call returns only when the step has ended.
    void stepProgressOpensOnlyForSlowSteps_data()
    {
        QTest::addColumn<int>("stepMs");
        QTest::addColumn<bool>("dialogShown");
        QTest::newRow("ends while starting") << 0 << false;
        QTest::newRow("ends within a moment") << 30 << false;
        QTest::newRow("takes its time") << 1500 << true;
    }
    void stepProgressOpensOnlyForSlowSteps()
    {
        QFETCH(int, stepMs);
        QFETCH(bool, dialogShown);
        AccountList accounts;
        LaunchQuestionBoxes boxes(&accounts);
        TimedStep step(stepMs);
        PolishCounter counter;
        bool started = false;
        boxes.showProgressOf(nullptr, &step, [&] {
            started = true;
            step.start();
        });
        QVERIFY(started);
        QVERIFY(step.wasSuccessful());
        QCOMPARE(counter.progressDialogsShown, dialogShown ? 1 : 0);
        if (!dialogShown)
            QCOMPARE(counter.polished, 0);
    }
};

QUILL_TEST(LaunchQuestionBoxesTest)
#include "LaunchQuestionBoxesTest.moc"
