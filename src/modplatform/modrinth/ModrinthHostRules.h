#pragma once

#include <QByteArray>
#include <QString>

class SettingsObject;

namespace Net {
class HostRules;
struct DownloadPurpose;
}  // namespace Net

namespace Modrinth {
// Modrinth's addresses as scheme, host and optional port (a path is ignored): its API, its staging API and
// its file host.
struct Hosts
{
    QString api;
    QString stagingApi;
    QString files;

    // The build constants.
    static Hosts builtIn();
};

// The "ModrinthToken" setting; a null text when none is set, so callers can tell "none" from "empty".
QString apiToken(const SettingsObject* settings);

// The download reason header's value: compact JSON with only the non-empty members "game_version", "loader"
// and "reason".
QByteArray downloadMetaJson(const Net::DownloadPurpose& purpose);

// Both API hosts receive the token as it is (no scheme word in front), read from the settings at every
// request; the file host is told why a file is downloaded whenever the request carries a reason.
void registerHostRules(Net::HostRules& rules, const SettingsObject* settings, const Hosts& hosts = Hosts::builtIn());
}  // namespace Modrinth
