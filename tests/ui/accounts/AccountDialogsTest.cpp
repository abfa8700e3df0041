/*
 * Drives the dialog for an offline player name and the account chooser as a user would, with key
 * presses and clicks, and then reads their buttons, labels and getters. The dialogs are at most
 * shown, not run with exec(), so everything happens in sequence within the test and no modal loop
 * has to be ended. Child widgets are looked up by object name, which ties these tests to the names
 * the dialogs give them.
 */
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include "TestRegistry.h"
#include "accounts/AccountList.h"
#include "ui/accounts/ChooseOfflineNameDialog.h"
#include "ui/accounts/ProfileSelectDialog.h"

namespace {
// Serves both dialogs, so it takes a plain QDialog. The dialog needs a button box named
// "buttonBox" that has an OK button, because the result of the lookup is used unchecked.
QPushButton* okButton(QDialog& dialog)
{
    return dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
}

// findChild() matches both type and name and returns null otherwise; callers use the result
// directly.
QLineEdit* nameField(QDialog& dialog)
{
    return dialog.findChild<QLineEdit*>("usernameTextBox");
}

QCheckBox* allowInvalid(QDialog& dialog)
{
    return dialog.findChild<QCheckBox*>("allowInvalidUsernames");
}

// An account list with the given offline players, the first one the default.
struct Accounts
{
    explicit Accounts(const QStringList& names)
    {
        for (const QString& name : names)
            list.addAccount(MinecraftAccount::createOffline(name));
        // at(0) needs an entry, so an empty list of names leaves the account list without a
        // default.
        if (list.count() > 0)
            list.setDefaultAccount(list.at(0));
    }
    // The dialogs get the address of this member, so an Accounts object has to be declared before
    // the dialog that uses it; locals are destroyed in reverse order.
    AccountList list;
};
}  // namespace

class AccountDialogsTest : public QObject
{
    Q_OBJECT
private slots:
    // The column kept is what the field holds after typing, which differs from typed when a
    // character is refused. "a-b" loses its hyphen, and the remaining "ab" is too short for OK. As
    // long as invalid names are not allowed, the rows show a range of 3 to 16 letters, digits and
    // underscores.
    void typedNameDecidesWhetherOkIsEnabled_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("allowInvalidNames");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("okEnabled");
        QTest::newRow("two characters") << "ab" << false << "ab" << false;
        QTest::newRow("hyphen refused by the field") << "a-b" << false << "ab" << false;
        QTest::newRow("three characters") << "abc" << false << "abc" << true;
        QTest::newRow("letters, digits and underscore") << "Steve_42" << false << "Steve_42" << true;
        QTest::newRow("sixteen characters") << "abcdefghijklmnop" << false << "abcdefghijklmnop" << true;
        // The q at the end is dropped, and the 16 characters before it are still a valid name, so
        // OK stays enabled.
        QTest::newRow("seventeenth character refused") << "abcdefghijklmnopq" << false << "abcdefghijklmnop" << true;
        QTest::newRow("space allowed when invalid names are") << "Steve Alex" << true << "Steve Alex" << true;
        QTest::newRow("accented letter allowed when invalid names are") << "Zoë" << true << "Zoë" << true;
        QTest::newRow("two characters allowed when invalid names are") << "ab" << true << "ab" << true;
    }
    void typedNameDecidesWhetherOkIsEnabled()
    {
        QFETCH(QString, typed);
        QFETCH(bool, allowInvalidNames);
        QFETCH(QString, kept);
        QFETCH(bool, okEnabled);
        ChooseOfflineNameDialog dialog("Choose your offline mode player name");
        // The name starts out empty, so OK must be disabled before anything is typed.
        QVERIFY(!okButton(dialog)->isEnabled());
        // Set before the typing, because it decides which characters the field takes. Afterwards
        // the space of "Steve Alex" would already be lost.
        allowInvalid(dialog)->setChecked(allowInvalidNames);
        // Key clicks carry Latin-1 only; other text arrives as an edit in one piece.
        bool latin1 = true;
        // The limit is ASCII, narrower than Latin-1: the ë in "Zoë" is 0xEB, which is above 0x80,
        // so that row goes through insert().
        for (const QChar c : typed)
            latin1 = latin1 && c.unicode() < 0x80;
        if (latin1)
            QTest::keyClicks(nameField(dialog), typed);
        else
            nameField(dialog)->insert(typed);
        QCOMPARE(dialog.getUsername(), kept);
        QCOMPARE(okButton(dialog)->isEnabled(), okEnabled);
    }

    // Types a character and deletes it again, so OK has to be switched off by an edit and not
    // merely start out disabled. One character is enough when invalid names are allowed; none is
    // still too few.
    void emptyNameIsNeverAccepted()
    {
        ChooseOfflineNameDialog dialog("m");
        allowInvalid(dialog)->setChecked(true);
        QTest::keyClicks(nameField(dialog), "x");
        QVERIFY(okButton(dialog)->isEnabled());
        QTest::keyClick(nameField(dialog), Qt::Key_Backspace);
        QVERIFY(!okButton(dialog)->isEnabled());
    }

    // Tightening the rule judges the text again but does not rewrite it, so the user can correct
    // the name instead of typing it anew.
    void forbiddingInvalidNamesAgainKeepsTheTextButDisablesOk()
    {
        ChooseOfflineNameDialog dialog("m");
        allowInvalid(dialog)->setChecked(true);
        QTest::keyClicks(nameField(dialog), "Steve Alex");
        QVERIFY(okButton(dialog)->isEnabled());
        allowInvalid(dialog)->setChecked(false);
        QCOMPARE(dialog.getUsername(), QString("Steve Alex"));
        QVERIFY(!okButton(dialog)->isEnabled());
    }

    void setUsernameUpdatesOkAtOnceAndTheMessageIsShown()
    {
        ChooseOfflineNameDialog dialog("You are not connected.\n\nChoose your offline mode player name");
        QCOMPARE(dialog.findChild<QLabel*>("label")->text(),
                 QString("You are not connected.\n\nChoose your offline mode player name"));
        QCOMPARE(dialog.windowTitle(), QString("Choose Offline Name"));
        // No key is pressed here: OK has to follow a name set by code as well, first from disabled
        // to enabled and then back.
        dialog.setUsername("Alex");
        QVERIFY(okButton(dialog)->isEnabled());
        dialog.setUsername("a-b");
        QVERIFY(!okButton(dialog)->isEnabled());
    }

    void okAcceptsAndCancelRejects_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("ok") << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
        QTest::newRow("cancel") << int(QDialogButtonBox::Cancel) << int(QDialog::Rejected);
    }
    void okAcceptsAndCancelRejects()
    {
        QFETCH(int, button);
        QFETCH(int, result);
        ChooseOfflineNameDialog dialog("m");
        // A valid name is needed before the click, because click() does nothing on a disabled
        // button and the dialog would stay open.
        dialog.setUsername("Alex");
        dialog.show();
        dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::StandardButton(button))->click();
        QCOMPARE(dialog.result(), result);
        // The name can still be read after either button, so a caller has to look at the result to
        // tell whether it was accepted.
        QCOMPARE(dialog.getUsername(), QString("Alex"));
    }

    // The flags are bits: 1 shows the check box for the global default, and 3, which is 1 | 2,
    // shows the one for the instance as well. The message label depends on the text instead and is
    // hidden when that is empty.
    void accountChooserShowsWhatItsFlagsAsk_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("messageShown");
        QTest::addColumn<bool>("globalShown");
        QTest::addColumn<bool>("instanceShown");
        QTest::newRow("nothing") << "" << 0 << false << false << false;
        QTest::newRow("message and global default") << "Which account?" << 1 << true << true << false;
        QTest::newRow("both check boxes") << "Which account?" << 3 << true << true << true;
    }
    void accountChooserShowsWhatItsFlagsAsk()
    {
        QFETCH(QString, message);
        QFETCH(int, flags);
        QFETCH(bool, messageShown);
        QFETCH(bool, globalShown);
        QFETCH(bool, instanceShown);
        Accounts accounts({"Alex"});
        ProfileSelectDialog dialog(&accounts.list, message, flags);
        // isVisible() is true only when the parents are shown too, so without this call even the
        // expected widgets would count as hidden.
        dialog.show();
        QCOMPARE(dialog.findChild<QLabel*>("msgLabel")->isVisible(), messageShown);
        QCOMPARE(dialog.findChild<QCheckBox*>("globalDefaultCheck")->isVisible(), globalShown);
        QCOMPARE(dialog.findChild<QCheckBox*>("instDefaultCheck")->isVisible(), instanceShown);
        QCOMPARE(dialog.windowTitle(), QString("Select an Account"));
        if (messageShown)
            QCOMPARE(dialog.findChild<QLabel*>("msgLabel")->text(), message);
    }

    // No row is clicked, so OK can give an account only because the first one is selected from the
    // start.
    void okAtOnceChoosesTheFirstAccount()
    {
        Accounts accounts({"Alex", "Bea"});
        ProfileSelectDialog dialog(&accounts.list, "Which account?", 1);
        dialog.show();
        dialog.findChild<QCheckBox*>("globalDefaultCheck")->setChecked(true);
        okButton(dialog)->click();
        QCOMPARE(dialog.selectedAccount(), accounts.list.at(0));
        QVERIFY(dialog.useAsGlobalDefault());
        // With the flag value 1 the check box for the instance is hidden, and its answer must be
        // false.
        QVERIFY(!dialog.useAsInstDefaullt());
        QVERIFY(!dialog.isVisible());
    }

    void doubleClickChoosesThatAccount()
    {
        Accounts accounts({"Alex", "Bea"});
        ProfileSelectDialog dialog(&accounts.list, "", 0);
        dialog.show();
        auto* view = dialog.findChild<QListView*>("view");
        // visualRect() answers in coordinates of the viewport, which is also the widget that gets
        // the mouse events of an item view. The dialog is shown first so that the view has a
        // layout.
        const QRect second = view->visualRect(view->model()->index(1, 0));
        // A real double click begins with an ordinary click, so one is sent first. OK is not
        // pressed: the double click alone has to choose Bea, the account at index 1.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(dialog.selectedAccount(), accounts.list.at(1));
    }

    // The number picks the branch in the test: 0 clicks Cancel, 1 presses Escape, and any other
    // value closes the window.
    void cancelEscapeAndCloseChooseNothing_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("cancel") << 0;
        QTest::newRow("escape") << 1;
        QTest::newRow("close button") << 2;
    }
    void cancelEscapeAndCloseChooseNothing()
    {
        QFETCH(int, how);
        Accounts accounts({"Alex", "Bea"});
        ProfileSelectDialog dialog(&accounts.list, "Which account?", 1);
        dialog.show();
        if (how == 0)
            dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
        else if (how == 1)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
        QVERIFY(!dialog.isVisible());
        // The first account is selected when the dialog opens, as okAtOnceChoosesTheFirstAccount()
        // shows. So a null result means that leaving this way discards the selection.
        QVERIFY(!dialog.selectedAccount());
    }

    void chooserHidesTheDefaultMarkOfTheAccountList()
    {
        Accounts accounts({"Alex"});
        // Establishes that the list itself does mark its default account; otherwise the missing
        // mark in the dialog would prove nothing.
        QCOMPARE(accounts.list.index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        ProfileSelectDialog dialog(&accounts.list, "", 0);
        // Taken from the view's model and not from the account list, because the mark is hidden on
        // the way between the two.
        const QModelIndex shown = dialog.findChild<QListView*>("view")->model()->index(0, 0);
        // Invalid, not Unchecked: a view draws an empty check box for an unchecked item and none
        // for an invalid value.
        QVERIFY(!shown.data(Qt::CheckStateRole).isValid());
        QCOMPARE(shown.data(Qt::DisplayRole).toString(), QString("Alex"));
    }
};

QUILL_TEST(AccountDialogsTest)
#include "AccountDialogsTest.moc"
