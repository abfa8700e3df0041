#include "AccountList.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSize>
#include <QtDebug>

#include "accounts/AccountFileSecrets.h"
#include "filesystem/FileIO.h"
#include "filesystem/TSaveFile.h"
#include "platform/MoveWithoutReplacing.h"

namespace {
constexpr int columns = 3;
// Set-aside names are tried in turn; none is ever overwritten.
constexpr int setAsideAttempts = 100;

QString setAsideName(int attempt)
{
    return attempt == 0 ? QStringLiteral("accounts-old.json") : QStringLiteral("accounts-old-%1.json").arg(attempt);
}
}  // namespace

AccountList::AccountList(QObject* parent)
    : QAbstractListModel(parent), m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    m_cycleTimer.setSingleShot(true);
    m_nextTimer.setSingleShot(true);
    connect(&m_cycleTimer, &QTimer::timeout, this, &AccountList::fillQueue);
    connect(&m_nextTimer, &QTimer::timeout, this, &AccountList::tryNext);
}

void AccountList::setListFilePath(QString path, bool autosave)
{
    m_listFilePath = std::move(path);
    m_autosave = autosave;
    m_savedDigest.clear();
}

int AccountList::findAccountByProfileId(const QString& profileId) const
{
    for (int i = 0; i < count(); i++) {
        if (m_accounts.at(i)->profileId() == profileId)
            return i;
    }
    return -1;
}

int AccountList::indexOf(const MinecraftAccount* account) const
{
    for (int i = 0; i < count(); i++) {
        if (m_accounts.at(i).get() == account)
            return i;
    }
    return -1;
}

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

void AccountList::setSignInReplyRoute(SignInReplyRoute* route)
{
    m_signInReplyRoute = route;
    for (const MinecraftAccount::Ptr& account : std::as_const(m_accounts))
        account->setSignInReplyRoute(route);
}

void AccountList::setSignInNetwork(const Net::Context* net)
{
    m_signInNetwork = net;
    for (const MinecraftAccount::Ptr& account : std::as_const(m_accounts))
        account->setSignInNetwork(net);
}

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

void AccountList::emitRowChanged(int row)
{
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, columns - 1));
}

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
    MinecraftAccount::Ptr account = m_accounts.at(row);
    // Its sign-ins end while the list still counts their activity.
    account->stopFlows();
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

void AccountList::moveAccount(QModelIndex index, int delta)
{
    if (!index.isValid())
        return;
    const int row = index.row();
    const int target = row + delta;
    if (row < 0 || row >= count() || target < 0 || target >= count())
        return;
    const int destination = delta > 0 ? target + 1 : target;
    if (!beginMoveRows(QModelIndex(), row, row, QModelIndex(), destination)) {
        qCritical() << "AccountList: failed to move account from" << row << "to" << target
                    << QString("(%1 accounts in total)").arg(count());
        return;
    }
    m_accounts.move(row, target);
    endMoveRows();
    onListChanged();
}

void AccountList::setDefaultAccount(MinecraftAccount::Ptr account)
{
    if (!account) {
        if (!m_defaultAccount)
            return;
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
    emitRowChanged(oldRow);
    emitRowChanged(newRow);
    onDefaultAccountChanged();
}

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

void AccountList::accountChanged()
{
    onListChanged();
}

void AccountList::accountActivityChanged(bool active)
{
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

void AccountList::beginActivity()
{
    if (m_activityCount++ == 0)
        emit activityChanged(true);
}

void AccountList::endActivity()
{
    if (m_activityCount == 0) {
        qWarning() << "Activity count would become below zero";
        return;
    }
    if (--m_activityCount == 0)
        emit activityChanged(false);
}

void AccountList::setFileProblem(const QString& text)
{
    if (m_fileProblem == text)
        return;
    m_fileProblem = text;
    emit fileProblemChanged();
}

bool AccountList::setAsideUnusableFile(const QString& why, const QString& reason)
{
    m_saveBlocked = true;
    m_unusableWhy = why;
    m_unusableReason = reason;
    const QFileInfo info(m_listFilePath);
    if (!info.exists() && !info.isSymLink()) {
        // Someone took the file away: nothing stands in the way of a new one.
        qWarning() << "The unusable account list file" << m_listFilePath << "is gone; saving a new one.";
        m_saveBlocked = false;
        setFileProblem({});
        return true;
    }
    const QDir folder = info.absoluteDir();
    // Tokens stay private under the new name too.
    QFile::setPermissions(m_listFilePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (int attempt = 0; attempt < setAsideAttempts; attempt++) {
        const QString name = setAsideName(attempt);
        const Platform::MoveResult moved = Platform::moveWithoutReplacing(m_listFilePath, folder.filePath(name));
        if (moved == Platform::MoveResult::TargetExists)
            continue;
        if (moved == Platform::MoveResult::Moved) {
            qWarning().noquote() << why << "Existing one will be renamed to" << name;
            m_saveBlocked = false;
            setFileProblem(tr("The accounts file could not be used (%1). It was moved to %2; the accounts shown "
                              "here are saved to a new file.")
                               .arg(reason, QDir::toNativeSeparators(folder.filePath(name))));
            return true;
        }
        break;
    }
    qCritical() << "The account list file" << m_listFilePath
                << "could not be moved aside; the account list will not be saved over it.";
    setFileProblem(tr("The accounts file %1 could not be used (%2) and could not be moved aside, so account "
                      "changes cannot be saved. Move or delete that file; the next change is then saved.")
                       .arg(QDir::toNativeSeparators(info.absoluteFilePath()), reason));
    return false;
}

bool AccountList::loadList()
{
    if (m_listFilePath.isEmpty()) {
        qCritical() << "Can't load Mojang account list. No file path given and no default set.";
        return false;
    }
    QFile file(m_listFilePath);
    if (!file.open(QIODevice::ReadOnly)) {
        const QFileInfo info(m_listFilePath);
        if (!info.exists()) {
            // The first start: the first change writes the file.
            qDebug() << "No account list file at" << m_listFilePath << "yet.";
            return false;
        }
        qCritical().noquote()
            << QString("Failed to read the account list file %1 (%2).").arg(m_listFilePath, file.errorString());
        // What cannot be read must not be replaced either; a folder standing there is left alone.
        if (info.isFile())
            setAsideUnusableFile("Unreadable account list file.", tr("unreadable: %1").arg(file.errorString()));
        return false;
    }
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        qCritical().noquote()
            << QString("Failed to read the account list file %1 (%2).").arg(m_listFilePath, file.errorString());
        const QString reason = tr("unreadable: %1").arg(file.errorString());
        file.close();
        setAsideUnusableFile("Unreadable account list file.", reason);
        return false;
    }
    file.close();

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        qCritical().noquote()
            << QString("Failed to parse account list file: %1 at offset %2").arg(error.errorString()).arg(error.offset);
        setAsideUnusableFile("Unreadable account list file.", tr("not valid JSON: %1").arg(error.errorString()));
        return false;
    }
    if (!document.isObject()) {
        qCritical() << "Invalid account list JSON: Root should be an object.";
        setAsideUnusableFile("Unreadable account list file.", tr("no account list in it"));
        return false;
    }
    QJsonObject root = document.object();
    const QVariant version = root.value("formatVersion").toVariant();
    if (version.toInt() == 3)
        return loadV3(root);
    setAsideUnusableFile("Unknown format version when loading account list.",
                         tr("unknown format version %1").arg(version.toString()));
    return false;
}

bool AccountList::loadV3(QJsonObject& root)
{
    beginResetModel();
    // Whether a save would store what the file holds; then the first save with nothing changed writes nothing.
    bool asWritten = true;
    QList<QJsonObject> openedEntries;
    for (const QJsonValue& value : root.value("accounts").toArray()) {
        const QJsonObject entry = value.toObject();
        const QJsonObject opened = AccountFileSecrets::openTokens(entry, m_vault.get());
        MinecraftAccount::Ptr account = MinecraftAccount::loadFromJsonV3(opened);
        if (!account) {
            qWarning() << "Failed to load an account.";
            asWritten = false;
            continue;
        }
        const QString profileId = account->profileId();
        if (!profileId.isEmpty() && findAccountByProfileId(profileId) != -1) {
            asWritten = false;
            continue;
        }
        asWritten = asWritten && AccountFileSecrets::storedSealed(entry, opened, m_vault.get());
        connectAccount(account);
        m_accounts.append(account);
        openedEntries.append(opened);
        if (entry.value("active").toBool())
            m_defaultAccount = account;
    }
    endResetModel();
    for (qsizetype i = 0; asWritten && i < m_accounts.size(); ++i)
        asWritten = entryToSave(m_accounts.at(i)) == openedEntries.at(i);
    asWritten = asWritten && root.size() == 2 && root.value("formatVersion") == QJsonValue(3);
    m_savedDigest = asWritten ? contentDigest() : QByteArray();
    return true;
}

bool AccountList::saveList()
{
    if (m_listFilePath.isEmpty()) {
        qCritical() << "Can't save Mojang account list. No file path given and no default set.";
        return false;
    }
    // The unusable file may be movable by now.
    if (m_saveBlocked && !setAsideUnusableFile(m_unusableWhy, m_unusableReason)) {
        qCritical() << "Not saving the account list: the earlier file at" << m_listFilePath
                    << "could not be read or moved aside.";
        return false;
    }
    // A launch claims and frees its account, and a refresh may change nothing: the same content is not
    // written (and synced) again.
    const QByteArray digest = contentDigest();
    if (!m_saveBlocked && digest == m_savedDigest && QFileInfo::exists(m_listFilePath))
        return true;
    if (!FS::ensureFilePathExists(m_listFilePath))
        return false;
    qDebug() << "Writing account list to" << m_listFilePath;
    qDebug() << "Building JSON data structure.";
    QJsonObject root;
    root["formatVersion"] = 3;
    qDebug() << "Building account array.";
    QJsonArray accounts;
    for (const auto& account : m_accounts)
        accounts.append(AccountFileSecrets::sealTokens(entryToSave(account), m_vault.get()));
    root["accounts"] = accounts;
    qDebug() << "Writing account list to file.";

    TSaveFile file(m_listFilePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCritical().noquote()
            << QString("Failed to save the account list file %1 (%2).").arg(m_listFilePath, file.errorString());
        return false;
    }
    // Private before the first byte is written.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        qDebug() << "Failed to save accounts to" << m_listFilePath << "error:" << file.errorString();
        return false;
    }
    m_savedDigest = digest;
    qDebug() << "Saved account list to" << m_listFilePath;
    return true;
}

QJsonObject AccountList::entryToSave(const MinecraftAccount::Ptr& account) const
{
    QJsonObject entry = account->saveToJson();
    if (account == m_defaultAccount)
        entry["active"] = true;
    return entry;
}

QByteArray AccountList::contentDigest() const
{
    // Of the accounts before their tokens are sealed: sealing differs each time.
    QJsonArray accounts;
    for (const auto& account : m_accounts)
        accounts.append(entryToSave(account));
    return QCryptographicHash::hash(QJsonDocument(accounts).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256);
}

bool AccountList::dueForRefresh(const MinecraftAccount& account) const
{
    return account.shouldRefresh(m_clock());
}

void AccountList::fillQueue()
{
    if (m_defaultAccount && dueForRefresh(*m_defaultAccount)) {
        m_refreshQueue.append(m_defaultAccount->internalId());
        qDebug() << "AccountList: Queued default account with internal ID" << m_defaultAccount->internalId()
                 << "to refresh first";
    }
    for (const auto& account : m_accounts) {
        if (account != m_defaultAccount && dueForRefresh(*account))
            queueRefresh(account->internalId());
    }
    tryNext();
}

void AccountList::queueRefresh(QString internalId)
{
    if (m_refreshQueue.contains(internalId))
        return;
    m_refreshQueue.append(internalId);
    qDebug() << "AccountList: Queued account with internal ID" << internalId << "to refresh";
}

void AccountList::requestRefresh(QString internalId)
{
    m_refreshQueue.removeAll(internalId);
    m_refreshQueue.prepend(internalId);
    qDebug() << "AccountList: Pushed account with internal ID" << internalId << "to the front of the queue";
    if (m_activityCount == 0)
        tryNext();
}

void AccountList::tryNext()
{
    // One background refresh at a time; the chain goes on when it ends.
    if (m_currentRefresh)
        return;
    while (!m_refreshQueue.isEmpty()) {
        const QString id = m_refreshQueue.takeFirst();
        MinecraftAccount::Ptr account;
        for (const auto& candidate : m_accounts) {
            if (candidate->internalId() == id) {
                account = candidate;
                break;
            }
        }
        if (!account) {
            qDebug() << "RefreshSchedule: Account with internal ID" << id << "not found.";
            continue;
        }
        if (!dueForRefresh(*account)) {
            qDebug() << "RefreshSchedule: Skipping account" << account->profileName() << "with internal ID" << id
                     << "(no longer needs refresh)";
            continue;
        }
        m_currentRefresh = account->refresh();
        if (!m_currentRefresh)
            continue;
        AuthFlow* flow = m_currentRefresh.get();
        connect(flow, &Task::succeeded, this, &AccountList::authSucceeded);
        connect(flow, &Task::failed, this, &AccountList::authFailed);
        connect(flow, &Task::aborted, this, &AccountList::authAborted);
        qDebug() << "RefreshSchedule: Processing account" << account->profileName() << "with internal ID" << id;
        flow->start();
        return;
    }
    m_cycleTimer.start(m_intervals.cycle);
}

void AccountList::backgroundRefreshEnded()
{
    if (m_currentRefresh)
        disconnect(m_currentRefresh.get(), nullptr, this, nullptr);
    m_currentRefresh.reset();
    m_nextTimer.start(m_intervals.next);
}

void AccountList::authSucceeded()
{
    qDebug() << "RefreshSchedule: Background account refresh succeeded";
    backgroundRefreshEnded();
}

void AccountList::authFailed(QString reason)
{
    qDebug() << "RefreshSchedule: Background account refresh failed:" << reason;
    backgroundRefreshEnded();
}

void AccountList::authAborted()
{
    qDebug() << "RefreshSchedule: Background account refresh aborted";
    backgroundRefreshEnded();
}

int AccountList::rowCount(const QModelIndex& parent) const
{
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
                return tr("Unknown", "Account type");
            }
            if (column == 2)
                return getAccountStatus(account->accountState());
            return {};
        case Qt::DecorationRole: {
            if (column != 0)
                return {};
            const QPixmap face = account->getFace(24, 24);
            if (!face.isNull())
                return face;
            return QIcon::fromTheme("noaccount").pixmap(24, 24);
        }
        case Qt::CheckStateRole:
            if (column != 0)
                return {};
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
        if (value.toInt() == Qt::Checked)
            setDefaultAccount(account);
        else if (account == m_defaultAccount)
            setDefaultAccount(nullptr);
    }
    emitRowChanged(index.row());
    return true;
}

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
    return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
}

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
