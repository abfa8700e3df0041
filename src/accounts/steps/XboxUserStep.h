#pragma once

#include "accounts/AuthStep.h"
#include "net/NetJob.h"
#include "net/Upload.h"

// Exchanges the Microsoft token for an Xbox Live user token.
class XboxUserStep : public AuthStep
{
    Q_OBJECT
public:
    explicit XboxUserStep(AccountData* data) : AuthStep(data) {}

    QString describe() override;

public Q_SLOTS:
    void perform() override;

private Q_SLOTS:
    void onRequestDone(QByteArray* response);

private:
    Net::Upload::Ptr m_request;
    NetJob::Ptr m_task;
};
