#pragma once

#include <QNetworkReply>
#include <QOAuthHttpServerReplyHandler>

// Takes the browser's sign-in reply on a small local HTTP listener. It listens on 127.0.0.1 alone, on a free
// port, and only between startListening() and stopListening(): nothing else on the network can hand it a reply.
class LoggingOAuthHttpServerReplyHandler final : public QOAuthHttpServerReplyHandler
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoggingOAuthHttpServerReplyHandler)
public:
    explicit LoggingOAuthHttpServerReplyHandler(QObject* parent);
    ~LoggingOAuthHttpServerReplyHandler() override = default;

    void networkReplyFinished(QNetworkReply* reply) override;

    // False when no port could be opened.
    bool startListening();
    void stopListening() { close(); }

Q_SIGNALS:
    // A token reply has been handled; when no grant followed, the exchange failed.
    void tokenReplyFinished(QNetworkReply::NetworkError error);
};
