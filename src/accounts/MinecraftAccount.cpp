#include "MinecraftAccount.h"

#include <QCryptographicHash>
#include <QImage>
#include <QPainter>
#include <QtDebug>

namespace {
QString randomHexId()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

constexpr qint64 secondsBeforeExpiryToRefresh = 12 * 60 * 60;
constexpr qint64 lifetimeWithoutExpiry = 24 * 60 * 60;
}  // namespace

MinecraftAccount::MinecraftAccount(QObject* parent) : QObject(parent)
{
    m_data.internalId = randomHexId();
}

MinecraftAccount::~MinecraftAccount()
{
    stopFlows();
}

MinecraftAccount::Ptr MinecraftAccount::loadFromJsonV3(const QJsonObject& entry)
{
    Ptr account = makeShared<MinecraftAccount>();
    if (!account->m_data.resumeStateFromV3(entry))
        return nullptr;
    return account;
}

MinecraftAccount::Ptr MinecraftAccount::createBlankMSA()
{
    return makeShared<MinecraftAccount>();
}

MinecraftAccount::Ptr MinecraftAccount::createOffline(const QString& username)
{
    Ptr account = makeShared<MinecraftAccount>();
    AccountData& data = account->m_data;
    data.kind = AccountKind::Offline;
    data.yggToken.token = offlineAccessToken;
    data.yggToken.validity = ValidityLevel::Verified;
    data.yggToken.issuedAt = QDateTime::currentDateTimeUtc();
    data.yggToken.extra["userName"] = username;
    data.yggToken.extra["clientToken"] = randomHexId();
    data.profile.id = uuidFromUsername(username).toString(QUuid::Id128);
    data.profile.name = username;
    data.profile.validity = ValidityLevel::Verified;
    return account;
}

QUuid MinecraftAccount::uuidFromUsername(QString username)
{
    QByteArray digest =
        QCryptographicHash::hash(QString("OfflinePlayer:%1").arg(username).toUtf8(), QCryptographicHash::Md5);
    digest[6] = char((digest[6] & 0x0f) | 0x30);
    digest[8] = char((digest[8] & 0x3f) | 0x80);
    return QUuid::fromRfc4122(digest);
}

QString MinecraftAccount::displayName() const
{
    switch (m_data.accountState) {
        case AccountState::Unchecked:
        case AccountState::Offline:
        case AccountState::Working:
        case AccountState::Ready:
            return m_data.profileName();
        default:
            return QString::fromUtf8("\u26A0 %1").arg(m_data.profileName());
    }
}

QPixmap MinecraftAccount::getFace(int width, int height) const
{
    QImage skin;
    if (!skin.loadFromData(m_data.profile.skin.data, "PNG"))
        return {};
    QPixmap face(8, 8);
    face.fill(Qt::transparent);
    {
        QPainter painter(&face);
        painter.drawImage(0, 0, skin, 8, 8, 8, 8);
        painter.drawImage(0, 0, skin, 40, 8, 8, 8);
    }
    return face.scaled(width, height, Qt::KeepAspectRatio, Qt::FastTransformation);
}

void MinecraftAccount::stopFlows()
{
    if (m_flows.isEmpty())
        return;
    const QList<AuthFlow::Ptr> flows = m_flows;
    for (const AuthFlow::Ptr& flow : flows) {
        forget(flow.get());
        flow->abort();
    }
    emit activityChanged(false);
}

QList<AuthFlow::Ptr> MinecraftAccount::startFlows(const QList<AuthFlow::Action>& actions)
{
    // A replaced flow must not end the activity of its successor.
    stopFlows();
    for (AuthFlow::Action action : actions) {
        AuthFlow::Ptr flow =
            action == AuthFlow::Action::SilentRefresh
                ? makeShared<AuthFlow>(&m_data, action, m_signInNetwork, m_signInSecond, m_signInReplyRoute)
                : makeShared<AuthFlow>(std::make_shared<AccountData>(m_data), action, m_signInNetwork, m_signInSecond,
                                       m_signInReplyRoute);
        AuthFlow* raw = flow.get();
        connect(raw, &Task::succeeded, this, [this, raw] { authSucceeded(raw); });
        connect(raw, &Task::failed, this, [this, raw] { authFailed(raw); });
        connect(raw, &Task::aborted, this, [this, raw] { authFailed(raw); });
        m_flows.append(flow);
    }
    emit activityChanged(true);
    return m_flows;
}

AuthFlow::Ptr MinecraftAccount::login(bool useDeviceCode)
{
    return startFlows({useDeviceCode ? AuthFlow::Action::DeviceLogin : AuthFlow::Action::BrowserLogin}).first();
}

MinecraftAccount::SignInFlows MinecraftAccount::loginEitherWay()
{
    const QList<AuthFlow::Ptr> flows = startFlows({AuthFlow::Action::BrowserLogin, AuthFlow::Action::DeviceLogin});
    return {flows.at(0), flows.at(1)};
}

AuthFlow::Ptr MinecraftAccount::refresh()
{
    if (!m_flows.isEmpty())
        return m_flows.first();
    return startFlows({AuthFlow::Action::SilentRefresh}).first();
}

bool MinecraftAccount::forget(AuthFlow* flow)
{
    for (qsizetype i = 0; i < m_flows.size(); ++i) {
        if (m_flows.at(i).get() == flow) {
            disconnect(flow, nullptr, this, nullptr);
            m_flows.removeAt(i);
            return true;
        }
    }
    return false;
}

void MinecraftAccount::authSucceeded(AuthFlow* flow)
{
    // Keeps the winner alive while its record is copied.
    const QList<AuthFlow::Ptr> flows = m_flows;
    if (!forget(flow))
        return;
    if (flow->ownsRecord()) {
        const QString internalId = m_data.internalId;
        m_data = *flow->data();
        m_data.internalId = internalId;
    }
    // The other sign-in lost: it stops waiting for the user and never reaches this account again.
    for (const AuthFlow::Ptr& other : flows) {
        if (other.get() == flow || !forget(other.get()))
            continue;
        if (other->isRunning())
            other->abort();
    }
    emit changed();
    emit activityChanged(false);
}

void MinecraftAccount::authFailed(AuthFlow* flow)
{
    const QList<AuthFlow::Ptr> flows = m_flows;
    if (!forget(flow))
        return;
    // The other sign-in may still succeed.
    if (!m_flows.isEmpty())
        return;
    const AccountTaskState state = flow->taskState();
    bool dataChanged = false;
    if (flow->ownsRecord()) {
        // A failed sign-in never costs the account what it had.
        m_data.accountState = flow->data()->accountState;
        m_data.lastErrorText = flow->data()->lastErrorText;
        if (state == AccountTaskState::Busy)
            m_data.accountState = AccountState::Unchecked;
    } else {
        switch (state) {
            case AccountTaskState::Busy:
                m_data.accountState = AccountState::Unchecked;
                break;
            case AccountTaskState::SessionExpired:
                if (m_data.kind == AccountKind::Microsoft) {
                    m_data.msaToken.token.clear();
                    m_data.msaToken.refreshToken.clear();
                    m_data.msaToken.validity = ValidityLevel::Invalid;
                } else {
                    m_data.yggToken.token.clear();
                    m_data.yggToken.validity = ValidityLevel::Invalid;
                }
                m_data.validity = ValidityLevel::Invalid;
                dataChanged = true;
                break;
            case AccountTaskState::AccountGone:
                m_data.validity = ValidityLevel::Invalid;
                dataChanged = true;
                break;
            default:
                break;
        }
    }
    if (dataChanged)
        emit changed();
    emit activityChanged(false);
}

bool MinecraftAccount::shouldRefresh() const
{
    return shouldRefresh(QDateTime::currentDateTimeUtc());
}

bool MinecraftAccount::shouldRefresh(const QDateTime& nowUtc) const
{
    if (m_useCount != 0)
        return false;
    switch (m_data.validity) {
        case ValidityLevel::Invalid:
            return false;
        case ValidityLevel::Unverified:
            return true;
        case ValidityLevel::Verified:
            break;
    }
    QDateTime expiry = m_data.yggToken.expiresAt;
    if (!expiry.isValid() && m_data.yggToken.issuedAt.isValid())
        expiry = m_data.yggToken.issuedAt.addSecs(lifetimeWithoutExpiry);
    const qint64 secondsLeft = expiry.isValid() ? nowUtc.secsTo(expiry) : 0;
    return secondsLeft < secondsBeforeExpiryToRefresh;
}

void MinecraftAccount::fillSession(AuthSession::Ptr session) const
{
    session->access_token = m_data.accessToken();
    session->player_name = m_data.profileName();
    session->uuid = m_data.profileId();
    if (session->uuid.isEmpty())
        session->uuid = uuidFromUsername(session->player_name).toString(QUuid::Id128);
    switch (m_data.kind) {
        case AccountKind::Microsoft:
            session->user_type = "msa";
            break;
        case AccountKind::Offline:
            session->user_type = "offline";
            break;
        default:
            session->user_type = "unknown";
    }
    if (session->access_token.isEmpty())
        session->session = "-";
    else
        session->session = "token:" + m_data.accessToken() + ":" + m_data.profileId();
}

void MinecraftAccount::incrementUses()
{
    const bool wasInUse = m_useCount > 0;
    Usable::incrementUses();
    if (!wasInUse) {
        emit changed();
        qWarning() << "Profile" << m_data.profileId() << "is now in use.";
    }
}

void MinecraftAccount::decrementUses()
{
    Usable::decrementUses();
    if (m_useCount == 0) {
        emit changed();
        qWarning() << "Profile" << m_data.profileId() << "is no longer in use.";
    }
}
