#pragma once

#include <QCoreApplication>
#include <functional>

#include "app/gui/LaunchQuestions.h"

class AccountList;

// The launch's questions as the launcher's dialogs and message boxes. The Microsoft sign-in dialog and the
// profile setup dialog are handed in by whoever has them; without them a new sign-in is refused and an
// account without a game profile cannot be played online.
class LaunchQuestionBoxes final : public LaunchQuestions
{
    Q_DECLARE_TR_FUNCTIONS(LaunchQuestionBoxes)

public:
    using SignInDialog = std::function<MinecraftAccount::Ptr(QWidget* parent)>;
    using ProfileSetupDialog = std::function<bool(QWidget* parent, const MinecraftAccount::Ptr& account)>;

    // `accounts` is not owned and must outlive this object.
    explicit LaunchQuestionBoxes(AccountList* accounts) : m_accounts(accounts) {}

    void setSignInDialog(SignInDialog dialog) { m_signInDialog = std::move(dialog); }
    void setProfileSetupDialog(ProfileSetupDialog dialog) { m_profileSetupDialog = std::move(dialog); }

    bool acceptJvmArgs(QWidget* parent, const QString& jvmArgs) override;
    AccountChoice chooseAccount(QWidget* parent, const QString& message) override;
    void showProgress(QWidget* parent, Task* task) override;
    void showProgressOf(QWidget* parent, Task* task, const std::function<void()>& start) override;
    bool askToReauthenticate(QWidget* parent, const QString& reason) override;
    MinecraftAccount::Ptr signInAgain(QWidget* parent) override;
    bool setUpProfile(QWidget* parent, const MinecraftAccount::Ptr& account) override;
    QString askOfflineName(QWidget* parent,
                           const QString& title,
                           const QString& message,
                           const QString& proposedName,
                           bool* ok) override;
    bool waitForProfiler(QWidget* parent, const QString& message) override;
    bool confirmKill(QWidget* parent) override;
    void showError(QWidget* parent, const QString& title, const QString& text) override;

private:
    AccountList* m_accounts;
    SignInDialog m_signInDialog;
    ProfileSetupDialog m_profileSetupDialog;
};
