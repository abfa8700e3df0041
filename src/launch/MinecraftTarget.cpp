/*
 * Turns the text of a join target into a world name or a server address with a port, refusing
 * control characters before either reading.
 */
#include "MinecraftTarget.h"

#include <QDebug>

#include "util/HostPort.h"
#include "util/StringUtils.h"

MinecraftTarget::Ptr MinecraftTarget::parse(const QString& fullAddress, bool useWorld)
{
    if (StringUtils::holdsControlCharacter(fullAddress)) {
        qWarning() << "Refusing a join target that holds a control character";
        return nullptr;
    }
    auto target = std::make_shared<MinecraftTarget>();
    if (useWorld) {
        target->world = fullAddress;
        return target;
    }

    // A port missing from the text becomes defaultPort, so "host" gives 25565.
    const HostPort hostPort = HostPort::parse(fullAddress, defaultPort);
    target->address = hostPort.host;
    target->port = hostPort.port;
    return target;
}
