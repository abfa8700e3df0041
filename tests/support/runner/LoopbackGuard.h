#pragma once

#include <string>
#include <vector>

// Tests reach only this machine. The guard library, linked into every test program and preloaded into the
// programs they start, carries its own name lookup and socket connect, which refuse any host outside the
// loopback range before a packet leaves. The runner fails the run when the test program itself was refused,
// and names what the programs it started were refused.
namespace LoopbackGuard {
// The environment variable naming the file where every guarded process notes what it refused.
inline constexpr const char* reportVariable = "QUILL_LOOPBACK_GUARD_REPORT";

struct Refusals
{
    // By this process.
    std::vector<std::string> own;
    // By programs this process started, and not by this process.
    std::vector<std::string> started;
};
// The hosts and addresses refused since the last call, each once.
Refusals takeRefusals();
// The guard library's own file, for preloading it into child programs.
std::string libraryPath();
}  // namespace LoopbackGuard
