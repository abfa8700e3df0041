/*
 * Refuses name lookups and connects that would leave this machine and hands the others to the next
 * definition of the same function. getaddrinfo() judges the name and connect() the numeric
 * address, so an address that never went through a lookup is checked too. Both report to
 * noteRefused(), which keeps a locked list and appends to the report file if the environment names
 * one. takeRefusals() reads and empties both, telling this process's refusals from those of its
 * children.
 */
#include "LoopbackGuard.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

// These definitions come before the C library's in symbol lookup, so they see every name lookup and socket
// connect of Qt, of our own code and of the programs a test starts, on any thread. No Qt here: the library is
// preloaded into whatever a test starts.

namespace {
std::mutex s_refusedLock;
std::vector<std::string> s_refused;

// A host already in the list returns early, so it is printed and written once until takeRefusals()
// clears the list.
void noteRefused(const std::string& host)
{
    const std::lock_guard lock(s_refusedLock);
    if (std::find(s_refused.cbegin(), s_refused.cend(), host) != s_refused.cend())
        return;
    s_refused.push_back(host);
    std::fprintf(stderr, "LoopbackGuard: refused a connection to %s: tests reach only 127.0.0.1\n", host.c_str());
    // Programs a test starts note it for the test's runner, which reads the file.
    if (const char* report = std::getenv(LoopbackGuard::reportVariable); report && *report) {
        // Several processes may share this file: appending keeps one from overwriting another's
        // lines.
        const int file = ::open(report, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (file >= 0) {
            const std::string line = host + "\n";
            [[maybe_unused]] const ssize_t written = ::write(file, line.data(), line.size());
            ::close(file);
        }
    }
}

// Gives a name one spelling for the comparisons: "Example.COM." becomes "example.com".
std::string lowerWithoutFinalDot(const char* node)
{
    std::string name(node);
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return name;
}

bool hasReservedTopLevel(const std::string& name)
{
    // Names under these never resolve in public DNS; answering "no such host" here keeps them off the wire.
    for (const char* reserved : {"invalid", "test", "example", "localhost"}) {
        const std::string label(reserved);
        // Matches whole labels only: "test" and "host.test" match, "mytest" does not.
        if (name == label || (name.size() > label.size() && name.ends_with("." + label)))
            return true;
    }
    return false;
}

bool isLoopbackV4(const in_addr& address)
{
    const uint32_t host = ntohl(address.s_addr);
    return (host >> 24) == 127 || host == INADDR_ANY;
}

bool isLoopbackV6(const in6_addr& address)
{
    if (IN6_IS_ADDR_LOOPBACK(&address) || IN6_IS_ADDR_UNSPECIFIED(&address))
        return true;
    return IN6_IS_ADDR_V4MAPPED(&address) && address.s6_addr[12] == 127;
}

template <typename Function>
Function nextDefinition(const char* name)
{
    // RTLD_NEXT searches after this library; a plain call by name would come back to the
    // definition here and recurse.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const Lookup realLookup = nextDefinition<Lookup>("getaddrinfo");
    // A null node asks for a local address of the service, so there is no host to judge.
    if (node) {
        const std::string name = lowerWithoutFinalDot(node);
        in_addr v4{};
        in6_addr v6{};
        const bool allowed = name == "localhost" || (inet_pton(AF_INET, name.c_str(), &v4) == 1 && isLoopbackV4(v4)) ||
                             (inet_pton(AF_INET6, name.c_str(), &v6) == 1 && isLoopbackV6(v6));
        if (!allowed) {
            // Reserved names fail without being noted, so a test may look up "host.invalid" to see
            // a failure and its run still passes.
            if (name != "localhost" && !hasReservedTopLevel(name))
                noteRefused(name);
            return EAI_NONAME;
        }
    }
    return realLookup(node, service, hints, result);
}

extern "C" int connect(int socket, const sockaddr* address, socklen_t length)
{
    using Connect = int (*)(int, const sockaddr*, socklen_t);
    static const Connect realConnect = nextDefinition<Connect>("connect");
    // Other address families, such as Unix sockets, go straight to the real call.
    if (address && address->sa_family == AF_INET && length >= socklen_t(sizeof(sockaddr_in))) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        if (!isLoopbackV4(v4->sin_addr)) {
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
            noteRefused(text);
            // Callers see an ordinary network failure and take their usual error path.
            errno = ENETUNREACH;
            return -1;
        }
    } else if (address && address->sa_family == AF_INET6 && length >= socklen_t(sizeof(sockaddr_in6))) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        if (!isLoopbackV6(v6->sin6_addr)) {
            char text[INET6_ADDRSTRLEN] = {};
            inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
            noteRefused(text);
            errno = ENETUNREACH;
            return -1;
        }
    }
    return realConnect(socket, address, length);
}

LoopbackGuard::Refusals LoopbackGuard::takeRefusals()
{
    const std::lock_guard lock(s_refusedLock);
    Refusals refusals{s_refused, {}};
    s_refused.clear();
    if (const char* report = std::getenv(reportVariable); report && *report) {
        std::ifstream file(report);
        for (std::string line; std::getline(file, line);) {
            const auto& own = refusals.own;
            // This process writes its own refusals to the same file, so they are skipped here, as
            // are repeats from several children.
            if (!line.empty() && std::find(own.cbegin(), own.cend(), line) == own.cend() &&
                std::find(refusals.started.cbegin(), refusals.started.cend(), line) == refusals.started.cend())
                refusals.started.push_back(line);
        }
        file.close();
        // Opening with trunc empties the file, so the next call reports only newer refusals.
        std::ofstream(report, std::ios::trunc);
    }
    return refusals;
}

std::string LoopbackGuard::libraryPath()
{
    // The address of a function in this library leads to the file it was loaded from.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&LoopbackGuard::libraryPath), &info) == 0 || !info.dli_fname)
        return {};
    return info.dli_fname;
}
