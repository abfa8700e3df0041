#pragma once

#include <QObject>
#include <QVariantMap>

// How the browser's Microsoft sign-in reply reaches the running launcher. The application hands its route to
// the account list; without one the reply comes to a local listener of the sign-in itself.
class SignInReplyRoute : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignInReplyRoute)
public:
    SignInReplyRoute() = default;
    ~SignInReplyRoute() override = default;

    // True when the system hands replies to this launcher through its own URL scheme. Answers at once, never
    // waiting for the disk: while that is not known yet it is false.
    virtual bool usesUrlScheme() const = 0;

Q_SIGNALS:
    // The query items of a reply address that reached the launcher through its URL scheme.
    void replyReceived(const QVariantMap& reply);
};
