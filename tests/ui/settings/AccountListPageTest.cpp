/*
 * Checks what the account page's actions do to an AccountList, and when they are enabled, visible
 * or explained by a text. The page takes the list and two callables, one for signing in and one
 * for skins, so the tests can replace both dialogs; an empty callable means that the feature is
 * absent. Small helpers find the actions and the view by object name, and the tests then select
 * rows and trigger actions as a user would. The list and whatever the callables refer to are
 * declared before the page, so that they outlive it.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "MessageBoxAnswerer.h"
#include "TestRegistry.h"
#include "accounts/AccountList.h"
#include "ui/settings/AccountListPage.h"
#include "ui/widgets/VersionListView.h"
#include "ui/widgets/WideBar.h"
#include "util/MainThreadCheck.h"

namespace {
// Stands in for the Microsoft sign-in dialog: hands out the accounts given, then null (a cancelled sign-in).
struct FakeSignIn
{
    QList<MinecraftAccount::Ptr> accounts;
    int calls = 0;
    // The callable holds this, so the FakeSignIn must stay in place for as long as a page may call
    // it.
    AccountListPage::SignInDialog dialog()
    {
        // The counter goes up before the comparison. With two accounts, calls 1 and 2 return at(0)
        // and at(1); call 3 finds 3 <= 2 false and returns null, as do later calls.
        return [this](QWidget*) { return ++calls <= accounts.size() ? accounts.at(calls - 1) : nullptr; };
    }
};

QAction* action(AccountListPage& page, const char* name)
{
    return page.findChild<QAction*>(name);
}

VersionListView* view(AccountListPage& page)
{
    return page.findChild<VersionListView*>("listView");
}

void select(AccountListPage& page, int row)
{
    // The row counts in the view's own model, which the tests expect to follow the order of the
    // list.
    view(page)->setCurrentIndex(view(page)->model()->index(row, 0));
}
}  // namespace

class AccountListPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyListWelcomesAndDisablesSelectionActions()
    {
        AccountList accounts;
        FakeSignIn signIn;
        AccountListPage page(&accounts, signIn.dialog(), {});
        QCOMPARE(page.id(), QString("accounts"));
        QVERIFY(view(page)->currentEmptyString().startsWith("Welcome!\nIf you're new here"));
        // Without accounts there is no default, so the action shows as checked, and there is
        // nothing to switch off, so it is disabled.
        QVERIFY(action(page, "actionNoDefault")->isChecked());
        QVERIFY(!action(page, "actionNoDefault")->isEnabled());
        // The name is passed as the message because a failure inside the loop would not otherwise
        // tell which action was wrong.
        for (const char* name : {"actionRemove", "actionSetDefault", "actionManageSkins", "actionRefresh",
                                 "actionMoveUp", "actionMoveDown"})
            QVERIFY2(!action(page, name)->isEnabled(), name);
        QVERIFY(action(page, "actionAddMicrosoft")->isVisible());
        QVERIFY(action(page, "actionAddOffline")->isEnabled());
    }

    void firstAddedAccountBecomesTheDefault()
    {
        AccountList accounts;
        FakeSignIn signIn;
        signIn.accounts = {MinecraftAccount::createBlankMSA(), MinecraftAccount::createBlankMSA()};
        AccountListPage page(&accounts, signIn.dialog(), {});
        action(page, "actionAddMicrosoft")->trigger();
        QCOMPARE(accounts.count(), 1);
        QCOMPARE(accounts.defaultAccount(), signIn.accounts.at(0));
        // The action also serves as an indicator: unchecked while some account is the default,
        // checked again once triggering it has cleared that.
        QVERIFY(!action(page, "actionNoDefault")->isChecked());
        QVERIFY(action(page, "actionNoDefault")->isEnabled());
        action(page, "actionAddMicrosoft")->trigger();
        QCOMPARE(accounts.count(), 2);
        // A later addition must not take the default away from the first account.
        QCOMPARE(accounts.defaultAccount(), signIn.accounts.at(0));
        // A cancelled sign-in adds nothing.
        action(page, "actionAddMicrosoft")->trigger();
        QCOMPARE(accounts.count(), 2);

        action(page, "actionNoDefault")->trigger();
        QVERIFY(!accounts.defaultAccount());
        QVERIFY(action(page, "actionNoDefault")->isChecked());
    }

    // No client id yet: the page says how to get one in; once one is set, the page works when shown again.
    void clientIdSetLaterEnablesSignInWithoutARestart()
    {
        AccountList accounts;
        FakeSignIn signIn;
        signIn.accounts = {MinecraftAccount::createBlankMSA()};
        bool clientIdSet = false;
        AccountListPage page(&accounts, signIn.dialog(), {});
        // The lambda reads the local flag by reference, so the change made further down is seen
        // when the page asks again on opened().
        page.setSignInAvailable([&clientIdSet] { return clientIdSet; });
        QAction* addMicrosoft = action(page, "actionAddMicrosoft");
        auto* hint = page.findChild<QLabel*>("signInHintLabel");
        QVERIFY(hint);
        // Still visible, only disabled: a sign-in dialog exists and just the id is lacking. With
        // no dialog at all the action is hidden instead.
        QVERIFY(addMicrosoft->isVisible());
        QVERIFY(!addMicrosoft->isEnabled());
        QVERIFY(!hint->isHidden());
        QVERIFY(hint->text().contains(QString::fromUtf8("Settings \u203a Services")));
        // A player cannot rebuild the program: no build options on screen.
        QVERIFY(!hint->text().contains("QUILL_"));
        QVERIFY(!hint->text().contains("-D"));
        // Must not reach the sign-in dialog. If it did, the only prepared account would be used up
        // and the trigger after opened() would add nothing.
        addMicrosoft->trigger();
        QCOMPARE(accounts.count(), 0);

        clientIdSet = true;
        page.opened();
        QVERIFY(addMicrosoft->isEnabled());
        QVERIFY(hint->isHidden());
        addMicrosoft->trigger();
        QCOMPARE(accounts.count(), 1);
    }

    void withoutClientIdAddMicrosoftIsGone()
    {
        AccountList accounts;
        AccountListPage page(&accounts, {}, {});
        QAction* addMicrosoft = action(page, "actionAddMicrosoft");
        QVERIFY(!addMicrosoft->isVisible());
        QCOMPARE(addMicrosoft->toolTip(), QString("No Microsoft Authentication client ID was set."));
        auto* bar = page.findChild<WideBar*>("toolBar");
        // The toolbar builds this menu apart from its buttons, so the hidden action has to be
        // checked here too. An entry with that text may exist as long as it is not visible. The
        // unique_ptr deletes the menu at the end of the test.
        std::unique_ptr<QMenu> menu(bar->createContextMenu(&page));
        for (QAction* entry : menu->actions())
            QVERIFY(entry->text() != "&Add Microsoft" || !entry->isVisible());
    }

    void selectionDrivesTheActions_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("skinsAndRefresh");
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("down");
        // The rows match the three accounts added in the test: offline, Microsoft, offline. Skins
        // and refresh depend on the kind of account, moving only on the position: row 0 cannot go
        // up, row 2 cannot go down, row 1 can do both.
        QTest::newRow("offline first") << 0 << false << false << true;
        QTest::newRow("microsoft middle") << 1 << true << true << true;
        QTest::newRow("offline last") << 2 << false << true << false;
    }
    void selectionDrivesTheActions()
    {
        QFETCH(int, row);
        QFETCH(bool, skinsAndRefresh);
        QFETCH(bool, up);
        QFETCH(bool, down);
        AccountList accounts;
        accounts.addAccount(MinecraftAccount::createOffline("Alex"));
        accounts.addAccount(MinecraftAccount::createBlankMSA());
        accounts.addAccount(MinecraftAccount::createOffline("Bea"));
        // The skin callable does nothing but must be there, because without one the skins action
        // stays disabled and the middle row would fail.
        AccountListPage page(&accounts, {}, [](QWidget*, const MinecraftAccount::Ptr&) {});
        select(page, row);
        QVERIFY(action(page, "actionRemove")->isEnabled());
        QVERIFY(action(page, "actionSetDefault")->isEnabled());
        QCOMPARE(action(page, "actionManageSkins")->isEnabled(), skinsAndRefresh);
        QCOMPARE(action(page, "actionRefresh")->isEnabled(), skinsAndRefresh);
        QCOMPARE(action(page, "actionMoveUp")->isEnabled(), up);
        QCOMPARE(action(page, "actionMoveDown")->isEnabled(), down);
    }

    void manageSkinsRunsTheSkinDialogForTheSelectedAccount()
    {
        AccountList accounts;
        accounts.addAccount(MinecraftAccount::createOffline("Alex"));
        accounts.addAccount(MinecraftAccount::createBlankMSA());
        QList<MinecraftAccount::Ptr> shown;
        AccountListPage page(&accounts, {}, [&](QWidget* parent, const MinecraftAccount::Ptr& account) {
            // A failed QCOMPARE returns from the lambda only. The account is then not recorded, so
            // the comparison after the trigger fails as well.
            QCOMPARE(parent, &page);
            shown << account;
        });
        select(page, 1);
        action(page, "actionManageSkins")->trigger();
        // Comparing with a list of one also proves that the dialog ran exactly once.
        QCOMPARE(shown, QList<MinecraftAccount::Ptr>{accounts.at(1)});
        // Without a skin dialog the action stays off even for a Microsoft account.
        AccountListPage without(&accounts, {}, {});
        select(without, 1);
        QVERIFY(!action(without, "actionManageSkins")->isEnabled());
    }

    void activatingARowMakesItTheDefault()
    {
        AccountList accounts;
        accounts.addAccount(MinecraftAccount::createOffline("Alex"));
        accounts.addAccount(MinecraftAccount::createOffline("Bea"));
        AccountListPage page(&accounts, {}, {});
        // Emitted by hand in place of a double click or Enter. No row is selected first, so the
        // page has to use the index that comes with the signal.
        emit view(page)->activated(view(page)->model()->index(1, 0));
        QCOMPARE(accounts.defaultAccount(), accounts.at(1));
    }

    void removeAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("left");
        QTest::newRow("no") << int(QMessageBox::No) << 2;
        QTest::newRow("yes") << int(QMessageBox::Yes) << 1;
    }
    void removeAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(int, left);
        AccountList accounts;
        accounts.addAccount(MinecraftAccount::createOffline("Alex"));
        accounts.addAccount(MinecraftAccount::createOffline("Bea"));
        AccountListPage page(&accounts, {}, {});
        select(page, 0);
        // Has to exist before the trigger, since the question is asked and answered while
        // trigger() is still running.
        MessageBoxAnswerer answerer({QMessageBox::StandardButton(answer)});
        action(page, "actionRemove")->trigger();
        // Without this check the "no" row would pass even if the action did nothing, as two
        // accounts are left either way.
        QCOMPARE(answerer.titles(), QStringList{"Remove account?"});
        QCOMPARE(accounts.count(), left);
    }

    // The player sees why the accounts file could not be used and where it went, or why nothing is saved.
    void fileProblemIsShown_data()
    {
        // How many of the names for moving the broken file aside are already in use before the
        // list is loaded.
        QTest::addColumn<int>("takenNames");
        QTest::addColumn<QString>("shown");
        QTest::newRow("moved aside") << 0 << "accounts-old.json";
        QTest::newRow("cannot be moved") << 100 << "cannot be saved";
    }
    void fileProblemIsShown()
    {
        QFETCH(int, takenNames);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        const auto write = [&dir](const QString& name, const QByteArray& data) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(data);
        };
        // For 100 this creates accounts-old.json and accounts-old-1.json to accounts-old-99.json,
        // after which the list is expected to give up looking for a free name. For 0 the loop is
        // skipped and the plain name is free.
        for (int i = 0; i < takenNames; i++)
            write(i == 0 ? QString("accounts-old.json") : QString("accounts-old-%1.json").arg(i), "taken");
        // Broken JSON, so that loading fails on the content although the file can be opened.
        write("accounts.json", "{nope");
        AccountList accounts;
        accounts.setListFilePath(dir.filePath("accounts.json"), true);
        AccountListPage page(&accounts, {}, {});
        auto* label = page.findChild<QLabel*>("fileProblemLabel");
        QVERIFY(label);
        QVERIFY(label->isHidden());
        {
            // As the launcher reads the list at start, before any window.
            const MainThreadCheck::AllowedHere beforeAnyWindow;
            // The page was built before this call, so its label has to follow the list as it
            // changes; reading the state once on construction would leave it hidden. The block
            // ends the permission right after loading.
            accounts.loadList();
        }
        QVERIFY(!label->isHidden());
        QVERIFY2(label->text().contains(shown), qPrintable(label->text()));
        QCOMPARE(label->text(), accounts.fileProblem());
    }

    void moveDownReorders()
    {
        AccountList accounts;
        // Kept so that the account can be recognised after the move: from row 0 of two it must end
        // up at index 1 of the list itself, not just of the view.
        const auto alex = MinecraftAccount::createOffline("Alex");
        accounts.addAccount(alex);
        accounts.addAccount(MinecraftAccount::createOffline("Bea"));
        AccountListPage page(&accounts, {}, {});
        select(page, 0);
        action(page, "actionMoveDown")->trigger();
        QCOMPARE(accounts.at(1), alex);
    }
};

QUILL_TEST(AccountListPageTest)
#include "AccountListPageTest.moc"
