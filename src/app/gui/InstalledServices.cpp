/*
 * Sets the network and metadata contexts through static install calls and queues an undo for each,
 * which puts back null and not whatever context was installed before.
 */
#include "InstalledServices.h"

#include "meta/MetaContext.h"
#include "net/NetContext.h"

InstalledServices::~InstalledServices()
{
    while (!m_uninstall.empty()) {
        m_uninstall.back()();
        m_uninstall.pop_back();
    }
}

void InstalledServices::installNetwork(const Net::Context* context)
{
    Net::Context::install(context);
    m_uninstall.push_back([] { Net::Context::install(nullptr); });
}

void InstalledServices::installMetadata(Meta::Context* context)
{
    Meta::Context::install(context);
    m_uninstall.push_back([] { Meta::Context::install(nullptr); });
}
