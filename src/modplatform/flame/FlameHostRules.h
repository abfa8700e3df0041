#pragma once

#include <QString>

class SettingsObject;

namespace Net {
class Context;
class HostRules;
}  // namespace Net

namespace Flame {
// CurseForge's API address as scheme, host, optional port and the version path.
struct Hosts
{
    QString api;

    // The build constant.
    static Hosts builtIn();
    // The build constant, pointed elsewhere by the hidden "FlameAPIURLOverride" setting when it holds an
    // http(s) address.
    static Hosts fromSettings(const SettingsObject* settings);
};

// The name the API's base address is registered under in the network context.
inline constexpr const char* apiServiceName = "curseforge";

// The base address every request of the CurseForge client starts with, without a trailing slash: the one the
// network context registered, else the build constant.
QString apiBaseUrl(const Net::Context& net);

// The sealed "FlameKeyOverride" setting; there is no built-in key. Empty: CurseForge is not offered.
QString apiKey(const SettingsObject* settings);

// Only the API's origin receives the key, read from the settings at every request, and only when there is
// one; the file host needs none, so it never sees it.
void registerHostRules(Net::HostRules& rules, const SettingsObject* settings, const Hosts& hosts = Hosts::builtIn());

// Registers the API's base address and its host rule, so the key goes where the client sends its requests
// and nowhere else.
void registerHosts(Net::Context& context, const SettingsObject* settings, const Hosts& hosts);
}  // namespace Flame
