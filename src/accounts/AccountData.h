#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QVariantMap>

enum class AccountKind { Microsoft = 0, Offline = 1 };

// How far tokens and profile are confirmed: read back from the file is Unverified until a flow succeeds.
enum class ValidityLevel { Invalid = 0, Unverified = 1, Verified = 2 };

enum class AccountState {
    Unchecked = 0,
    Offline = 1,
    Working = 2,
    Ready = 3,
    Disabled = 4,
    Errored = 5,
    Expired = 6,
    Gone = 7
};

struct Token
{
    QDateTime issuedAt;
    QDateTime expiresAt;
    QString token;
    QString refreshToken;
    QVariantMap extra;
    ValidityLevel validity = ValidityLevel::Invalid;
    // Tokens that must not outlive the run are never written.
    bool persistent = true;
};

struct Skin
{
    QString id;
    QString url;
    QString variant;
    QByteArray data;
};

struct Cape
{
    QString id;
    QString url;
    QString alias;
    QByteArray data;
};

struct MinecraftProfile
{
    QString id;
    QString name;
    Skin skin;
    QString currentCape;
    QMap<QString, Cape> capes;
    ValidityLevel validity = ValidityLevel::Invalid;
};

// Everything known about one account; one entry of the accounts file.
struct AccountData
{
    // Fills a freshly constructed record from one file entry; false when the entry is refused.
    bool resumeStateFromV3(QJsonObject data);
    QJsonObject saveState() const;

    QString accessToken() const { return yggToken.token; }
    QString profileId() const { return profile.id; }
    QString profileName() const;
    QString lastError() const { return lastErrorText; }

    AccountKind kind = AccountKind::Microsoft;
    QString msaClientId;
    Token msaToken;
    Token userToken;
    Token xrpMcToken;
    Token yggToken;
    MinecraftProfile profile;
    ValidityLevel validity = ValidityLevel::Invalid;

    // Run time only.
    QString internalId;
    QString lastErrorText;
    int lastNetworkError = 0;
    AccountState accountState = AccountState::Unchecked;
};

// Texture addresses of the texture host in plain http are upgraded to https.
QString upgradedTextureUrl(QString url);

// The placeholder game token of offline accounts; it grants nothing.
inline constexpr auto offlineAccessToken = "0";
