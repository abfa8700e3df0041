/*
 * Asks the kernel for the peer's credentials, which it recorded when the connection was made, not
 * at this call.
 */
#include "PeerCredentials.h"

#include <sys/socket.h>
#include <unistd.h>

namespace Platform {
bool peerIsCurrentUser(qintptr socketDescriptor)
{
    struct ucred cred
    {
    };
    socklen_t len = sizeof(cred);
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::geteuid();
}
}  // namespace Platform
