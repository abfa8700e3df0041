#pragma once

#include <QtGlobal>

namespace Platform {
// True when the process at the other end of a connected local socket runs as this process's effective
// user; false for another user and when the system cannot tell.
bool peerIsCurrentUser(qintptr socketDescriptor);
}  // namespace Platform
