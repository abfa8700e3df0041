#pragma once

#include <QString>

class SettingsObject;

namespace Net {
class HostRules;
}  // namespace Net

namespace Flame {
// CurseForge's addresses as scheme, host and optional port (a path is ignored): its API and its file host.
struct Hosts
{
    QString api;
    QString files;

    // The build constants.
    static Hosts builtIn();
};

// The "FlameKeyOverride" setting when set, else the build's key; empty: CurseForge is not offered.
QString apiKey(const SettingsObject* settings);

// The API and the file host receive the key, read from the settings at every request, whenever there is one.
void registerHostRules(Net::HostRules& rules, const SettingsObject* settings, const Hosts& hosts = Hosts::builtIn());
}  // namespace Flame
