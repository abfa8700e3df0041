#include "RequestStep.h"

#include "accounts/steps/AuthRequest.h"

void RequestStep::run(const QString& jobName, const Net::NetRequest::Ptr& request, QByteArray* response)
{
    m_request = request;
    if (sendsCredentials() && !AuthRequest::isSecure(request->url())) {
        emit finished(AccountTaskState::ErrorSoft, AuthRequest::insecureMessage(request->url()));
        return;
    }
    m_task = AuthRequest::start(jobName, m_net, request, this, [this, response] { onRequestDone(response); });
}

void RequestStep::abort()
{
    if (!m_task)
        return;
    disconnect(m_task.get(), nullptr, this, nullptr);
    m_task->abort();
}
