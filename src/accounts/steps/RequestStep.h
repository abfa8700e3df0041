#pragma once

#include "accounts/AuthStep.h"
#include "net/NetJob.h"
#include "net/NetRequest.h"
#include "tasks/ChildSlot.h"

namespace Net {
class Context;
}  // namespace Net

// A sign-in step that runs one request at a service and reports once when it has ended.
class RequestStep : public AuthStep
{
    Q_OBJECT
public:
    // The network context (not owned) must outlive the step.
    RequestStep(AccountData* data, const Net::Context& net) : AuthStep(data), m_net(net) {}

public Q_SLOTS:
    // Cuts the request off: its reply reaches neither the step nor the record.
    void abort() override;

protected:
    // Refuses, as a soft error, to send credentials to an address that is not secure.
    void run(const QString& jobName, const Net::NetRequest::Ptr& request, QByteArray* response);
    virtual void onRequestDone(QByteArray* response) = 0;
    // Whether the request carries a token; one that does not may go to any address.
    virtual bool sendsCredentials() const { return true; }

    const Net::Context& m_net;
    Net::NetRequest::Ptr m_request;
    Task::ChildSlot m_task{this};
};
