#pragma once

#include <QString>

class SettingsObject;

namespace Net {
class Context;
}  // namespace Net

namespace Technic {

// The name the API's base address is registered under in the network context.
inline constexpr const char* apiServiceName = "technic";

// The Technic API's base address, ending with a slash: the one the network context registered, else the
// build constant.
QString apiBaseUrl(const Net::Context& net);
// The build identifier every Technic API request names.
QString buildId();

// Registers the base address that the hidden "TechnicAPIURLOverride" setting gives, when it holds an http(s)
// address; otherwise the build constant stays.
void registerHosts(Net::Context& context, const SettingsObject* settings);

}  // namespace Technic
