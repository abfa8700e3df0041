#pragma once

#include "accounts/AuthStep.h"
#include "net/NetJob.h"
#include "net/NetRequest.h"

// A sign-in step that runs one request at a service and reports once when it has ended.
class RequestStep : public AuthStep
{
    Q_OBJECT
public:
    using AuthStep::AuthStep;

protected:
    void run(const QString& jobName, const Net::NetRequest::Ptr& request, QByteArray* response);
    virtual void onRequestDone(QByteArray* response) = 0;

    Net::NetRequest::Ptr m_request;
    NetJob::Ptr m_task;
};
