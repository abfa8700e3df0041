/*
 * Opens each question of InstanceQuestionBoxes and checks which answer every button gives, and the
 * wording shown. The questions block until their box closes, so each test first calls
 * answerNextBox(), whose timer then fires inside the box's own event loop, notes title and text
 * and presses the button. The data tables pair button labels with the expected return value.
 */
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "TestRegistry.h"
#include "ui/instance/InstanceQuestionBoxes.h"

namespace {
// Answers the next modal message box by clicking the button with `text`, or closing it when `text` is empty.
void answerNextBox(const QString& text, QString* seenTitle, QString* seenText)
{
    // The lambda copies the two pointers, so the strings they point to must live until a box has
    // been answered; the tests keep them as locals across the blocking call.
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            // No message box is up yet, so it tries again on the next turn of the event loop, for
            // as long as it takes.
            answerNextBox(text, seenTitle, seenText);
            return;
        }
        *seenTitle = box->windowTitle();
        *seenText = box->text();
        if (text.isEmpty()) {
            box->reject();
            return;
        }
        for (QAbstractButton* button : box->buttons()) {
            // Labels may hold an & for the keyboard shortcut, so "&Yes" has to match "Yes".
            if (button->text().remove('&') == text) {
                button->click();
                return;
            }
        }
        // With no matching button the box is still closed, since the blocked question would
        // otherwise never return.
        box->reject();
    });
}
}  // namespace

class InstanceQuestionBoxesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void updateQuestion_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<UpdateChoice>("choice");
        QTest::newRow("update") << "Update existing instance" << UpdateChoice::UpdateExisting;
        QTest::newRow("create new") << "Create new instance" << UpdateChoice::CreateNew;
        QTest::newRow("cancel") << "Cancel" << UpdateChoice::Cancel;
        // An empty label closes the box without a button, which must count as Cancel.
        QTest::newRow("closed") << "" << UpdateChoice::Cancel;
    }
    void updateQuestion()
    {
        QFETCH(QString, button);
        QFETCH(UpdateChoice, choice);
        InstanceQuestionBoxes boxes;
        QString title;
        QString text;
        answerNextBox(button, &title, &text);
        // The version text is put into the sentence as it is, which is why it brings its own
        // leading space.
        QCOMPARE(boxes.askIfShouldUpdate(" (version 1.2)"), choice);
        QCOMPARE(title, QString("Similar modpack was found!"));
        QVERIFY(text.startsWith("One or more of your instances are from this same modpack (version 1.2). Do you"));
    }

    void savesQuestion_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<DeleteSavesChoice>("choice");
        QTest::newRow("yes") << "Yes" << DeleteSavesChoice::Delete;
        QTest::newRow("no") << "No" << DeleteSavesChoice::Keep;
        // Closing the box must keep the saves; deleting them takes an explicit Yes.
        QTest::newRow("closed") << "" << DeleteSavesChoice::Keep;
    }
    void savesQuestion()
    {
        QFETCH(QString, button);
        QFETCH(DeleteSavesChoice, choice);
        InstanceQuestionBoxes boxes;
        QString title;
        QString text;
        answerNextBox(button, &title, &text);
        QCOMPARE(boxes.askIfShouldDeleteSaves(), choice);
        QCOMPARE(title, QString("Delete Existing Save Files"));
    }

    void renameQuestion_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("rename");
        QTest::newRow("yes") << "Yes" << true;
        QTest::newRow("no") << "No" << false;
    }
    void renameQuestion()
    {
        QFETCH(QString, button);
        QFETCH(bool, rename);
        InstanceQuestionBoxes boxes;
        QString title;
        QString text;
        answerNextBox(button, &title, &text);
        QCOMPARE(boxes.askForChangingInstanceName("Pack 1.0", "Pack 2.0"), rename);
        QCOMPARE(title, QString("Change instance name"));
        // Only the end is compared: the old name comes first, then the new one.
        QVERIFY(text.endsWith("Old name: Pack 1.0\nNew name: Pack 2.0"));
    }

    void missingIndexQuestion_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("goOn");
        QTest::newRow("ok") << "OK" << true;
        QTest::newRow("cancel") << "Cancel" << false;
        // Closing the box stops the update just as Cancel does.
        QTest::newRow("closed") << "" << false;
    }
    void missingIndexQuestion()
    {
        QFETCH(QString, button);
        QFETCH(bool, goOn);
        InstanceQuestionBoxes boxes;
        QString title;
        QString text;
        answerNextBox(button, &title, &text);
        QCOMPARE(boxes.askToUpdateWithoutIndex(), goOn);
        QCOMPARE(title, QString("No index file."));
        QCOMPARE(text, QString("We couldn't find a suitable index file for the older version. This may cause some of "
                               "the files to be duplicated. Do you want to continue?"));
    }
};

QUILL_TEST(InstanceQuestionBoxesTest)
#include "InstanceQuestionBoxesTest.moc"
