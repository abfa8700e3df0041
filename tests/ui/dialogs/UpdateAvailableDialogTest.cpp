/*
 * Runs UpdateAvailableDialog once per button and checks that exec() returns the matching
 * UpdaterPrompts value, after comparing the header, version text and rendered release notes.
 */
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include "TestRegistry.h"
#include "ui/dialogs/UpdateAvailableDialog.h"
#include "updater/UpdaterPrompts.h"

class UpdateAvailableDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void buttonsEndWithTheirResult_data()
    {
        // The button is carried as an object name and the result as an int, the type exec()
        // returns.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("install") << "installButton" << int(UpdaterPrompts::Install);
        QTest::newRow("later") << "delayButton" << int(UpdaterPrompts::RemindLater);
        QTest::newRow("skip") << "skipButton" << int(UpdaterPrompts::Skip);
    }
    void buttonsEndWithTheirResult()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        UpdateAvailableDialog dialog("1.0.0", "Quillmere Launcher 1.2.3", "## Changes\n- faster\n- *safer*");
        QCOMPARE(dialog.findChild<QLabel*>("headerLabel")->text(),
                 QString("A new version of Quillmere Launcher is available!"));
        QCOMPARE(dialog.findChild<QLabel*>("versionAvailableLabel")->text(),
                 QString("Version Quillmere Launcher 1.2.3 is now available - you have 1.0.0 . Would you like to "
                         "download it now?"));
        const QString notes = dialog.findChild<QTextBrowser*>("releaseNotes")->toHtml();
        QVERIFY(notes.contains("faster"));
        // The asterisks are gone only if the notes were rendered as Markdown instead of being
        // shown as plain text.
        QVERIFY(!notes.contains("*safer*"));
        QVERIFY(dialog.findChild<QPushButton*>("installButton")->isDefault());

        // exec() blocks in its own event loop, so the click is queued beforehand and runs once
        // that loop starts. The captured references stay valid because exec() returns before the
        // function ends.
        QTimer::singleShot(0, &dialog, [&] { dialog.findChild<QPushButton*>(button)->click(); });
        QCOMPARE(dialog.exec(), result);
    }
};

QUILL_TEST(UpdateAvailableDialogTest)
#include "UpdateAvailableDialogTest.moc"
