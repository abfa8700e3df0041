#include "MinecraftTarget.h"

#include <QDebug>
#include <QStringList>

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

    QStringList parts = fullAddress.split(':');
    if (fullAddress.startsWith('[')) {
        const qsizetype closing = fullAddress.indexOf(']');
        if (closing > 0) {
            const QString host = fullAddress.mid(1, closing - 1);
            const QString rest = fullAddress.mid(closing + 1).trimmed();
            if (rest.startsWith(':') && !host.isEmpty())
                parts = QStringList{host, rest.mid(1)};
            else
                parts = QStringList{host};
        }
    }
    // An IPv6 address without brackets is taken whole.
    if (parts.size() > 2)
        parts = QStringList{fullAddress};

    target->address = parts.first();
    target->port = defaultPort;
    if (parts.size() > 1) {
        bool isNumber = false;
        const uint port = parts.at(1).toUInt(&isNumber);
        if (isNumber && port >= 1 && port <= 65535) {
            target->port = static_cast<quint16>(port);
        } else if (isNumber) {
            qWarning().noquote() << "Port" << port << "is outside 1-65535; joining on port" << defaultPort;
        }
    }
    return target;
}
