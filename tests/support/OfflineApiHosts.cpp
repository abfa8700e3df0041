#include "OfflineApiHosts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <QUrl>

#include "base/BuildConfig.h"
#include "modplatform/flame/FlameHostRules.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "modplatform/technic/TechnicHosts.h"
#include "net/NetContext.h"

namespace {
// A socket bound but never listening answers every connect with a reset, and keeps any other program from
// taking the port while this one runs.
int boundRefusingPort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

// The built-in address with only its origin moved, so paths built on it stay as they are.
QString refusingBase(const QString& builtIn)
{
    const QUrl refusing(OfflineApiHosts::refusingOrigin());
    QUrl url(builtIn);
    url.setScheme(refusing.scheme());
    url.setHost(refusing.host());
    url.setPort(refusing.port());
    return url.toString();
}
}  // namespace

QString OfflineApiHosts::refusingOrigin()
{
    static const int port = [] {
        const int bound = boundRefusingPort();
        if (bound <= 0)
            qFatal("No loopback port to point the outside APIs at");
        return bound;
    }();
    return QString("http://127.0.0.1:%1").arg(port);
}

void OfflineApiHosts::registerOn(Net::Context& context)
{
    context.apiHosts().setBase(Modrinth::apiServiceName, refusingBase(BuildConfig.modrinthProductionUrl));
    context.apiHosts().setBase(Flame::apiServiceName, refusingBase(BuildConfig.curseForgeApiBaseUrl));
    context.apiHosts().setBase(Technic::apiServiceName, refusingBase(BuildConfig.technicApiBaseUrl));
}
