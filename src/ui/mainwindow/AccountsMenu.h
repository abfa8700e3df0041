#pragma once

#include <QObject>

class AccountList;
class QAction;
class QActionGroup;
class QMenu;
class QWidget;

// The main window's choice of the default account: the Accounts menu, the same entries on the accounts
// button of the main tool bar, and the button's name and face of the default account.
class AccountsMenu final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountsMenu)
public:
    // The form's pieces the menu fills; they belong to `window`, which also owns this object.
    struct Actions
    {
        QMenu* menu = nullptr;
        QAction* button = nullptr;
        QAction* noAccountsAdded = nullptr;
        QAction* noDefaultAccount = nullptr;
        QAction* manageAccounts = nullptr;
    };

    AccountsMenu(AccountList* accounts, Actions actions, QWidget* window);
    ~AccountsMenu() override = default;

    // Names the button after the default account again, as the menu shows it.
    void retranslate();

public slots:
    void repopulate();
    void defaultAccountChanged();

private slots:
    void changeActiveAccount();

private:
    AccountList* m_accounts;
    Actions m_actions;
    QWidget* m_window;
    // The accounts button's menu; it holds the same entries as the Accounts menu.
    QMenu* m_buttonMenu = nullptr;
    QActionGroup* m_group = nullptr;
};
