#include "RequestStep.h"

#include "accounts/steps/AuthRequest.h"

void RequestStep::run(const QString& jobName, const Net::NetRequest::Ptr& request, QByteArray* response)
{
    m_request = request;
    m_task = AuthRequest::start(jobName, request, this, [this, response] { onRequestDone(response); });
}
