/*
 * Builds the list of accounts as checkable actions and puts the same action objects into the menu
 * and the button's menu, so both show one state. Each account action carries its row in the list
 * as data, and the entry for no default carries -1; changeActiveAccount() reads that number back
 * from the sender. Signals from the account list and a choice in the menu both end in
 * defaultAccountChanged(), which rebuilds the entries and then sets the button's text and icon.
 */
#include "AccountsMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "accounts/AccountList.h"

namespace {
QString profileInUseFilter(const QString& name, bool inUse)
{
    return inUse ? QObject::tr("%1 (in use)").arg(name) : name;
}

QIcon faceOf(const MinecraftAccount::Ptr& account)
{
    const QPixmap face = account->getFace(64, 64);
    return face.isNull() ? QIcon::fromTheme("noaccount") : QIcon(face);
}
}  // namespace

AccountsMenu::AccountsMenu(AccountList* accounts, Actions actions, QWidget* window)
    : QObject(window), m_accounts(accounts), m_actions(actions), m_window(window)
{
    // A long list scrolls.
    m_actions.menu->setStyleSheet("QMenu { menu-scrollable: 1; }");
    connect(m_actions.noDefaultAccount, &QAction::triggered, this, &AccountsMenu::changeActiveAccount);
    connect(accounts, &AccountList::defaultAccountChanged, this, &AccountsMenu::defaultAccountChanged);
    // The entries hold row numbers, so a changed list needs a rebuild even when the default
    // account stays the same.
    connect(accounts, &AccountList::listChanged, this, &AccountsMenu::defaultAccountChanged);
    // The first build also gives the entry for no default its -1, which changeActiveAccount()
    // relies on.
    defaultAccountChanged();
}

void AccountsMenu::retranslate()
{
    if (const MinecraftAccount::Ptr account = m_accounts->defaultAccount())
        m_actions.button->setText(profileInUseFilter(account->displayName(), account->isInUse()));
}

void AccountsMenu::repopulate()
{
    QMenu* menu = m_actions.menu;
    menu->clear();
    if (m_buttonMenu) {
        m_buttonMenu->clear();
    } else {
        // Made on the first build only; later builds empty and refill it, so the button keeps its
        // menu.
        m_buttonMenu = new QMenu(m_window);
        m_actions.button->setMenu(m_buttonMenu);
    }

    const MinecraftAccount::Ptr defaultAccount = m_accounts->defaultAccount();
    if (defaultAccount)
        m_actions.button->setText(profileInUseFilter(defaultAccount->displayName(), defaultAccount->isInUse()));

    // The previous entries may be the sender of the running change, so they go later.
    if (m_group) {
        // This action outlives the group, so it is taken out first; the old account actions are
        // children of the group and go with it.
        m_group->removeAction(m_actions.noDefaultAccount);
        m_group->deleteLater();
    }
    m_group = new QActionGroup(this);
    m_group->setExclusive(true);

    if (m_accounts->count() == 0) {
        m_actions.noAccountsAdded->setEnabled(false);
        menu->addAction(m_actions.noAccountsAdded);
    }
    for (int row = 0; row < m_accounts->count(); ++row) {
        const MinecraftAccount::Ptr& account = m_accounts->at(row);
        auto* action = new QAction(profileInUseFilter(account->displayName(), account->isInUse()), m_group);
        action->setData(row);
        action->setCheckable(true);
        action->setActionGroup(m_group);
        action->setChecked(defaultAccount == account);
        action->setIcon(faceOf(account));
        // Rows 0 to 8 get Ctrl+1 to Ctrl+9; later rows have no shortcut.
        if (row < 9)
            action->setShortcut(QKeySequence(tr("Ctrl+%1").arg(row + 1)));
        menu->addAction(action);
        connect(action, &QAction::triggered, this, &AccountsMenu::changeActiveAccount);
    }

    menu->addSeparator();
    m_actions.noDefaultAccount->setData(-1);
    m_actions.noDefaultAccount->setChecked(!defaultAccount);
    m_actions.noDefaultAccount->setActionGroup(m_group);
    menu->addAction(m_actions.noDefaultAccount);
    menu->addSeparator();
    menu->addAction(m_actions.manageAccounts);
    m_buttonMenu->addActions(menu->actions());
}

void AccountsMenu::defaultAccountChanged()
{
    // The rebuild names the button only when there is a default account, so the case without one
    // is handled below.
    repopulate();
    const MinecraftAccount::Ptr account = m_accounts->defaultAccount();
    if (!account) {
        m_actions.button->setIcon(QIcon::fromTheme("noaccount"));
        m_actions.button->setText(tr("Accounts"));
        return;
    }
    m_actions.button->setText(profileInUseFilter(account->displayName(), account->isInUse()));
    m_actions.button->setIcon(faceOf(account));
}

void AccountsMenu::changeActiveAccount()
{
    auto* action = qobject_cast<QAction*>(sender());
    // An action without a number as data is ignored; otherwise toInt() would turn the missing
    // value into 0 and choose the first account.
    if (!action || action->data().typeId() != QMetaType::Int)
        return;
    const int row = action->data().toInt();
    if (row == -1)
        m_accounts->setDefaultAccount(nullptr);
    else if (row >= 0 && row < m_accounts->count())
        m_accounts->setDefaultAccount(m_accounts->at(row));
    else
        return;
    defaultAccountChanged();
}
