#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QUuid>

#include "accounts/AccountData.h"
#include "accounts/AuthFlow.h"
#include "accounts/AuthSession.h"
#include "accounts/Usable.h"
#include "util/SharedQObjectPtr.h"

// One player account: its record, its sign-in flows, whether a refresh is due, its use by running games,
// the player's face and the credentials of a launch.
class MinecraftAccount : public QObject, public Usable
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MinecraftAccount)
public:
    using Ptr = shared_qobject_ptr<MinecraftAccount>;

    explicit MinecraftAccount(QObject* parent = nullptr);
    // Stops the account's flows: none of them outlives the record it fills.
    ~MinecraftAccount() override;

    // Null when the entry is refused.
    static Ptr loadFromJsonV3(const QJsonObject& entry);
    static Ptr createBlankMSA();
    static Ptr createOffline(const QString& username);
    // The name-based identity of an offline player.
    static QUuid uuidFromUsername(QString username);

    QJsonObject saveToJson() const { return m_data.saveState(); }

    AccountData* accountData() { return &m_data; }
    const AccountData* accountData() const { return &m_data; }
    AccountKind kind() const { return m_data.kind; }
    QString internalId() const { return m_data.internalId; }
    QString profileId() const { return m_data.profileId(); }
    QString profileName() const { return m_data.profileName(); }
    QString lastError() const { return m_data.lastError(); }
    AccountState accountState() const { return m_data.accountState; }
    QString displayName() const;

    // The face and hat layer of the stored skin; null without a usable skin.
    QPixmap getFace(int width, int height) const;

    // The two interactive sign-ins run side by side.
    struct SignInFlows
    {
        AuthFlow::Ptr browser;
        AuthFlow::Ptr deviceCode;
    };

    // A new interactive sign-in flow, not started. It signs in on a copy of the record, which replaces the
    // record only when it succeeds; a failure only tells the record its state and error.
    AuthFlow::Ptr login(bool useDeviceCode);
    // A browser and a device-code sign-in, not started, as login() does them: the first to succeed signs the
    // account in and the other is aborted; the attempt fails only when both have failed.
    SignInFlows loginEitherWay();
    // The running flow, or a new silent refresh flow, not started.
    AuthFlow::Ptr refresh();
    // The running flow (the browser flow while both sign-ins run), null when none runs.
    AuthFlow::Ptr currentTask() const { return m_flows.isEmpty() ? nullptr : m_flows.first(); }
    bool isActive() const { return !m_flows.isEmpty(); }
    // Aborts every sign-in and refresh flow of the account and ends its activity; called when the account is
    // removed, replaced or destroyed. The flows' other listeners see them end as aborted.
    void stopFlows();
    bool isInUse() const { return m_useCount > 0; }

    // How long one second of the sign-in services' polling timing lasts (shorter in tests).
    void setSignInSecondLength(std::chrono::milliseconds length) { m_signInSecond = length; }
    // How the browser's sign-in reply reaches the launcher; not owned, may be null.
    void setSignInReplyRoute(SignInReplyRoute* route) { m_signInReplyRoute = route; }
    // What the sign-in services are reached through; not owned, must outlive the account's flows. Without
    // one a Microsoft sign-in fails as unreachable.
    void setSignInNetwork(const Net::Context* net) { m_signInNetwork = net; }

    bool shouldRefresh() const;
    bool shouldRefresh(const QDateTime& nowUtc) const;

    void fillSession(AuthSession::Ptr session) const;

    void incrementUses() override;
    void decrementUses() override;

Q_SIGNALS:
    // Stored data or the in-use state changed.
    void changed();
    void activityChanged(bool active);

private:
    QList<AuthFlow::Ptr> startFlows(const QList<AuthFlow::Action>& actions);
    void authSucceeded(AuthFlow* flow);
    void authFailed(AuthFlow* flow);
    // Drops the flow and all connections to it; false when it was not one of this account's flows.
    bool forget(AuthFlow* flow);

    AccountData m_data;
    QList<AuthFlow::Ptr> m_flows;
    std::chrono::milliseconds m_signInSecond = std::chrono::seconds(1);
    SignInReplyRoute* m_signInReplyRoute = nullptr;
    const Net::Context* m_signInNetwork = nullptr;
};
