#pragma once

#include <QString>

#include <optional>

// The game mode stored in a world's level.dat.
struct GameType
{
    GameType() = default;
    explicit GameType(std::optional<int> value);

    QString toTranslatedString() const;
    QString toLogString() const;

    // 0 Survival, 1 Creative, 2 Adventure, 3 Spectator; -1 for any other number or none.
    int type = -1;
    // As read; nothing when nothing was read.
    std::optional<int> rawValue;
};
