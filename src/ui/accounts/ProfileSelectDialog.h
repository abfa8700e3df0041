#pragma once

#include <QDialog>
#include <memory>

#include "accounts/MinecraftAccount.h"

class AccountList;

namespace Ui {
class ProfileSelectDialog;
}

// Lets the player pick one account of the account list, optionally asking to make the pick a default.
class ProfileSelectDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfileSelectDialog)
public:
    enum Flags {
        GlobalDefaultCheckbox = 1,
        InstanceDefaultCheckbox = 2,
    };

    // `accounts` is not owned; an empty `message` shows no message line.
    ProfileSelectDialog(AccountList* accounts, const QString& message, int flags, QWidget* parent = nullptr);
    ~ProfileSelectDialog() override;

    // Empty unless the player confirmed a choice.
    MinecraftAccount::Ptr selectedAccount() const { return m_selected; }
    bool useAsGlobalDefault() const;
    bool useAsInstDefaullt() const;

private Q_SLOTS:
    void buttonBoxAccepted();
    void buttonBoxRejected();

private:
    AccountList* m_accounts;
    MinecraftAccount::Ptr m_selected;
    std::unique_ptr<Ui::ProfileSelectDialog> m_ui;
};
