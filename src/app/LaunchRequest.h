#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "accounts/LaunchMode.h"
#include "accounts/MinecraftAccount.h"
#include "app/ApplicationMessage.h"

class AccountList;
struct MinecraftTarget;
struct StartupOptions;

// A launch asked for from outside the windows: on the command line, or by another launcher process in a
// "launch" message. Both carry the same request, so both start the game the same way.
struct LaunchRequest
{
    QString instanceId;
    // A server wins over a world: the game joins one or the other.
    QString server;
    QString world;
    // The account by its profile name; empty: the instance's or the default account.
    QString profile;
    bool offline = false;
    QString offlineName;

    static LaunchRequest fromOptions(const StartupOptions& options);
    // The arguments of a "launch" message.
    static LaunchRequest fromMessage(const ApplicationMessage& message);
    // The "launch" message that hands this request to a launcher that already runs.
    ApplicationMessage toMessage() const;

    LaunchMode mode() const { return offline ? LaunchMode::Offline : LaunchMode::Normal; }
    // Null: nothing to join, or a name that cannot travel in the launch script.
    std::shared_ptr<MinecraftTarget> target() const;
    // The account to launch with, null for the instance's or the default one; nothing when the profile asked
    // for names no account.
    std::optional<MinecraftAccount::Ptr> account(const AccountList& accounts) const;

    bool operator==(const LaunchRequest&) const = default;
};
