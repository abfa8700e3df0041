#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "accounts/AccountRefreshScheduler.h"
#include "accounts/AccountsFile.h"
#include "accounts/MinecraftAccount.h"

class TokenVault;

// The launcher's accounts: the model the views show and the default account, kept in the accounts file and
// renewed in the background by the refresh scheduler.
class AccountList : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountList)
public:
    enum Roles { PointerRole = 0x34B1CB48 };

    // Pause after each background refresh, and between passes over the accounts.
    using RefreshIntervals = AccountRefreshScheduler::Intervals;
    using Clock = AccountRefreshScheduler::Clock;

    explicit AccountList(QObject* parent = nullptr);
    ~AccountList() override = default;

    void setListFilePath(QString path, bool autosave = false);
    // Without a vault the token texts of Microsoft accounts are not written at all.
    void setTokenVault(std::shared_ptr<TokenVault> vault) { m_file.setVault(std::move(vault)); }
    // Handed to every account of the list; not owned, may be null.
    void setSignInReplyRoute(SignInReplyRoute* route);
    // Handed to every account, as the route is; not owned.
    void setSignInNetwork(const Net::Context* net);
    void setRefreshIntervals(RefreshIntervals intervals) { m_refresh.setIntervals(intervals); }
    // The current time in UTC, as the refresh rule sees it.
    void setClock(Clock clock) { m_refresh.setClock(std::move(clock)); }

    // Reads the file and loads it; the read waits for the disk.
    bool loadList();
    // Loads what a read of the list's file (AccountsFile::readAt) found, on another thread, say.
    bool loadFrom(AccountsFile::Read read);
    bool loadV3(QJsonObject& root);
    bool saveList();

    int count() const { return int(m_accounts.size()); }
    const MinecraftAccount::Ptr& at(int index) const { return m_accounts.at(index); }
    int findAccountByProfileId(const QString& profileId) const;
    // Row of that very object, or -1.
    int indexOf(const MinecraftAccount* account) const;
    MinecraftAccount::Ptr getAccountByProfileName(const QString& name) const;
    QStringList profileNames() const;

    void addAccount(MinecraftAccount::Ptr account);
    void removeAccount(QModelIndex index);
    // Removes that very object; accounts without a profile id cannot be told apart by it.
    void removeAccount(const MinecraftAccount::Ptr& account);
    void moveAccount(QModelIndex index, int delta);

    // For the player: why the accounts file could not be used and where it went, or why account changes cannot
    // be saved. Empty while the file is fine.
    QString fileProblem() const { return m_file.problem(); }

    MinecraftAccount::Ptr defaultAccount() const { return m_defaultAccount; }
    void setDefaultAccount(MinecraftAccount::Ptr account);

    void beginActivity();
    void endActivity();
    bool isActive() const { return m_activityCount != 0; }

    void queueRefresh(QString internalId) { m_refresh.queue(internalId); }
    void requestRefresh(QString internalId) { m_refresh.request(internalId); }
    // Internal ids waiting for a background refresh, front first.
    QStringList refreshQueue() const { return m_refresh.queued(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    void listChanged();
    void listActivityChanged();
    void defaultAccountChanged();
    void activityChanged(bool active);
    void fileProblemChanged();

public Q_SLOTS:
    void accountChanged();
    void accountActivityChanged(bool active);
    void fillQueue() { m_refresh.fillQueue(); }
    void tryNext() { m_refresh.tryNext(); }
    void onListChanged();
    void onDefaultAccountChanged();

private:
    void connectAccount(const MinecraftAccount::Ptr& account);
    void saveIfAutosave();
    void emitRowChanged(int row);
    // The list as the file holds it, in list order, before tokens are sealed.
    QList<QJsonObject> entriesToSave() const;

    int m_activityCount = 0;
    AccountRefreshScheduler m_refresh{*this};
    QList<MinecraftAccount::Ptr> m_accounts;
    MinecraftAccount::Ptr m_defaultAccount;
    AccountsFile m_file;
    bool m_autosave = false;
    SignInReplyRoute* m_signInReplyRoute = nullptr;
    const Net::Context* m_signInNetwork = nullptr;
};

// The display text of an account state.
QString getAccountStatus(AccountState state);
