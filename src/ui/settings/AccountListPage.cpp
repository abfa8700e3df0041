/*
 * Shows the launcher's accounts in a table and turns its buttons and menu entries into calls on
 * the shared account list. Apart from adding, which runs a dialog first, the operations start from
 * the selected row, and the page changes no account row itself: the list emits its change signals
 * and updateButtonStates then recomputes what is enabled. Microsoft sign-in follows a separate
 * path, where updateSignInState decides between an enabled button and a hint that explains why it
 * is off. Widgets are created in setupUi and get their texts in retranslateUi, so the first must
 * run before the second.
 */
#include "AccountListPage.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include "accounts/AccountList.h"
#include "ui/accounts/ChooseOfflineNameDialog.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/widgets/VersionListView.h"
#include "ui/widgets/WideBar.h"

// Takes over both dialog callbacks by move; either may be empty, which hides or disables its
// action. The order below matters: widgets first, then the model, then whatever depends on the
// model.
AccountListPage::AccountListPage(AccountList* accounts, SignInDialog signIn, SkinsDialog skins, QWidget* parent)
    : QMainWindow(parent), m_accounts(accounts), m_signIn(std::move(signIn)), m_skins(std::move(skins))
{
    setupUi();

    listView->setEmptyMode(VersionListView::EmptyText);
    listView->setContextMenuPolicy(Qt::CustomContextMenu);
    // Must come before the header and selection calls below: the header has no sections to
    // configure until a model is set, and setModel installs a new selection model, so a connection
    // to the earlier one would never fire.
    listView->setModel(m_accounts);
    listView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    listView->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    listView->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    listView->setSelectionMode(QAbstractItemView::SingleSelection);

    connect(listView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &AccountListPage::updateButtonStates);
    connect(listView, &QWidget::customContextMenuRequested, this, &AccountListPage::ShowContextMenu);
    // Activating a row, for example by double click or Enter, makes that account the default
    // without going through the tool bar action.
    connect(listView, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { m_accounts->setDefaultAccount(m_accounts->at(index.row())); });
    // A model reset clears the selection without emitting selectionChanged, so list changes must
    // refresh the buttons as well. A new default matters too, since it drives "No Default".
    connect(m_accounts, &AccountList::listChanged, this, &AccountListPage::listChanged);
    connect(m_accounts, &AccountList::listActivityChanged, this, &AccountListPage::listChanged);
    connect(m_accounts, &AccountList::defaultAccountChanged, this, &AccountListPage::listChanged);
    connect(m_accounts, &AccountList::fileProblemChanged, this, &AccountListPage::showFileProblem);
    // A problem found before the connection above was made has sent this page no signal, so the
    // current state is read once here.
    showFileProblem();

    updateButtonStates();
    if (!m_signIn)
        actionAddMicrosoft->setVisible(false);
    retranslateUi();
    connect(actionAddMicrosoft, &QAction::triggered, this, &AccountListPage::addMicrosoftTriggered);
    connect(actionAddOffline, &QAction::triggered, this, &AccountListPage::addOfflineTriggered);
    connect(actionRemove, &QAction::triggered, this, &AccountListPage::removeTriggered);
    connect(actionRefresh, &QAction::triggered, this, &AccountListPage::refreshTriggered);
    connect(actionSetDefault, &QAction::triggered, this, &AccountListPage::setDefaultTriggered);
    connect(actionNoDefault, &QAction::triggered, this, &AccountListPage::noDefaultTriggered);
    connect(actionManageSkins, &QAction::triggered, this, &AccountListPage::manageSkinsTriggered);
    connect(actionMoveUp, &QAction::triggered, this, &AccountListPage::moveUpTriggered);
    connect(actionMoveDown, &QAction::triggered, this, &AccountListPage::moveDownTriggered);
}

// fromTheme gives a null icon when the theme lacks the name; the second name is looked up only
// then.
QIcon AccountListPage::icon() const
{
    const QIcon accounts = QIcon::fromTheme("accounts");
    return accounts.isNull() ? QIcon::fromTheme("noaccount") : accounts;
}

// Builds the widgets and actions without texts. Actions are children of the page, so they are
// destroyed with it, and both tool bar and context menu can use them.
void AccountListPage::setupUi()
{
    setObjectName("AccountListPage");
    resize(800, 600);
    const auto makeAction = [this](const char* name) {
        auto* action = new QAction(this);
        action->setObjectName(name);
        return action;
    };
    actionSetDefault = makeAction("actionSetDefault");
    actionNoDefault = makeAction("actionNoDefault");
    // The check mark shows a state, "there is no default account", which updateButtonStates keeps
    // in step with the list.
    actionNoDefault->setCheckable(true);
    actionManageSkins = makeAction("actionManageSkins");
    actionAddMicrosoft = makeAction("actionAddMicrosoft");
    actionAddOffline = makeAction("actionAddOffline");
    actionRefresh = makeAction("actionRefresh");
    actionRemove = makeAction("actionRemove");
    actionMoveUp = makeAction("actionMoveUp");
    actionMoveDown = makeAction("actionMoveDown");

    auto* central = new QWidget(this);
    central->setObjectName("centralwidget");
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    // Shown only while the accounts file cannot be used or saved.
    fileProblemLabel = new QLabel(central);
    fileProblemLabel->setObjectName("fileProblemLabel");
    // Wrapping keeps a long message from forcing the page wider; selectable text lets the user
    // copy it.
    fileProblemLabel->setWordWrap(true);
    fileProblemLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fileProblemLabel->setFrameShape(QFrame::StyledPanel);
    fileProblemLabel->setMargin(6);
    fileProblemLabel->setVisible(false);
    outer->addWidget(fileProblemLabel);
    // Shown while Microsoft sign-in cannot start, with the way to make it work.
    signInHintLabel = new QLabel(central);
    signInHintLabel->setObjectName("signInHintLabel");
    signInHintLabel->setWordWrap(true);
    signInHintLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    signInHintLabel->setFrameShape(QFrame::StyledPanel);
    signInHintLabel->setMargin(6);
    signInHintLabel->setVisible(false);
    outer->addWidget(signInHintLabel);
    auto* layout = new QHBoxLayout();
    layout->setObjectName("horizontalLayout");
    layout->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(layout);
    listView = new VersionListView(central);
    listView->setObjectName("listView");
    listView->setAlternatingRowColors(true);
    listView->setRootIsDecorated(false);
    listView->setItemsExpandable(false);
    listView->setAllColumnsShowFocus(true);
    // The constructor gives the spare width to column 0; a stretching last section would compete
    // with it for that space.
    listView->header()->setStretchLastSection(false);
    layout->addWidget(listView);
    setCentralWidget(central);

    toolBar = new WideBar(this);
    toolBar->setObjectName("toolBar");
    addToolBar(Qt::RightToolBarArea, toolBar);
    for (QAction* action : {actionAddMicrosoft, actionAddOffline, actionRefresh, actionRemove, actionSetDefault,
                            actionNoDefault, actionMoveUp, actionMoveDown})
        toolBar->addAction(action);
    toolBar->addSeparator();
    toolBar->addAction(actionManageSkins);
}

// Sets the texts at construction and again on each language change, so it must stay repeatable.
void AccountListPage::retranslateUi()
{
    actionSetDefault->setText(tr("&Set Default"));
    actionNoDefault->setText(tr("&No Default"));
    actionManageSkins->setText(tr("&Manage Skins"));
    actionManageSkins->setToolTip(tr("Manage Skins"));
    actionAddMicrosoft->setText(tr("&Add Microsoft"));
    signInHintLabel->setText(
        tr("This build of the launcher has no Microsoft application ID, which Microsoft sign-in needs. You can "
           "enter one under Settings \u203a Services, \"Microsoft Authentication\". Then \"Add Microsoft\" "
           "works; offline accounts need no ID."));
    actionAddOffline->setText(tr("Add &Offline"));
    actionRefresh->setText(tr("&Refresh"));
    actionRefresh->setToolTip(tr("Refresh the account tokens"));
    actionRemove->setText(tr("Remo&ve"));
    actionMoveUp->setText(tr("Move &Up"));
    actionMoveDown->setText(tr("Move &Down"));
    toolBar->setWindowTitle(tr("Accounts"));
    listView->setEmptyString(
        tr("Welcome!\nIf you're new here, you can select the \"Add Microsoft\" button to link your Microsoft "
           "account."));
    // The tooltip of "Add Microsoft" is translated text as well, but it depends on the sign-in
    // state, so it is renewed there.
    updateSignInState();
}

// Installs or replaces the probe and applies its answer at once. Until this is called, sign-in
// counts as available whenever there is a sign-in dialog.
void AccountListPage::setSignInAvailable(SignInAvailable available)
{
    m_signInAvailable = std::move(available);
    updateSignInState();
}

bool AccountListPage::signInAvailable() const
{
    // No dialog gives false whatever the probe would say; a dialog without a probe gives true;
    // with both, the probe is asked afresh on each call, so the answer is not cached.
    return m_signIn && (!m_signInAvailable || m_signInAvailable());
}

void AccountListPage::updateSignInState()
{
    const bool available = signInAvailable();
    actionAddMicrosoft->setEnabled(available);
    actionAddMicrosoft->setToolTip(available ? QString() : tr("No Microsoft Authentication client ID was set."));
    // The hint needs a dialog that exists but cannot start. Without a dialog the button is hidden,
    // and advice on enabling it would be pointless.
    signInHintLabel->setVisible(m_signIn && !available);
}

void AccountListPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QMainWindow::changeEvent(event);
}

QMenu* AccountListPage::createPopupMenu()
{
    // The tool bar holds every operation of the page, so it cannot be hidden.
    QMenu* menu = QMainWindow::createPopupMenu();
    // QMainWindow returns null when it has nothing to list. Removing the action only takes it out
    // of this menu; the tool bar still owns it.
    if (menu)
        menu->removeAction(toolBar->toggleViewAction());
    return menu;
}

// The menu is built anew for each request and shows the tool bar's actions with their current
// enabled state. exec blocks until it closes, after which it is deleted here.
void AccountListPage::ShowContextMenu(const QPoint& pos)
{
    QMenu* menu = toolBar->createContextMenu(this, tr("Context menu"));
    menu->exec(listView->mapToGlobal(pos));
    delete menu;
}

void AccountListPage::listChanged()
{
    updateButtonStates();
}

// An empty text means there is no problem and hides the label, so a solved problem clears itself
// on the next signal.
void AccountListPage::showFileProblem()
{
    const QString problem = m_accounts->fileProblem();
    fileProblemLabel->setText(problem);
    fileProblemLabel->setVisible(!problem.isEmpty());
}

QModelIndex AccountListPage::selectedIndex() const
{
    // One selected row can yield an index for each of its columns. Callers need only the row or
    // the account behind it, so the first index is enough.
    const QModelIndexList selected = listView->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

// Null when nothing is selected. Handlers test for that themselves, since an action can be
// triggered without a selection check of its own.
MinecraftAccount::Ptr AccountListPage::selectedAccount() const
{
    const QModelIndex index = selectedIndex();
    if (!index.isValid())
        return {};
    return index.data(AccountList::PointerRole).value<MinecraftAccount::Ptr>();
}

// Recomputes all selection-dependent actions from scratch, so it can be called at any time and in
// any order. An account that is active right now can be neither removed, made default, refreshed
// nor given skins, but it can still be moved.
void AccountListPage::updateButtonStates()
{
    const MinecraftAccount::Ptr account = selectedAccount();
    const bool usable = account && !account->isActive();
    const bool online = usable && account->kind() != AccountKind::Offline;
    actionRemove->setEnabled(usable);
    actionSetDefault->setEnabled(usable);
    // Offline accounts get neither skins nor refresh; skins also need the callback.
    actionManageSkins->setEnabled(online && m_skins);
    actionRefresh->setEnabled(online);
    const bool hasDefault = m_accounts->defaultAccount() != nullptr;
    actionNoDefault->setEnabled(hasDefault);
    // setChecked emits toggled, not triggered, so this cannot call noDefaultTriggered again.
    actionNoDefault->setChecked(!hasDefault);
    // With three accounts and row 2 selected, up is on (2 > 0) and down is off (2 < 2 fails). With
    // a single account both are off.
    const int row = account ? selectedIndex().row() : -1;
    actionMoveUp->setEnabled(account && row > 0);
    actionMoveDown->setEnabled(account && row < m_accounts->count() - 1);
}

void AccountListPage::addAndMaybeMakeDefault(const MinecraftAccount::Ptr& account)
{
    m_accounts->addAccount(account);
    // Counted after adding: going from 0 to 1 makes the account the default, while going from 1 to
    // 2 leaves the present choice, including "no default", alone.
    if (m_accounts->count() == 1)
        m_accounts->setDefaultAccount(account);
}

void AccountListPage::addMicrosoftTriggered()
{
    // Asked again because the button reflects the last update, and the client ID may have been
    // cleared since.
    if (!signInAvailable())
        return;
    if (const MinecraftAccount::Ptr account = m_signIn(this))
        addAndMaybeMakeDefault(account);
}

// Nothing is added when the dialog is cancelled or no account can be created for the name. The
// login is started before the account joins the list, so it is ready when the list announces it.
void AccountListPage::addOfflineTriggered()
{
    ChooseOfflineNameDialog dialog(tr("Please enter your desired username to add your offline account."), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const MinecraftAccount::Ptr account = MinecraftAccount::createOffline(dialog.getUsername());
    if (!account)
        return;
    // An offline flow has no steps: it marks the account ready at once.
    account->login(false)->start();
    addAndMaybeMakeDefault(account);
}

void AccountListPage::removeTriggered()
{
    // The very account asked about: rows may change while the question is open.
    const MinecraftAccount::Ptr account = selectedAccount();
    if (!account)
        return;
    QMessageBox* box =
        CustomMessageBox::selectable(this, tr("Remove account?"), tr("Do you really want to delete this account?"),
                                     QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // "No" is the preselected button, and any answer other than "Yes" keeps the account. exec
    // blocks, so the box can be released right after it.
    const int answer = box->exec();
    box->deleteLater();
    if (answer == QMessageBox::Yes)
        m_accounts->removeAccount(account);
}

void AccountListPage::refreshTriggered()
{
    if (const MinecraftAccount::Ptr account = selectedAccount())
        m_accounts->requestRefresh(account->internalId());
}

void AccountListPage::setDefaultTriggered()
{
    if (const MinecraftAccount::Ptr account = selectedAccount())
        m_accounts->setDefaultAccount(account);
}

void AccountListPage::noDefaultTriggered()
{
    m_accounts->setDefaultAccount(nullptr);
}

void AccountListPage::manageSkinsTriggered()
{
    // Calling an empty std::function throws, hence the second test beside the one for a selection.
    if (const MinecraftAccount::Ptr account = selectedAccount(); account && m_skins)
        m_skins(this, account);
}

// The offset is counted in rows: -1 is one place towards the top, 1 in moveDownTriggered one
// towards the bottom. The ends of the list are guarded by the enabled state set in
// updateButtonStates.
void AccountListPage::moveUpTriggered()
{
    const QModelIndex index = selectedIndex();
    if (index.isValid())
        m_accounts->moveAccount(index, -1);
}

void AccountListPage::moveDownTriggered()
{
    const QModelIndex index = selectedIndex();
    if (index.isValid())
        m_accounts->moveAccount(index, 1);
}
