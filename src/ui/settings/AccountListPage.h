#pragma once

#include <QMainWindow>
#include <functional>

#include "accounts/MinecraftAccount.h"
#include "ui/framework/BasePage.h"

class AccountList;
class QAction;
class QLabel;
class QMenu;
class VersionListView;
class WideBar;

// The "Accounts" page of the launcher settings: the account list as a table with its operations. The page
// keeps no account state; every operation goes to the list.
class AccountListPage final : public QMainWindow, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountListPage)
public:
    // Runs the Microsoft sign-in dialog; null when cancelled or failed. Empty hides "Add Microsoft".
    using SignInDialog = std::function<MinecraftAccount::Ptr(QWidget* parent)>;
    // Whether a Microsoft client id is set now; asked each time the page is shown.
    using SignInAvailable = std::function<bool()>;
    // Runs the skins dialog of the account; empty while this build has none, which keeps "Manage Skins" off.
    using SkinsDialog = std::function<void(QWidget* parent, const MinecraftAccount::Ptr& account)>;

    // `accounts` is not owned and must outlive the page.
    AccountListPage(AccountList* accounts, SignInDialog signIn, SkinsDialog skins, QWidget* parent = nullptr);
    ~AccountListPage() override = default;

    QString id() const override { return "accounts"; }
    QString displayName() const override { return tr("Accounts"); }
    QIcon icon() const override;
    QString helpPage() const override { return "getting-started/adding-an-account"; }
    void retranslate() override { retranslateUi(); }

    QMenu* createPopupMenu() override;
    void setSignInAvailable(SignInAvailable available);
    void openedImpl() override { updateSignInState(); }

public Q_SLOTS:
    void listChanged();
    void updateButtonStates();
    void ShowContextMenu(const QPoint& pos);
    // Tells why the accounts file could not be used or saved, while that is so.
    void showFileProblem();

private Q_SLOTS:
    void on_actionAddMicrosoft_triggered();
    void on_actionAddOffline_triggered();
    void on_actionRemove_triggered();
    void on_actionRefresh_triggered();
    void on_actionSetDefault_triggered();
    void on_actionNoDefault_triggered();
    void on_actionManageSkins_triggered();
    void on_actionMoveUp_triggered();
    void on_actionMoveDown_triggered();

protected:
    void changeEvent(QEvent* event) override;

private:
    void setupUi();
    void retranslateUi();
    QModelIndex selectedIndex() const;
    MinecraftAccount::Ptr selectedAccount() const;
    void addAndMaybeMakeDefault(const MinecraftAccount::Ptr& account);
    void updateSignInState();
    bool signInAvailable() const;

    AccountList* m_accounts;
    SignInDialog m_signIn;
    SignInAvailable m_signInAvailable;
    SkinsDialog m_skins;

    QAction* actionSetDefault = nullptr;
    QAction* actionNoDefault = nullptr;
    QAction* actionManageSkins = nullptr;
    QAction* actionAddMicrosoft = nullptr;
    QAction* actionAddOffline = nullptr;
    QAction* actionRefresh = nullptr;
    QAction* actionRemove = nullptr;
    QAction* actionMoveUp = nullptr;
    QLabel* signInHintLabel = nullptr;
    QAction* actionMoveDown = nullptr;
    QLabel* fileProblemLabel = nullptr;
    VersionListView* listView = nullptr;
    WideBar* toolBar = nullptr;
};
