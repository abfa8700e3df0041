#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

#include "accounts/MinecraftAccount.h"

class TokenVault;

// The launcher's accounts: the model the views show, the default account, the accounts file, and the
// background refresh that renews one account at a time.
class AccountList : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountList)
public:
    enum Roles { PointerRole = 0x34B1CB48 };

    // Pause after each background refresh, and between passes over the accounts.
    struct RefreshIntervals
    {
        std::chrono::milliseconds next{20'000};
        std::chrono::milliseconds cycle{3'600'000};
    };
    using Clock = std::function<QDateTime()>;

    explicit AccountList(QObject* parent = nullptr);
    ~AccountList() override = default;

    void setListFilePath(QString path, bool autosave = false);
    // Without a vault the token texts of Microsoft accounts are not written at all.
    void setTokenVault(std::shared_ptr<TokenVault> vault)
    {
        m_vault = std::move(vault);
        // The file is sealed for another vault now.
        m_savedDigest.clear();
    }
    // Handed to every account of the list; not owned, may be null.
    void setSignInReplyRoute(SignInReplyRoute* route);
    // Handed to every account, as the route is; not owned.
    void setSignInNetwork(const Net::Context* net);
    void setRefreshIntervals(RefreshIntervals intervals) { m_intervals = intervals; }
    // The current time in UTC, as the refresh rule sees it.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    bool loadList();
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
    QString fileProblem() const { return m_fileProblem; }

    MinecraftAccount::Ptr defaultAccount() const { return m_defaultAccount; }
    void setDefaultAccount(MinecraftAccount::Ptr account);

    void beginActivity();
    void endActivity();
    bool isActive() const { return m_activityCount != 0; }

    void queueRefresh(QString internalId);
    void requestRefresh(QString internalId);
    // Internal ids waiting for a background refresh, front first.
    QStringList refreshQueue() const { return m_refreshQueue; }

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
    void fillQueue();
    void tryNext();
    void onListChanged();
    void onDefaultAccountChanged();

private Q_SLOTS:
    void authSucceeded();
    void authFailed(QString reason);
    void authAborted();

private:
    void connectAccount(const MinecraftAccount::Ptr& account);
    void saveIfAutosave();
    void emitRowChanged(int row);
    void backgroundRefreshEnded();
    // Moves an accounts file that cannot be used out of the way; saving stays blocked until it is moved or gone,
    // and every save tries again. `why` goes to the log, `reason` to the player. True when the path is free.
    bool setAsideUnusableFile(const QString& why, const QString& reason);
    void setFileProblem(const QString& text);
    bool dueForRefresh(const MinecraftAccount& account) const;
    // The account's file entry before its tokens are sealed.
    QJsonObject entryToSave(const MinecraftAccount::Ptr& account) const;
    // Of the list as the file would hold it, before tokens are sealed.
    QByteArray contentDigest() const;

    int m_activityCount = 0;
    QStringList m_refreshQueue;
    QTimer m_cycleTimer;
    QTimer m_nextTimer;
    AuthFlow::Ptr m_currentRefresh;
    QList<MinecraftAccount::Ptr> m_accounts;
    MinecraftAccount::Ptr m_defaultAccount;
    QString m_listFilePath;
    bool m_autosave = false;
    bool m_saveBlocked = false;
    // contentDigest() of what the file holds: set by a save, and by a load of a file exactly as a save writes it
    // (not older layouts or tokens in clear, which a save must rewrite); empty otherwise.
    QByteArray m_savedDigest;
    QString m_unusableWhy;
    QString m_unusableReason;
    QString m_fileProblem;
    RefreshIntervals m_intervals;
    Clock m_clock;
    std::shared_ptr<TokenVault> m_vault;
    SignInReplyRoute* m_signInReplyRoute = nullptr;
    const Net::Context* m_signInNetwork = nullptr;
};

// The display text of an account state.
QString getAccountStatus(AccountState state);
