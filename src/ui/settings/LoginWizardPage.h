#pragma once

#include <functional>
#include <memory>

#include "accounts/MinecraftAccount.h"
#include "ui/framework/BaseWizardPage.h"

class AccountList;

namespace Ui {
class LoginWizardPage;
}

// The setup wizard's invitation to sign in with a Microsoft account now. A signed-in account joins the
// account list as its default and the wizard moves on; a cancelled sign-in changes nothing.
class LoginWizardPage final : public BaseWizardPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginWizardPage)
public:
    // Runs the Microsoft sign-in dialog; null when it was cancelled or failed.
    using SignInDialog = std::function<MinecraftAccount::Ptr()>;

    // `accounts` is not owned and must outlive the page.
    LoginWizardPage(AccountList* accounts, SignInDialog signIn, QWidget* parent = nullptr);
    ~LoginWizardPage() override;

    void initializePage() override {}
    bool validatePage() override { return true; }
    void retranslate() override;

private Q_SLOTS:
    void pushButtonClicked();

private:
    std::unique_ptr<Ui::LoginWizardPage> m_ui;
    AccountList* m_accounts;
    SignInDialog m_signIn;
};
