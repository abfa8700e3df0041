#pragma once

#include <QString>
#include <memory>

#include "accounts/LaunchMode.h"

// The credentials one launch hands to the game.
struct AuthSession
{
    using Ptr = std::shared_ptr<AuthSession>;

    // Turns the credentials into offline ones under the given name; the uuid and user type stay.
    bool MakeOffline(QString offlineName);
    // The user properties handed to the game: always an empty JSON object.
    QString serializeUserProperties();

    // "token:<access token>:<profile id>", or "-" without a token.
    QString session;
    QString access_token;
    QString player_name;
    QString uuid;
    // "msa", "offline" or "unknown".
    QString user_type;
    LaunchMode launch_mode = LaunchMode::Normal;
};
