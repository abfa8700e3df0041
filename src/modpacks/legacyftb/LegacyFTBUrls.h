#pragma once

#include <QString>
#include <QUrl>

class SettingsObject;

namespace Net {
class Context;
}  // namespace Net

// Where the legacy FTB pack lists, logos and archives are fetched from.
namespace LegacyFTB {

// The name the distribution server's base address is registered under in the network context.
inline constexpr const char* cdnServiceName = "legacyftb";
// Hidden: points the legacy FTB downloads at another server (tests use one on 127.0.0.1).
inline constexpr const char* cdnUrlOverride = "LegacyFTBURLOverride";

// The base address, ending with a slash: the one the network context registered, else the build constant.
QString cdnBaseUrl(const Net::Context& net);
// The base address followed by `relative`, whose parts the caller has already percent-encoded.
QUrl cdnUrl(const Net::Context& net, const QString& relative);

// Registers the override when it holds an http(s) address with a host; otherwise the build constant stays.
void registerHosts(Net::Context& context, const SettingsObject* settings);

}  // namespace LegacyFTB
