/*
 * Checks when UntrustedModsDialog can be accepted: the confirm box unlocks after a wait, and the
 * OK button then follows the box both ways. Cancel is shown to need neither.
 */
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "TestRegistry.h"
#include "ui/dialogs/UntrustedModsDialog.h"

// The warning about a pack's files from outside the platforms: accepting takes a wait and a ticked box.
class UntrustedModsDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void acceptingNeedsTheWaitAndTheTick()
    {
        // The repeated path is listed twice, and an entry that is no file path is shown as it
        // stands.
        UntrustedModsDialog dialog({"mods/a.jar", "mods/a.jar", "PreLaunchCommand = sh x"});
        auto* box = dialog.findChild<QCheckBox*>("confirmCheckbox");
        QPushButton* ok = dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
        auto* list = dialog.findChild<QListWidget*>("modList");
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->item(2)->text(), QString("PreLaunchCommand = sh x"));
        QVERIFY(!ok->isEnabled());
        QVERIFY(!box->isEnabled());
        // The box is still locked after 2.5 seconds and must unlock within the next 2, which puts
        // the end of the wait between about 2.5 and 4.5 seconds.
        QTest::qWait(2500);
        QVERIFY(!box->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(box->isEnabled(), 2000);
        QVERIFY(!ok->isEnabled());
        box->click();
        QVERIFY(ok->isEnabled());
        box->click();
        QVERIFY(!ok->isEnabled());
    }

    void cancelWorksAtOnce()
    {
        UntrustedModsDialog dialog({"mods/a.jar"});
        dialog.show();
        dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
};

QUILL_TEST(UntrustedModsDialogTest)
#include "UntrustedModsDialogTest.moc"
