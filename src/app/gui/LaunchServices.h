#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "app/gui/LaunchControllerBase.h"

// What the application needs from the launch pipeline and the accounts to start games. Those areas
// register their parts at start-up; until they do, this build starts no game and knows no account, and
// says so instead of pretending.
namespace LaunchServices {
using ControllerMaker = std::function<std::unique_ptr<LaunchControllerBase>()>;
// Turns "host[:port]" (or, with `isWorld`, a world name) into a join target.
using TargetParser = std::function<std::shared_ptr<MinecraftTarget>(const QString& text, bool isWorld)>;
// The account whose game profile has exactly this name, or null.
using AccountFinder = std::function<shared_qobject_ptr<MinecraftAccount>(const QString& profileName)>;

void registerLaunchPipeline(ControllerMaker makeController, TargetParser parseTarget);
void registerAccountFinder(AccountFinder findAccount);

bool canLaunchGames();
// Null when no launch pipeline is registered.
std::unique_ptr<LaunchControllerBase> makeController();
// Null without a launch pipeline or for empty text.
std::shared_ptr<MinecraftTarget> parseTarget(const QString& text, bool isWorld);
// Null without accounts or when no account matches.
shared_qobject_ptr<MinecraftAccount> findAccountByProfileName(const QString& profileName);
}  // namespace LaunchServices
