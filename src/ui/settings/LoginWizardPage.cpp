/*
 * Runs the supplied sign-in dialog from the page's button, adds the resulting account to the list
 * as its default, and then moves the wizard on or finishes it.
 */
#include "LoginWizardPage.h"

#include <QWizard>

#include "accounts/AccountList.h"
#include "ui_LoginWizardPage.h"

LoginWizardPage::LoginWizardPage(AccountList* accounts, SignInDialog signIn, QWidget* parent)
    : BaseWizardPage(parent)
    , m_ui(std::make_unique<Ui::LoginWizardPage>())
    , m_accounts(accounts)
    , m_signIn(std::move(signIn))
{
    m_ui->setupUi(this);
    connect(m_ui->pushButton, &QAbstractButton::clicked, this, &LoginWizardPage::pushButtonClicked);
}

LoginWizardPage::~LoginWizardPage() = default;

void LoginWizardPage::retranslate()
{
    m_ui->retranslateUi(this);
}

void LoginWizardPage::pushButtonClicked()
{
    // The sign-in dialog stands alone, so the wizard steps aside while it is open.
    QWizard* wizardWindow = wizard();
    if (wizardWindow)
        wizardWindow->hide();
    const MinecraftAccount::Ptr account = m_signIn ? m_signIn() : nullptr;
    // Shown again before the result is looked at, so a cancelled sign-in also returns to this
    // page.
    if (wizardWindow)
        wizardWindow->show();
    if (!account)
        return;
    m_accounts->addAccount(account);
    m_accounts->setDefaultAccount(account);
    if (!wizardWindow)
        return;
    const QList<int> ids = wizardWindow->pageIds();
    // There is no next page after the last one, so the wizard is finished instead. pageIds() is
    // sorted: with ids 0, 1 and 2, being on 2 accepts and being on 1 goes on.
    if (!ids.isEmpty() && wizardWindow->currentId() == ids.last())
        wizardWindow->accept();
    else
        wizardWindow->next();
}
