/*
 * Checks that a sign-in made on the wizard's login page adds the account, makes it the default and
 * moves the wizard on, and that a cancelled one changes nothing. The sign-in is a callback handed
 * to LoginWizardPage, so the tests decide its result: an account, or a null pointer for a cancel.
 * The wizard must be shown before the button is clicked, because it has no current page until
 * then.
 */
#include <QPushButton>
#include <QTest>

#include "TestRegistry.h"
#include "accounts/AccountList.h"
#include "ui/settings/LoginWizardPage.h"
#include "ui/settings/SetupWizard.h"

namespace {
// A wizard page that stands for whatever page follows the sign-in.
class PlainWizardPage final : public BaseWizardPage
{
public:
    void retranslate() override {}
};

// Only the profile name is filled in; the account carries no tokens, as nothing here uses it to
// sign in.
MinecraftAccount::Ptr signedIn(const QString& name)
{
    MinecraftAccount::Ptr account = MinecraftAccount::createBlankMSA();
    account->accountData()->profile.name = name;
    return account;
}
}  // namespace

class LoginWizardPageTest : public QObject
{
    Q_OBJECT
private slots:
    void signInBecomesTheDefaultAndTheWizardMovesOn_data()
    {
        QTest::addColumn<bool>("pageIsLast");
        QTest::newRow("more pages follow") << false;
        QTest::newRow("last page") << true;
    }
    void signInBecomesTheDefaultAndTheWizardMovesOn()
    {
        QFETCH(bool, pageIsLast);
        AccountList accounts;
        accounts.addAccount(MinecraftAccount::createOffline("Alex"));
        // Another account is the default beforehand, so the test proves that the sign-in replaces
        // a default and does not merely fill an empty one.
        accounts.setDefaultAccount(accounts.at(0));
        const MinecraftAccount::Ptr fresh = signedIn("Steve");
        SetupWizard wizard;
        // The callback captures by reference and must not outlive this function's locals. The page
        // itself is owned by the wizard once added.
        auto* page = new LoginWizardPage(&accounts, [&] { return fresh; });
        const int pageId = wizard.addPage(page);
        if (!pageIsLast)
            wizard.addPage(new PlainWizardPage);
        wizard.show();
        QCOMPARE(wizard.currentId(), pageId);

        page->findChild<QPushButton*>("pushButton")->click();
        QCOMPARE(accounts.count(), 2);
        QCOMPARE(accounts.defaultAccount(), fresh);
        if (pageIsLast) {
            // With no page after it, moving on means finishing the wizard, which closes it as
            // accepted.
            QCOMPARE(wizard.result(), int(QDialog::Accepted));
        } else {
            QVERIFY(wizard.currentId() != pageId);
            QVERIFY(wizard.isVisible());
        }
    }

    void cancelledSignInChangesNothing()
    {
        AccountList accounts;
        SetupWizard wizard;
        auto* page = new LoginWizardPage(&accounts, [] { return MinecraftAccount::Ptr(); });
        const int pageId = wizard.addPage(page);
        wizard.addPage(new PlainWizardPage);
        wizard.show();
        page->findChild<QPushButton*>("pushButton")->click();
        QCOMPARE(accounts.count(), 0);
        QCOMPARE(wizard.currentId(), pageId);
        QVERIFY(wizard.isVisible());
        // Signing in is optional: the page lets the user go on with an empty account list.
        QVERIFY(page->validatePage());
    }
};

QUILL_TEST(LoginWizardPageTest)
#include "LoginWizardPageTest.moc"
