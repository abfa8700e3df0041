#pragma once

#include <QString>

namespace Net {
class Context;
}  // namespace Net

// Every outside API the platform clients know, pointed at a loopback port that refuses connections: a page or
// client that a test did not point at its fake fails at once, on this machine, instead of asking the real
// service. Registering a fake afterwards replaces the entry.
namespace OfflineApiHosts {
// "http://127.0.0.1:<port>", where the port is held, unlistened, for the life of the program.
QString refusingOrigin();
void registerOn(Net::Context& context);
}  // namespace OfflineApiHosts
