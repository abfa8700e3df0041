#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "app/gui/LaunchControllerBase.h"

// What the application needs from the launch pipeline to start games. The pipeline registers its parts at
// start-up; until it does, this build starts no game and says so instead of pretending.
namespace LaunchServices {
using ControllerMaker = std::function<std::unique_ptr<LaunchControllerBase>()>;
// Turns "host[:port]" (or, with `isWorld`, a world name) into a join target.
using TargetParser = std::function<std::shared_ptr<MinecraftTarget>(const QString& text, bool isWorld)>;

void registerLaunchPipeline(ControllerMaker makeController, TargetParser parseTarget);

bool canLaunchGames();
// Null when no launch pipeline is registered.
std::unique_ptr<LaunchControllerBase> makeController();
// Null without a launch pipeline or for empty text.
std::shared_ptr<MinecraftTarget> parseTarget(const QString& text, bool isWorld);
}  // namespace LaunchServices
