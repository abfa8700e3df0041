#pragma once

#include <QDeadlineTimer>
#include <QTimer>
#include <chrono>

#include "accounts/AuthStep.h"
#include "net/NetJob.h"
#include "net/Upload.h"

namespace Net {
class Context;
}  // namespace Net

// Signs in with a code the user enters on another device: asks for a device code, hands the page and the code
// to the user interface and polls the token endpoint until the user confirmed, the code ran out too often or
// the step is aborted. Polls are never closer together than the service asks; a code that would run out
// before the next poll is replaced by a new one.
class MSADeviceCodeStep : public AuthStep
{
    Q_OBJECT
public:
    // Device codes asked for before the sign-in gives up.
    static constexpr int maxDeviceCodes = 5;

    // `secondLength` is how long one second of the service's timing lasts (shorter in tests). The network
    // context (not owned) must outlive the step.
    MSADeviceCodeStep(AccountData* data,
                      const Net::Context& net,
                      std::chrono::milliseconds secondLength = std::chrono::seconds(1));

    QString describe() override;
    // Seconds between two polls: the service's interval, grown by every "slow_down".
    int interval() const { return m_interval; }

public Q_SLOTS:
    void perform() override;
    void abort() override;

Q_SIGNALS:
    // The verification page, the code to enter there and its lifetime in seconds; again after every renewal.
    void authorizeWithBrowser(QString url, QString code, int expiresIn);

private Q_SLOTS:
    void deviceAuthorizationFinished(QByteArray* response);
    void startPoolTimer();
    void authenticateUser();
    void authenticationFinished(QByteArray* response);

private:
    void setInterval(qint64 seconds);
    void waitForNextPoll();
    void report(AccountTaskState state, const QString& message);
    // Refuses, as a soft error, to send the code to an address that is not secure.
    bool refuseInsecure(const QUrl& url);
    std::chrono::milliseconds toDuration(qint64 seconds) const { return seconds * m_secondLength; }

    const Net::Context& m_net;
    QString m_clientId;
    QString m_deviceCode;
    bool m_isAborted = false;
    bool m_reported = false;
    int m_interval = 5;
    int m_codesRequested = 0;
    std::chrono::milliseconds m_secondLength;
    // When the current code runs out, and the earliest moment of the next poll.
    QDeadlineTimer m_codeExpiry;
    QDeadlineTimer m_nextPoll;
    QTimer m_pool_timer;
    Net::Upload::Ptr m_request;
    NetJob::Ptr m_task;
};
