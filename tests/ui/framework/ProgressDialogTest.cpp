/*
 * Drives progress dialogs, a progress widget and network failure dialogs with tasks that the test
 * ends by hand, and checks their results, texts and visibility. Running a dialog with execWithTask
 * blocks in a modal loop, so a test first schedules its action with whileShown; the timer fires
 * inside that loop, ends the task and thereby lets the call return. The prompt tests work the
 * other way round: ask returns first and the test polls until a dialog is up. They look for
 * dialogs among the application's top-level windows, which all tests share, so a dialog left open
 * by one test would be counted by the next.
 */
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <limits>

#include "TestRegistry.h"
#include "ui/dialogs/NetworkJobFailedDialog.h"
#include "ui/dialogs/NetworkJobFailedPrompt.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/framework/SubTaskProgressBar.h"
#include "ui/widgets/ProgressWidget.h"

namespace {
// A task the test ends by hand.
class HandTask : public Task
{
    Q_OBJECT
public:
    void succeed() { emitSucceeded(); }
    void fail(const QString& reason) { emitFailed(reason); }

protected:
    // Does nothing on purpose: a started task stays running until the test calls succeed, fail or
    // abort.
    void executeTask() override {}
};

// Runs `action` once the dialog's modal loop is running, and ends the task anyway after a while so a
// broken dialog cannot hang the test.
void whileShown(HandTask* task, std::function<void()> action)
{
    // The task is the context object of both timers. Tasks here are locals of the test, so a timer
    // still pending when the test ends is dropped with its task and never runs on captured locals
    // that are gone.
    QTimer::singleShot(50, task, std::move(action));
    QTimer::singleShot(5000, task, [task] {
        // The action has normally ended the task long before this, and a second ending must not be
        // reported, hence the check.
        if (task->isRunning())
            task->fail("test timed out");
    });
}

// Collects from the whole application because the prompt does not hand out its dialogs. Hidden
// ones are skipped, so a dialog that was answered but not yet deleted does not count.
QList<NetworkJobFailedDialog*> visibleRetryDialogs()
{
    QList<NetworkJobFailedDialog*> dialogs;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<NetworkJobFailedDialog*>(widget); dialog && dialog->isVisible())
            dialogs.append(dialog);
    return dialogs;
}

NetworkJobFailedDialog* visibleRetryDialog()
{
    const QList<NetworkJobFailedDialog*> dialogs = visibleRetryDialogs();
    // With several dialogs open the order is that of the top-level widget list, so use this only
    // where a single one is expected.
    return dialogs.isEmpty() ? nullptr : dialogs.first();
}
}  // namespace

// Qt Test runs each private slot as a test and calls a slot with the same name plus _data first to
// fill its rows. A renamed test therefore needs its _data slot renamed too.
class ProgressDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void finishedTasksAnswerWithoutShowing_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("result");
        // Having no task counts as success, so callers get 1, the same answer as for a task that
        // succeeded.
        QTest::newRow("null task") << "null" << 1;
        QTest::newRow("succeeded") << "ok" << 1;
        QTest::newRow("failed") << "fail" << 0;
        QTest::newRow("aborted") << "abort" << 0;
    }
    void finishedTasksAnswerWithoutShowing()
    {
        QFETCH(QString, outcome);
        QFETCH(int, result);
        HandTask task;
        // Needed for the abort row; the other rows are not affected by it.
        task.setAbortable(true);
        if (outcome != "null") {
            task.start();
            if (outcome == "ok")
                task.succeed();
            else if (outcome == "fail")
                task.fail("no");
            else
                task.abort();
        }
        // Created after the task has already been started above, so it counts only a start made by
        // the dialog.
        QSignalSpy started(&task, &Task::started);
        ProgressDialog dialog;
        QCOMPARE(dialog.execWithTask(outcome == "null" ? nullptr : &task), result);
        QVERIFY(!dialog.isVisible());
        // Gives the event loop a moment, so that a start queued by the dialog would also be seen
        // by the spy.
        QTest::qWait(10);
        QCOMPARE(started.count(), 0);
    }

    void resultFollowsTheTask_data()
    {
        QTest::addColumn<bool>("success");
        QTest::newRow("succeeds") << true;
        QTest::newRow("fails") << false;
    }
    void resultFollowsTheTask()
    {
        QFETCH(bool, success);
        HandTask task;
        ProgressDialog dialog;
        // Starts as false so that the test also fails if the action never runs.
        bool shownWhileRunning = false;
        whileShown(&task, [&] {
            shownWhileRunning = dialog.isVisible() && task.isRunning();
            success ? task.succeed() : task.fail("broken");
        });
        QCOMPARE(dialog.execWithTask(&task), success ? 1 : 0);
        QVERIFY(shownWhileRunning);
        QVERIFY(!dialog.isVisible());
    }

    void skipButtonAbortsTheTask()
    {
        HandTask task;
        task.setAbortable(true);
        ProgressDialog dialog;
        dialog.setSkipButton(true, "Abort");
        whileShown(&task, [&] {
            // The button is found by object name, so renaming it in the dialog breaks this lookup
            // with a null pointer.
            auto* skip = dialog.findChild<QPushButton*>("skipButton");
            // A failed check inside the lambda leaves only the lambda. The task then keeps running
            // until the 5 second timer fails it, which is what ends the dialog's loop.
            QCOMPARE(skip->text(), "Abort");
            QTest::mouseClick(skip, Qt::LeftButton);
        });
        QCOMPARE(dialog.execWithTask(&task), 0);
        // The result is 0 for the timeout as well; the reason tells the two apart, since that one
        // would read "test timed out".
        QCOMPARE(task.failReason(), "Aborted");
    }

    void escapeAndCloseDoNotLeaveARunningTask_data()
    {
        QTest::addColumn<bool>("skipButton");
        QTest::addColumn<bool>("abortable");
        QTest::newRow("no skip button") << false << false;
        QTest::newRow("skip button disabled") << true << false;
    }
    void escapeAndCloseDoNotLeaveARunningTask()
    {
        QFETCH(bool, skipButton);
        QFETCH(bool, abortable);
        HandTask task;
        ProgressDialog dialog;
        dialog.setSkipButton(skipButton, "Abort");
        bool stillShown = false;
        whileShown(&task, [&] {
            // Set while the task is already running, so the dialog has to respect the value at the
            // time of the key press and not just the one at the start.
            task.setAbortable(abortable);
            QTest::keyClick(&dialog, Qt::Key_Escape);
            dialog.close();
            // Both ways of closing have been tried by now. Recorded before succeed(), because
            // ending the task closes the dialog.
            stillShown = dialog.isVisible() && task.isRunning();
            task.succeed();
        });
        QCOMPARE(dialog.execWithTask(&task), 1);
        QVERIFY(stillShown);
    }

    void windowCloseButtonCancelsLikeTheDialogButton()
    {
        HandTask task;
        task.setAbortable(true);
        QSignalSpy aborted(&task, &Task::aborted);
        ProgressDialog dialog;
        dialog.setSkipButton(true, "Cancel");
        // Does not end the task itself: only an abort caused by close() lets the loop finish
        // before the timeout.
        whileShown(&task, [&] { dialog.close(); });
        QCOMPARE(dialog.execWithTask(&task), 0);
        // Exactly one abort: closing must neither skip the task nor cancel it twice. The result
        // alone would not show this, as a timeout gives 0 too.
        QCOMPARE(aborted.count(), 1);
    }

    void stepBars()
    {
        ProgressDialog dialog;
        // Kept as the baseline, since the height depends on font and style while the width is
        // fixed.
        const int heightWithoutSteps = dialog.minimumHeight();
        QCOMPARE(dialog.minimumWidth(), 480);
        QVERIFY(heightWithoutSteps >= 60);

        TaskStepProgress step;
        step.current = 50;
        step.total = 200;
        step.status = "Downloading";
        step.details = "1 / 4 MiB";
        step.state = TaskStepState::Running;
        dialog.changeStepProgress(step);
        QVERIFY(dialog.minimumHeight() > heightWithoutSteps);
        SubTaskProgressBar* bar = dialog.stepBar(step.uid);
        QVERIFY(bar);
        QCOMPARE(bar->maximum(), std::numeric_limits<int>::max());
        // Progress is scaled to the full int range: 50 / 200 of 2147483647 is 536870911.75, cut
        // down to 536870911.
        QCOMPARE(bar->value(), 536870911);
        QCOMPARE(bar->status(), "Downloading");
        QCOMPARE(bar->details(), "1 / 4 MiB");
        // The dialog is never shown here, so isVisible() would be false for every child;
        // isHidden() tells whether the bar itself was hidden.
        QVERIFY(!bar->isHidden());

        // A total of 0 means there is no ratio to scale, and the bar gets maximum 0 instead of the
        // int range.
        step.total = 0;
        dialog.changeStepProgress(step);
        QCOMPARE(bar->maximum(), 0);

        step.state = TaskStepState::Succeeded;
        dialog.changeStepProgress(step);
        QVERIFY(bar->isHidden());
        // A step that runs again after it finished gets its old bar back. Bars are keyed by uid,
        // and the bar has to survive being hidden for the pointer above to stay usable.
        step.state = TaskStepState::Running;
        dialog.changeStepProgress(step);
        QVERIFY(!bar->isHidden());
        QCOMPARE(dialog.stepBar(step.uid), bar);
    }

    // The dialog grows with its step bars: a second one is not left behind a scroll bar.
    void everyStepBarIsShown()
    {
        ProgressDialog dialog;
        dialog.show();
        for (int i = 0; i < 3; ++i) {
            // A new object in each pass, because reusing one step would update one bar instead of
            // adding three.
            TaskStepProgress step;
            step.total = 200;
            step.status = "Downloading";
            step.state = TaskStepState::Running;
            dialog.changeStepProgress(step);
        }
        // Layout changes are handled through posted events, so the sizes below are read only after
        // these have run.
        QApplication::processEvents();
        auto* steps = dialog.findChild<QScrollArea*>("taskProgressScrollArea");
        QVERIFY(steps->viewport()->height() >= steps->widget()->sizeHint().height());
        QVERIFY(!steps->verticalScrollBar()->isVisible());
    }

    void progressBeyondTwoGiBIsScaled()
    {
        ProgressDialog dialog;
        // The LL suffix makes the product 64 bit. 3 GiB is 3221225472, already above the int limit
        // of 2147483647 that QProgressBar works with.
        const qint64 gib = 1024LL * 1024 * 1024;
        dialog.changeProgress(3 * gib, 6 * gib);
        auto* bar = dialog.findChild<QProgressBar*>("globalProgressBar");
        // Also keeps the division below from dividing by zero.
        QVERIFY(bar->maximum() > 0);
        // Compares the ratio, 3 / 6 = 0.5, so the test does not depend on the range the dialog
        // scales to.
        QVERIFY(qAbs(double(bar->value()) / bar->maximum() - 0.5) < 0.001);
    }

    void progressWidgetFollowsItsTask()
    {
        ProgressWidget widget(nullptr, true);
        widget.setAutoHide(true);
        widget.hide();
        HandTask first;
        HandTask second;
        widget.watch(&first);
        // Watching null keeps the current task: the checks below still expect updates from the
        // first one.
        widget.watch(nullptr);
        first.start();
        QVERIFY(!widget.isHidden());
        first.setStatus("Searching");
        QCOMPARE(widget.label()->text(), "Searching");
        first.setProgress(3, 4);
        QCOMPARE(widget.bar()->value(), 3);
        QCOMPARE(widget.bar()->maximum(), 4);
        first.fail("Search failed");
        // Auto-hide hides the widget but leaves the failure text in the label.
        QCOMPARE(widget.label()->text(), "Search failed");
        QVERIFY(widget.isHidden());

        widget.watch(&second);
        // The first task is no longer watched, so its status must not replace the text that is
        // still in the label.
        first.setStatus("stale");
        QCOMPARE(widget.label()->text(), "Search failed");
    }

    void progressWidgetExecWaitsForTheTask()
    {
        // With false as the second argument the widget has no label, and label() returns null.
        ProgressWidget widget(nullptr, false);
        auto task = makeShared<HandTask>();
        // The lambda holds a raw pointer, so the timer does not keep the task alive; the task is
        // also the context, so the timer goes away with it.
        QTimer::singleShot(20, task.get(), [t = task.get()] { t->succeed(); });
        QVERIFY(widget.exec(task));
        QVERIFY(!widget.label());
    }

    void retryDialogTexts_data()
    {
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("failed");
        QTest::addColumn<QString>("text");
        QTest::newRow("few failed") << 10 << 3 << "Out of 10 requests, 3 have failed after 3 attempts";
        // Once half or more of the requests fail, the text names the successes instead: 10 - 6 =
        // 4. The prompt test below covers exactly half, 1 of 2.
        QTest::newRow("most failed") << 10 << 6 << "Out of 10 requests, only 4 succeeded after 3 attempts";
        QTest::newRow("all failed") << 5 << 5 << "All 5 requests have failed after 3 attempts";
    }
    void retryDialogTexts()
    {
        QFETCH(int, requests);
        QFETCH(int, failed);
        QFETCH(QString, text);
        NetworkJobFailedDialog dialog("Game files", 3, requests, failed);
        QCOMPARE(dialog.requestCountText(), text);
        QCOMPARE(dialog.findChild<QLabel*>("failLabel")->text(), "A network operation has failed: Game files");
        QCOMPARE(dialog.windowTitle(), "Network error");
    }

    void copyUrlJoinsTheSelectedRows()
    {
        NetworkJobFailedDialog dialog("job", 3, 5, 3);
        dialog.addFailedRequest(QUrl("https://a.example/1"), "e1");
        dialog.addFailedRequest(QUrl("https://a.example/2"), "e2");
        dialog.addFailedRequest(QUrl("https://a.example/3"), "e3");
        auto* table = dialog.findChild<QTreeWidget*>("detailsTable");
        // The first row added becomes the current one without any click.
        QCOMPARE(table->currentItem()->text(0), "https://a.example/1");
        table->selectAll();
        QPushButton* copy = nullptr;
        // This button is searched by its text among all buttons of the box, so a changed caption
        // leaves copy null.
        for (QAbstractButton* button : dialog.findChild<QDialogButtonBox*>()->buttons())
            if (button->text() == "Copy URL")
                copy = qobject_cast<QPushButton*>(button);
        QVERIFY(copy);
        // Emptied first so that text left from an earlier copy cannot make the check pass.
        QGuiApplication::clipboard()->clear();
        copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), "https://a.example/1\nhttps://a.example/2\nhttps://a.example/3");
    }

    void promptAnswersWithTheDialog_data()
    {
        QTest::addColumn<bool>("retry");
        QTest::newRow("retry") << true;
        QTest::newRow("abort") << false;
    }
    void promptAnswersWithTheDialog()
    {
        QFETCH(bool, retry);
        NetworkJobFailedPrompt prompt;
        QObject context;
        QList<bool> answers;
        prompt.ask({"job", 3, 2, {{QUrl("https://a.example/x"), "boom"}}}, &context,
                   [&answers](bool answer) { answers.append(answer); });
        // ask() does not wait for an answer, so the dialog is polled for up to 2 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(visibleRetryDialog(), 2000);
        NetworkJobFailedDialog* dialog = visibleRetryDialog();
        QVERIFY(dialog->isModal() || dialog->windowModality() != Qt::NonModal);
        QCOMPARE(dialog->requestCountText(), "Out of 2 requests, only 1 succeeded after 3 attempts");
        auto* box = dialog->findChild<QDialogButtonBox*>();
        box->button(retry ? QDialogButtonBox::Retry : QDialogButtonBox::Abort)->click();
        // The answer has to arrive during the click, and only once.
        QCOMPARE(answers, QList<bool>({retry}));
    }

    void promptJoinsTheFailuresOfOneHost()
    {
        NetworkJobFailedPrompt prompt;
        QObject context;
        QList<bool> answers;
        const auto keep = [&answers](bool answer) { answers.append(answer); };
        prompt.ask({"Flame::GetCategories", 3, 1, {{QUrl("https://api.one.example/categories"), "refused"}}}, &context,
                   keep);
        prompt.ask({"External resource API::Search", 3, 1, {{QUrl("https://api.one.example/search"), "refused"}}},
                   &context, keep);
        prompt.ask({"Other", 3, 1, {{QUrl("https://two.example/x"), "refused"}}}, &context, keep);
        // Three failures but two hosts, so two dialogs: the first two requests share
        // api.one.example.
        QTRY_COMPARE_WITH_TIMEOUT(visibleRetryDialogs().size(), 2, 2000);
        NetworkJobFailedDialog* one = nullptr;
        for (NetworkJobFailedDialog* dialog : visibleRetryDialogs())
            if (dialog->findChild<QTreeWidget*>("detailsTable")->topLevelItemCount() == 2)
                one = dialog;
        QVERIFY(one);
        const QString failText = one->findChild<QLabel*>("failLabel")->text();
        // A joined dialog names the host, as no single job name fits; a dialog with one failure
        // shows the job name.
        QCOMPARE(failText, "A network operation has failed: downloading from api.one.example");
        // Counts are added up: 1 + 1 requests, of which 1 + 1 failed.
        QCOMPARE(one->requestCountText(), "All 2 requests have failed after 3 attempts");
        one->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Retry)->click();
        // One click answers both callers that were joined; the one for two.example stays open and
        // unanswered.
        QCOMPARE(answers, QList<bool>({true, true}));
        QTRY_COMPARE_WITH_TIMEOUT(visibleRetryDialogs().size(), 1, 2000);

        // Once answered, the host's next failure asks again.
        prompt.ask({"Again", 3, 1, {{QUrl("https://api.one.example/again"), "refused"}}}, &context, keep);
        QTRY_COMPARE_WITH_TIMEOUT(visibleRetryDialogs().size(), 2, 2000);
        // The loop runs over a list built beforehand, so closing dialogs does not disturb it.
        // Rejecting counts as not retrying and gives one false for each.
        for (NetworkJobFailedDialog* dialog : visibleRetryDialogs())
            dialog->reject();
        QCOMPARE(answers, QList<bool>({true, true, false, false}));
    }
};

QUILL_TEST(ProgressDialogTest)
#include "ProgressDialogTest.moc"
