#include "LaunchRequest.h"

#include "accounts/AccountList.h"
#include "app/OfflineLaunchAccount.h"
#include "app/StartupOptions.h"
#include "launch/MinecraftTarget.h"

LaunchRequest LaunchRequest::fromOptions(const StartupOptions& options)
{
    return LaunchRequest{options.instanceIdToLaunch, options.serverToJoin, options.worldToJoin,
                         options.profileToUse,       options.offline,      options.offlineName};
}

LaunchRequest LaunchRequest::fromMessage(const ApplicationMessage& message)
{
    const auto& args = message.args;
    return LaunchRequest{args.value("id"),
                         args.value("server"),
                         args.value("world"),
                         args.value("profile"),
                         args.value("offline_enabled") == "true",
                         args.value("offline_name")};
}

ApplicationMessage LaunchRequest::toMessage() const
{
    ApplicationMessage message{"launch", {{"id", instanceId}}};
    if (!server.isEmpty())
        message.args.insert("server", server);
    else if (!world.isEmpty())
        message.args.insert("world", world);
    if (!profile.isEmpty())
        message.args.insert("profile", profile);
    if (offline) {
        message.args.insert("offline_enabled", "true");
        message.args.insert("offline_name", offlineName);
    }
    return message;
}

std::shared_ptr<MinecraftTarget> LaunchRequest::target() const
{
    if (!server.isEmpty())
        return MinecraftTarget::parse(server, false);
    if (!world.isEmpty())
        return MinecraftTarget::parse(world, true);
    return nullptr;
}

std::optional<MinecraftAccount::Ptr> LaunchRequest::account(const AccountList& accounts) const
{
    if (!profile.isEmpty()) {
        MinecraftAccount::Ptr listed = accounts.getAccountByProfileName(profile);
        if (!listed)
            return std::nullopt;
        return listed;
    }
    if (offline)
        return offlineLaunchAccount(accounts, offlineName);
    return MinecraftAccount::Ptr();
}
