#include "SkinRequest.h"

#include "accounts/steps/AuthRequest.h"
#include "base/LoggingCategories.h"
#include "net/DummySink.h"
#include "net/RawHeaderProxy.h"

SkinRequest::SkinRequest()
{
    setLogCategory(taskMCSkinsLogC);
}

void SkinRequest::setUp(const QString& servicesBase, const QString& path, const QString& token)
{
    setUrl(AuthRequest::serviceUrl(servicesBase, path));
    setSink(new Net::DummySink);
    addHeaderProxy(new Net::RawHeaderProxy({{"Authorization", QString("Bearer %1").arg(token).toLocal8Bit()}}));
}

bool SkinRequest::mayCarryToken()
{
    if (AuthRequest::isSecure(url()))
        return true;
    failWithoutReply(AuthRequest::insecureMessage(url()));
    return false;
}
