/*
 * Holds the accounts as a flat table model, with one of them at most as the default, and keeps
 * them in step with the accounts file. Changes to the list or the default end in onListChanged or
 * onDefaultAccountChanged, which save first if autosave is on and then signal. Accounts report
 * their own changes and activity through the connections made in connectAccount, and the activity
 * is summed up in one counter. Loading fills the list inside a model reset and works out whether
 * the file already holds what a save would write.
 */
#include "AccountList.h"

#include <QCoreApplication>
#include <QIcon>
#include <QSize>
#include <QtDebug>

namespace {
// data and headerData answer for columns 0 to 2; a new column needs a case in both.
constexpr int columns = 3;
}  // namespace

AccountList::AccountList(QObject* parent) : QAbstractListModel(parent)
{
    connect(&m_file, &AccountsFile::problemChanged, this, &AccountList::fileProblemChanged);
}

// Only remembers the path; nothing is read until loadList or loadFrom is called.
void AccountList::setListFilePath(QString path, bool autosave)
{
    m_file.setPath(std::move(path));
    m_autosave = autosave;
}

// An empty id would match the first account that has none, so callers check for that before they
// ask.
int AccountList::findAccountByProfileId(const QString& profileId) const
{
    for (int i = 0; i < count(); i++) {
        if (m_accounts.at(i)->profileId() == profileId)
            return i;
    }
    return -1;
}

// Compares the objects themselves, not their ids: two accounts with the same profile are different
// here.
int AccountList::indexOf(const MinecraftAccount* account) const
{
    for (int i = 0; i < count(); i++) {
        if (m_accounts.at(i).get() == account)
            return i;
    }
    return -1;
}

// The first match in list order wins if several accounts share a name.
MinecraftAccount::Ptr AccountList::getAccountByProfileName(const QString& name) const
{
    for (const auto& account : m_accounts) {
        if (account->profileName() == name)
            return account;
    }
    return nullptr;
}

QStringList AccountList::profileNames() const
{
    QStringList names;
    for (const auto& account : m_accounts)
        names.append(account->profileName());
    return names;
}

// Kept for accounts that join later, and handed at once to those already listed.
void AccountList::setSignInReplyRoute(SignInReplyRoute* route)
{
    m_signInReplyRoute = route;
    for (const MinecraftAccount::Ptr& account : std::as_const(m_accounts))
        account->setSignInReplyRoute(route);
}

// Here a null network is passed on to the listed accounts, unlike in connectAccount.
void AccountList::setSignInNetwork(const Net::Context* net)
{
    m_signInNetwork = net;
    for (const MinecraftAccount::Ptr& account : std::as_const(m_accounts))
        account->setSignInNetwork(net);
}

// Runs once for each account that joins. A second connection would deliver every signal twice and
// count its activity double; accounts that leave are disconnected in turn.
void AccountList::connectAccount(const MinecraftAccount::Ptr& account)
{
    account->setSignInReplyRoute(m_signInReplyRoute);
    // An account made with a network of its own keeps it when the list has none.
    if (m_signInNetwork)
        account->setSignInNetwork(m_signInNetwork);
    connect(account.get(), &MinecraftAccount::changed, this, &AccountList::accountChanged);
    connect(account.get(), &MinecraftAccount::activityChanged, this, &AccountList::accountActivityChanged);
}

void AccountList::saveIfAutosave()
{
    if (m_autosave)
        saveList();
}

// Accepts the -1 of a failed lookup, so callers can pass the result of indexOf unchecked.
void AccountList::emitRowChanged(int row)
{
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, columns - 1));
}

// The same object is ignored, one with a known profile id takes over the row of the old account,
// and anything else is appended. Accounts without a profile id are not matched to each other, so
// several can be listed.
void AccountList::addAccount(MinecraftAccount::Ptr account)
{
    if (indexOf(account.get()) != -1) {
        qDebug() << "Tried to add account that's already on the accounts list!";
        return;
    }
    connectAccount(account);
    const QString profileId = account->profileId();
    const int existing = profileId.isEmpty() ? -1 : findAccountByProfileId(profileId);
    if (existing != -1) {
        qDebug() << "Replacing old account with a new one with the same profile ID!";
        // This reference keeps the old account alive after its row is overwritten; the comparison
        // with the default and the disconnect still need it.
        MinecraftAccount::Ptr old = m_accounts.at(existing);
        // Its sign-ins end while the list still counts their activity.
        old->stopFlows();
        m_accounts[existing] = account;
        if (m_defaultAccount == old)
            m_defaultAccount = account;
        disconnect(old.get(), nullptr, this, nullptr);
        emitRowChanged(existing);
    } else {
        qDebug() << "Inserting account at index" << count();
        // First and last row are both the current count, which announces one row at the end: with
        // two accounts the new row is 2.
        beginInsertRows(QModelIndex(), count(), count());
        m_accounts.append(account);
        endInsertRows();
    }
    onListChanged();
}

void AccountList::removeAccount(QModelIndex index)
{
    if (!index.isValid() || index.row() >= count())
        return;
    const int row = index.row();
    // A copy of the pointer, so the account outlives its removal from the list.
    MinecraftAccount::Ptr account = m_accounts.at(row);
    // Its sign-ins end while the list still counts their activity.
    account->stopFlows();
    // Done before the removal is announced, so whoever hears of the lost default still finds a
    // consistent model with the account in it. With autosave the file is written here and again
    // after the removal.
    if (account == m_defaultAccount) {
        m_defaultAccount.reset();
        onDefaultAccountChanged();
    }
    disconnect(account.get(), nullptr, this, nullptr);
    beginRemoveRows(QModelIndex(), row, row);
    m_accounts.removeAt(row);
    endRemoveRows();
    onListChanged();
}

void AccountList::removeAccount(const MinecraftAccount::Ptr& account)
{
    const int row = indexOf(account.get());
    if (row != -1)
        removeAccount(index(row));
}

// A target outside the list is ignored, not moved to the nearest end.
void AccountList::moveAccount(QModelIndex index, int delta)
{
    if (!index.isValid())
        return;
    const int row = index.row();
    const int target = row + delta;
    if (row < 0 || row >= count() || target < 0 || target >= count())
        return;
    // Qt counts the destination before the row is taken out, so moving down needs one more. Moving
    // row 1 of three down gives target 2 and destination 3; moving it up gives 0 for both.
    const int destination = delta > 0 ? target + 1 : target;
    // Qt refuses a move that changes nothing, so a delta of 0 ends here with the list as it was.
    if (!beginMoveRows(QModelIndex(), row, row, QModelIndex(), destination)) {
        qCritical() << "AccountList: failed to move account from" << row << "to" << target
                    << QString("(%1 accounts in total)").arg(count());
        return;
    }
    m_accounts.move(row, target);
    endMoveRows();
    onListChanged();
}

// Null clears the default, and an account that is not in the list is ignored. Setting the present
// default again neither saves nor signals.
void AccountList::setDefaultAccount(MinecraftAccount::Ptr account)
{
    if (!account) {
        if (!m_defaultAccount)
            return;
        // Looked up before the reset, which loses the pointer needed to find the row.
        const int oldRow = indexOf(m_defaultAccount.get());
        m_defaultAccount.reset();
        emitRowChanged(oldRow);
        onDefaultAccountChanged();
        return;
    }
    const int newRow = indexOf(account.get());
    if (newRow == -1 || account == m_defaultAccount)
        return;
    const int oldRow = m_defaultAccount ? indexOf(m_defaultAccount.get()) : -1;
    m_defaultAccount = account;
    // Both rows are announced because the check mark leaves one and appears in the other; oldRow
    // is -1 if there was no default.
    emitRowChanged(oldRow);
    emitRowChanged(newRow);
    onDefaultAccountChanged();
}

// Saving comes first, so listeners run after the file was tried. A failed save does not hold back
// the signal.
void AccountList::onListChanged()
{
    saveIfAutosave();
    emit listChanged();
}

void AccountList::onDefaultAccountChanged()
{
    saveIfAutosave();
    emit defaultAccountChanged();
}

// An account's data is part of the file, so a change in one account counts as a change of the
// list.
void AccountList::accountChanged()
{
    onListChanged();
}

void AccountList::accountActivityChanged(bool active)
{
    // sender() is set only while a signal is being delivered, so this must not be called directly.
    // An account no longer listed is not counted, which is why stopFlows has to run before an
    // account leaves its row.
    const int row = indexOf(qobject_cast<MinecraftAccount*>(sender()));
    if (row == -1)
        return;
    emitRowChanged(row);
    emit listActivityChanged();
    if (active)
        beginActivity();
    else
        endActivity();
}

// Only the step from 0 to 1 is signalled; a second account starting work just raises the count.
void AccountList::beginActivity()
{
    if (m_activityCount++ == 0)
        emit activityChanged(true);
}

void AccountList::endActivity()
{
    // Guards against an end without a beginning, which would put the count off for all later
    // activity.
    if (m_activityCount == 0) {
        qWarning() << "Activity count would become below zero";
        return;
    }
    if (--m_activityCount == 0)
        emit activityChanged(false);
}

bool AccountList::loadList()
{
    if (m_file.path().isEmpty()) {
        qCritical() << "Can't load Mojang account list. No file path given and no default set.";
        return false;
    }
    // Reading needs only the path and taking over the result is a step of its own, so loadFrom
    // also serves a read made elsewhere.
    return loadFrom(AccountsFile::readAt(m_file.path()));
}

// If the file gives no root object, the list stays as it was.
bool AccountList::loadFrom(AccountsFile::Read read)
{
    std::optional<QJsonObject> root = m_file.take(std::move(read));
    return root && loadV3(*root);
}

// Expects an empty list: accounts are appended to what is there, and the comparison at the end
// pairs saved and opened entries by index.
bool AccountList::loadV3(QJsonObject& root)
{
    beginResetModel();
    // Whether a save would store what the file holds; then the first save with nothing changed writes nothing.
    bool asWritten = true;
    QList<QJsonObject> openedEntries;
    for (const QJsonObject& entry : AccountsFile::storedEntries(root)) {
        const QJsonObject opened = m_file.opened(entry);
        MinecraftAccount::Ptr account = MinecraftAccount::loadFromJsonV3(opened);
        // A skipped entry would be missing from the next save, so the file no longer counts as
        // written by one. The same holds for the duplicate below.
        if (!account) {
            qWarning() << "Failed to load an account.";
            asWritten = false;
            continue;
        }
        const QString profileId = account->profileId();
        // The first entry with a profile id wins; later ones are left out, even if marked active.
        if (!profileId.isEmpty() && findAccountByProfileId(profileId) != -1) {
            asWritten = false;
            continue;
        }
        asWritten = asWritten && m_file.storedAsSaved(entry, opened);
        connectAccount(account);
        m_accounts.append(account);
        openedEntries.append(opened);
        // If several kept entries are marked active, the last one becomes the default.
        if (AccountsFile::isActive(entry))
            m_defaultAccount = account;
    }
    endResetModel();
    const QList<QJsonObject> entries = entriesToSave();
    // Each listed account added one opened entry, so the indexes match. Comparing the contents
    // catches what reading changed, such as an upgraded texture address, and the loop stops at the
    // first difference.
    for (qsizetype i = 0; asWritten && i < entries.size(); ++i)
        asWritten = entries.at(i) == openedEntries.at(i);
    asWritten = asWritten && AccountsFile::rootAsSaved(root);
    m_file.setSavedDigest(asWritten ? AccountsFile::digestOf(entries) : QByteArray());
    return true;
}

bool AccountList::saveList()
{
    if (m_file.path().isEmpty()) {
        qCritical() << "Can't save Mojang account list. No file path given and no default set.";
        return false;
    }
    return m_file.write(entriesToSave());
}

// Keeps the order of the rows, so moving an account also changes what is saved.
QList<QJsonObject> AccountList::entriesToSave() const
{
    QList<QJsonObject> entries;
    for (const auto& account : m_accounts)
        entries.append(AccountsFile::entryOf(account, account == m_defaultAccount));
    return entries;
}

int AccountList::rowCount(const QModelIndex& parent) const
{
    // A valid parent is an account, and accounts have no children; only the root has rows.
    return parent.isValid() ? 0 : count();
}

int AccountList::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns;
}

QVariant AccountList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const MinecraftAccount::Ptr& account = m_accounts.at(index.row());
    // Answered before the column is looked at, so any cell of a row yields its account.
    if (role == PointerRole)
        return QVariant::fromValue(account);
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            if (column == 0)
                return account->profileName();
            if (column == 1) {
                switch (account->kind()) {
                    case AccountKind::Microsoft:
                        return tr("MSA", "Account type");
                    case AccountKind::Offline:
                        return tr("Offline", "Account type");
                }
                // Reached only for a value outside the enumeration, as the switch has no default.
                return tr("Unknown", "Account type");
            }
            if (column == 2)
                return getAccountStatus(account->accountState());
            return {};
        case Qt::DecorationRole: {
            if (column != 0)
                return {};
            // Without a face to show, the themed icon of the same size takes its place.
            const QPixmap face = account->getFace(24, 24);
            if (!face.isNull())
                return face;
            return QIcon::fromTheme("noaccount").pixmap(24, 24);
        }
        case Qt::CheckStateRole:
            if (column != 0)
                return {};
            // The check mark in the first column is the default account, which setData changes in
            // turn.
            return account == m_defaultAccount ? Qt::Checked : Qt::Unchecked;
        case Qt::SizeHintRole:
            if (column != 0)
                return {};
            return QSize(0, 30);
        default:
            return {};
    }
}

bool AccountList::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return false;
    if (role == Qt::CheckStateRole) {
        const MinecraftAccount::Ptr account = m_accounts.at(index.row());
        // Checking a row makes it the default and unchecks the previous one through
        // setDefaultAccount. Unchecking clears the default only if this row holds it.
        if (value.toInt() == Qt::Checked)
            setDefaultAccount(account);
        else if (account == m_defaultAccount)
            setDefaultAccount(nullptr);
    }
    // Sent even when nothing was changed, so a view reads the stored state again.
    emitRowChanged(index.row());
    return true;
}

// Sections past the last column and other roles get an empty value.
QVariant AccountList::headerData(int section, Qt::Orientation, int role) const
{
    if (role == Qt::DisplayRole) {
        switch (section) {
            case 0:
                return tr("Username");
            case 1:
                return tr("Type");
            case 2:
                return tr("Status");
        }
    } else if (role == Qt::ToolTipRole) {
        switch (section) {
            case 0:
                return tr("Minecraft username associated with the account.");
            case 1:
                return tr("Type of the account (MSA or Offline)");
            case 2:
                return tr("Current status of the account.");
        }
    }
    return {};
}

Qt::ItemFlags AccountList::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return Qt::NoItemFlags;
    // These hold for the whole row, but data gives a check state only for the first column, so the
    // box appears just there.
    return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
}

// A free function without tr, hence the context "AccountList" spelled out in each call. The cases
// cover the whole enumeration and the last line catches other values; a new state needs its own
// text here.
QString getAccountStatus(AccountState state)
{
    switch (state) {
        case AccountState::Unchecked:
            return QCoreApplication::translate("AccountList", "Unchecked", "Account status");
        case AccountState::Offline:
            return QCoreApplication::translate("AccountList", "Offline", "Account status");
        case AccountState::Working:
            return QCoreApplication::translate("AccountList", "Working", "Account status");
        case AccountState::Ready:
            return QCoreApplication::translate("AccountList", "Ready", "Account status");
        case AccountState::Disabled:
            return QCoreApplication::translate("AccountList", "Disabled", "Account status");
        case AccountState::Errored:
            return QCoreApplication::translate("AccountList", "Errored", "Account status");
        case AccountState::Expired:
            return QCoreApplication::translate("AccountList", "Expired", "Account status");
        case AccountState::Gone:
            return QCoreApplication::translate("AccountList", "Gone", "Account status");
    }
    return QCoreApplication::translate("AccountList", "Unknown", "Account status");
}
