#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QUrl>
#include <memory>

#include "accounts/AuthStep.h"

class CustomOAuthOobReplyHandler;
class LoggingOAuthHttpServerReplyHandler;
class QOAuth2AuthorizationCodeFlow;
class SignInReplyRoute;
namespace Net {
class Context;
}  // namespace Net

// Gets the Microsoft account token: interactively through the browser (authorisation code with PKCE), or
// silently with the stored refresh token.
class MSAStep final : public AuthStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MSAStep)
public:
    // `route` (not owned, may be null) brings the browser's reply through the launcher's URL scheme; without
    // one the reply comes to a local listener of the sign-in itself. The network context is read while the
    // step is made.
    MSAStep(AccountData* data, const Net::Context& net, bool silent, SignInReplyRoute* route = nullptr);
    ~MSAStep() override;

    QString describe() override;

public Q_SLOTS:
    void perform() override;
    // Stops waiting for the browser and the token service: a late answer reaches nothing.
    void abort() override;

Q_SIGNALS:
    // The sign-in page to open in the system browser.
    void authorizeWithBrowser(QUrl url);

private:
    void onGranted();
    void onRequestFailed(bool networkError);
    void onError(const QString& error, const QString& description);
    void onTokenReplyFinished(QNetworkReply::NetworkError error);
    bool openReplyPath();
    void closeReplyPath();
    void report(AccountTaskState state, const QString& message);
    QString failureMessage() const;

    bool m_silent;
    bool m_done = false;
    QString m_clientId;
    QByteArray m_codeVerifier;
    // The OAuth module stays out of this header, so only the sign-in's own files compile against it.
    std::unique_ptr<QOAuth2AuthorizationCodeFlow> m_oauth2;
    LoggingOAuthHttpServerReplyHandler* m_serverReplies = nullptr;
    CustomOAuthOobReplyHandler* m_schemeReplies = nullptr;
};
