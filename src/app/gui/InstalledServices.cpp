#include "InstalledServices.h"

#include "accounts/SignInReplyRoute.h"
#include "base/SavePathRegistry.h"
#include "meta/MetaContext.h"
#include "net/NetContext.h"

InstalledServices::~InstalledServices()
{
    while (!m_uninstall.empty()) {
        m_uninstall.back()();
        m_uninstall.pop_back();
    }
}

void InstalledServices::installSavePaths(SavePathRegistry* registry)
{
    SavePathRegistry::setActive(registry);
    m_uninstall.push_back([] { SavePathRegistry::setActive(nullptr); });
}

void InstalledServices::installNetwork(const Net::Context* context, const GuiUtil::PasteServices& paste)
{
    Net::Context::install(context);
    GuiUtil::setPasteServices(paste);
    m_uninstall.push_back([] {
        GuiUtil::setPasteServices({});
        Net::Context::install(nullptr);
    });
}

void InstalledServices::installMetadata(Meta::Context* context)
{
    Meta::Context::install(context);
    m_uninstall.push_back([] { Meta::Context::install(nullptr); });
}

void InstalledServices::installGameType(InstanceFactory::Constructor constructor,
                                        InstanceFactory::LoadAndCheckTaskMaker loadAndCheck)
{
    InstanceFactory::registerGameType(std::move(constructor), std::move(loadAndCheck));
    m_uninstall.push_back([] { InstanceFactory::registerGameType({}); });
}

void InstalledServices::installSignInReplyRoute(SignInReplyRoute* route)
{
    SignInReplyRoute::install(route);
    m_uninstall.push_back([] { SignInReplyRoute::install(nullptr); });
}

void InstalledServices::installLaunchPipeline(LaunchServices::ControllerMaker makeController,
                                              LaunchServices::TargetParser parseTarget)
{
    LaunchServices::registerLaunchPipeline(std::move(makeController), std::move(parseTarget));
    m_uninstall.push_back([] { LaunchServices::registerLaunchPipeline({}, {}); });
}
