/*
 * Checks how the dialog proposes a uid from the typed name and when it enables its OK button. A
 * table of rows feeds one test, which types a name and a uid and then compares placeholder,
 * resulting uid and button state. A second test pins down when a changed blacklist takes effect.
 * Both reach the widgets through their object names, so renaming one in the dialog breaks the
 * lookups here.
 */
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "TestRegistry.h"
#include "ui/instance/pages/NewComponentDialog.h"

class NewComponentDialogTest : public QObject
{
    Q_OBJECT
private slots:
    // The first two columns are typed in, the last three are expected. Values in a row must follow
    // the column order.
    void proposesAndChecksTheUid_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typedUid");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<bool>("ok");

        // The proposal is lowercased and loses spaces and digits, so "My Mod 2" ends in "mymod".
        // With no typed uid, the proposal is also the result.
        QTest::newRow("name only") << "My Mod 2"
                                   << ""
                                   << "org.orvidex.custom.mymod"
                                   << "org.orvidex.custom.mymod" << true;
        // Nothing is left of "123" to build a proposal from. The placeholder falls back to "uid",
        // which is only a hint: the resulting uid is empty and OK stays disabled.
        QTest::newRow("digits only") << "123"
                                     << ""
                                     << "uid"
                                     << "" << false;
        QTest::newRow("digits with typed uid") << "123"
                                               << "com.example.x"
                                               << "uid"
                                               << "com.example.x" << true;
        // A valid uid does not make up for a name that is blank after trimming.
        QTest::newRow("spaces only name") << "   "
                                          << "com.example.x"
                                          << "uid"
                                          << "com.example.x" << false;
        QTest::newRow("taken uid") << "Thing"
                                   << "net.minecraft"
                                   << "org.orvidex.custom.thing"
                                   << "net.minecraft" << false;
        // The blacklist comparison is case sensitive, so this spelling passes where
        // "net.minecraft" does not.
        QTest::newRow("taken uid other case") << "Thing"
                                              << "NET.minecraft"
                                              << "org.orvidex.custom.thing"
                                              << "NET.minecraft" << true;
        // A proposal is checked against the blacklist just as a typed uid is.
        QTest::newRow("proposal taken") << "Taken"
                                        << ""
                                        << "org.orvidex.custom.taken"
                                        << "org.orvidex.custom.taken" << false;
        QTest::newRow("trimmed") << "  Name  "
                                 << "  a.b  "
                                 << "org.orvidex.custom.name"
                                 << "a.b" << true;
        // Contains both a slash and a double dot. The next two rows take each alone, so that
        // neither check can hide behind the other.
        QTest::newRow("path separator") << "Evil"
                                        << "../../evil"
                                        << "org.orvidex.custom.evil"
                                        << "../../evil" << false;
        QTest::newRow("slash") << "Evil"
                               << "a/b"
                               << "org.orvidex.custom.evil"
                               << "a/b" << false;
        QTest::newRow("double dot") << "Evil"
                                    << "a..b"
                                    << "org.orvidex.custom.evil"
                                    << "a..b" << false;
        // Spaces around a uid are trimmed, as in the "trimmed" row, but one inside it is refused.
        QTest::newRow("inner space") << "Evil"
                                     << "a b"
                                     << "org.orvidex.custom.evil"
                                     << "a b" << false;
        QTest::newRow("plain characters") << "Fine"
                                          << "A-z_0.9"
                                          << "org.orvidex.custom.fine"
                                          << "A-z_0.9" << true;
    }
    void proposesAndChecksTheUid()
    {
        QFETCH(QString, name);
        QFETCH(QString, typedUid);
        QFETCH(QString, placeholder);
        QFETCH(QString, uid);
        QFETCH(bool, ok);

        NewComponentDialog dialog{QString(), QString()};
        // Set before any text, because the blacklist is consulted on edits and not when it is
        // assigned.
        dialog.setBlacklist({"net.minecraft", "org.orvidex.custom.taken"});
        auto* nameBox = dialog.findChild<QLineEdit*>("nameTextBox");
        auto* uidBox = dialog.findChild<QLineEdit*>("uidTextBox");
        auto* okButton = dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
        QVERIFY(!okButton->isEnabled());
        nameBox->setText(name);
        // For rows with an empty typedUid this changes nothing in the box, so the edit of the name
        // alone has to bring the expected state.
        uidBox->setText(typedUid);
        QCOMPARE(uidBox->placeholderText(), placeholder);
        QCOMPARE(dialog.uid(), uid);
        QCOMPARE(dialog.name(), name.trimmed());
        QCOMPARE(okButton->isEnabled(), ok);
    }

    // Assigning a blacklist leaves the button as it was, even if the current uid is now taken; the
    // next edit brings the check.
    void blacklistIsCheckedOnTheNextEdit()
    {
        NewComponentDialog dialog("Some Mod", QString());
        auto* okButton = dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
        QVERIFY(okButton->isEnabled());
        dialog.setBlacklist({"org.orvidex.custom.somemod"});
        QVERIFY(okButton->isEnabled());
        // The trailing space makes this a real edit while the proposal still ends in "somemod", so
        // only the blacklist can disable the button.
        dialog.findChild<QLineEdit*>("nameTextBox")->setText("Some Mod ");
        QVERIFY(!okButton->isEnabled());
    }
};

QUILL_TEST(NewComponentDialogTest)
#include "NewComponentDialogTest.moc"
