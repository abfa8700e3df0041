#pragma once

#include <cstdint>

// How a game is started: with the chosen account, or offline under a player name.
enum class LaunchMode : std::int32_t { Normal = 0, Offline = 1 };
