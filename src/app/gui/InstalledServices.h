#pragma once

#include <functional>
#include <vector>

#include "app/gui/LaunchServices.h"
#include "instances/InstanceFactory.h"
#include "ui/GuiUtil.h"

class SavePathRegistry;
class SignInReplyRoute;
namespace Net {
class Context;
}  // namespace Net
namespace Meta {
class Context;
}  // namespace Meta

// The one place where the launcher installs the services that code below it reaches without being handed
// them: the registry of atomic saves in progress, the network and metadata contexts, the paste upload's
// services, the game instance type, the launch pipeline and the route of the sign-in reply. It takes
// them away again, newest first, when it goes, which must happen before the services themselves go.
class InstalledServices final
{
public:
    InstalledServices() = default;
    ~InstalledServices();
    Q_DISABLE_COPY_MOVE(InstalledServices)

    // Each service is not owned and must outlive this object.
    void installSavePaths(SavePathRegistry* registry);
    void installNetwork(const Net::Context* context, const GuiUtil::PasteServices& paste);
    void installMetadata(Meta::Context* context);
    void installGameType(InstanceFactory::Constructor constructor, InstanceFactory::LoadAndCheckTaskMaker loadAndCheck);
    void installSignInReplyRoute(SignInReplyRoute* route);
    void installLaunchPipeline(LaunchServices::ControllerMaker makeController,
                               LaunchServices::TargetParser parseTarget);

private:
    std::vector<std::function<void()>> m_uninstall;
};
