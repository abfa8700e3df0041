#include "RequestStep.h"

#include "accounts/steps/AuthRequest.h"

void RequestStep::run(const QString& jobName, const Net::NetRequest::Ptr& request, QByteArray* response)
{
    m_request = request;
    if (sendsCredentials() && !AuthRequest::isSecure(request->url())) {
        emit finished(AccountTaskState::ErrorSoft, AuthRequest::insecureMessage(request->url()));
        return;
    }
    m_task.set(AuthRequest::start(jobName, m_net, request, this, [this, response] { onRequestDone(response); }),
               Task::ChildSlot::Forward::Nothing);
}

void RequestStep::abort()
{
    m_task.abort();
}
