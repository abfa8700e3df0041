/*
 * Keeps the two functions the launch pipeline hands in and forwards calls to them. Both sit in one
 * function-local static that starts out empty, so until registerLaunchPipeline() has run, the
 * other functions answer false or null.
 */
#include "LaunchServices.h"

namespace {
struct RegisteredLaunchServices
{
    LaunchServices::ControllerMaker makeController;
    LaunchServices::TargetParser parseTarget;
};

// Registered once at start-up on the GUI thread, read there afterwards.
RegisteredLaunchServices& registeredLaunchServices()
{
    static RegisteredLaunchServices services;
    return services;
}
}  // namespace

namespace LaunchServices {
void registerLaunchPipeline(ControllerMaker makeController, TargetParser parseTarget)
{
    registeredLaunchServices().makeController = std::move(makeController);
    registeredLaunchServices().parseTarget = std::move(parseTarget);
}

bool canLaunchGames()
{
    return bool(registeredLaunchServices().makeController);
}

std::unique_ptr<LaunchControllerBase> makeController()
{
    const auto& make = registeredLaunchServices().makeController;
    return make ? make() : nullptr;
}

std::shared_ptr<MinecraftTarget> parseTarget(const QString& text, bool isWorld)
{
    const auto& parse = registeredLaunchServices().parseTarget;
    // Calling an empty std::function throws std::bad_function_call, so the parser is tested before
    // use.
    if (!parse || text.isEmpty())
        return nullptr;
    return parse(text, isWorld);
}
}  // namespace LaunchServices
