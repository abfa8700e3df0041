#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class SettingsObject;

namespace Net {
class Context;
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
    // The build constants, the API pointed elsewhere by the hidden "ModrinthAPIURLOverride" setting when it
    // holds an http(s) address.
    static Hosts fromSettings(const SettingsObject* settings);
};

// The name the API's base address is registered under in the network context.
inline constexpr const char* apiServiceName = "modrinth";
// The name the file host is registered under.
inline constexpr const char* filesServiceName = "modrinth-files";

// The base address every request of the Modrinth client starts with, without a trailing slash: the one the
// network context registered, else the build constant.
QString apiBaseUrl(const Net::Context& net);
// The file host's address the network context registered, else the build constant.
QString filesBaseUrl(const Net::Context& net);

// The hosts whose download addresses a pack may list: the build's list and the registered file host.
QStringList trustedDownloadHosts(const Net::Context& net);

// The "ModrinthToken" setting; a null text when none is set, so callers can tell "none" from "empty".
QString apiToken(const SettingsObject* settings);

// The download reason header's value: compact JSON with only the non-empty members "game_version", "loader"
// and "reason".
QByteArray downloadMetaJson(const Net::DownloadPurpose& purpose);

// Both API hosts receive the token as it is (no scheme word in front), read from the settings at every
// request; the file host is told why a file is downloaded whenever the request carries a reason.
void registerHostRules(Net::HostRules& rules, const SettingsObject* settings, const Hosts& hosts = Hosts::builtIn());

// Registers the API's and the file host's base addresses and the host rules of those hosts, so the token goes where the
// client sends its requests and nowhere else.
void registerHosts(Net::Context& context, const SettingsObject* settings, const Hosts& hosts);
}  // namespace Modrinth
