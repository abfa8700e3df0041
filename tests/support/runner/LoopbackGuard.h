#pragma once

#include <QStringList>

// Tests reach only this machine. Every test program carries its own name lookup and socket connect, which
// refuse any host outside the loopback range before a packet leaves; the runner fails the program when one
// was refused.
namespace LoopbackGuard {
// The hosts and addresses refused since the last call, in order, each once.
QStringList takeRefusedHosts();
}  // namespace LoopbackGuard
