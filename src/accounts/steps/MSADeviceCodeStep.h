#pragma once

#include <QTimer>
#include <chrono>

#include "accounts/AuthStep.h"
#include "net/NetJob.h"
#include "net/Upload.h"

// Signs in with a code the user enters on another device: asks for a device code, hands the page and the code
// to the user interface and polls the token endpoint until the user confirmed, the code ran out or the step
// is aborted.
class MSADeviceCodeStep : public AuthStep
{
    Q_OBJECT
public:
    // Longest pause between two polls, whatever the service asks for.
    static constexpr int maxIntervalSeconds = 60;
    // Device codes asked for before the sign-in gives up.
    static constexpr int maxDeviceCodes = 5;

    // `secondLength` is how long one second of the service's timing lasts (shorter in tests).
    explicit MSADeviceCodeStep(AccountData* data, std::chrono::milliseconds secondLength = std::chrono::seconds(1));

    QString describe() override;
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
    void setInterval(int seconds);
    void report(AccountTaskState state, const QString& message);
    int toMs(int seconds) const { return int(seconds * m_secondLength.count()); }

    QString m_clientId;
    QString m_deviceCode;
    bool m_isAborted = false;
    bool m_reported = false;
    int m_interval = 5;
    // Half the code's lifetime; polling slower than that leaves no time to use the code.
    int m_intervalCap = maxIntervalSeconds;
    int m_codesRequested = 0;
    std::chrono::milliseconds m_secondLength;
    QTimer m_pool_timer;
    QTimer m_expiration_timer;
    Net::Upload::Ptr m_request;
    NetJob::Ptr m_task;
};
