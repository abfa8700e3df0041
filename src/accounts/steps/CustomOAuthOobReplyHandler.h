#pragma once

#include <QNetworkReply>
#include <QOAuthOobReplyHandler>

class SignInReplyRoute;

// Takes the browser's sign-in reply from the launcher's own URL scheme.
class CustomOAuthOobReplyHandler final : public QOAuthOobReplyHandler
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomOAuthOobReplyHandler)
public:
    CustomOAuthOobReplyHandler(SignInReplyRoute* route, QObject* parent);
    ~CustomOAuthOobReplyHandler() override;

    QString callback() const override;
    void networkReplyFinished(QNetworkReply* reply) override;

    // Replies are taken only between these two calls, so a finished or abandoned sign-in takes none.
    void startListening();
    void stopListening();

Q_SIGNALS:
    // A token reply has been handled; when no grant followed, the exchange failed.
    void tokenReplyFinished(QNetworkReply::NetworkError error);

private:
    SignInReplyRoute* m_route;
    QMetaObject::Connection m_connection;
};
