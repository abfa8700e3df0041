#include "HostPort.h"

#include <QDebug>
#include <QStringList>

HostPort HostPort::parse(const QString& text, quint16 defaultPort)
{
    QStringList parts = text.split(':');
    if (text.startsWith('[')) {
        const qsizetype closing = text.indexOf(']');
        if (closing > 0) {
            const QString host = text.mid(1, closing - 1);
            const QString rest = text.mid(closing + 1).trimmed();
            if (rest.startsWith(':') && !host.isEmpty())
                parts = QStringList{host, rest.mid(1)};
            else
                parts = QStringList{host};
        }
    }
    // An IPv6 address without brackets is taken whole.
    if (parts.size() > 2)
        parts = QStringList{text};

    HostPort result{parts.first(), defaultPort};
    if (parts.size() > 1) {
        bool isNumber = false;
        const uint port = parts.at(1).toUInt(&isNumber);
        if (isNumber && port >= 1 && port <= 65535) {
            result.port = static_cast<quint16>(port);
        } else if (isNumber) {
            qWarning().noquote() << "Port" << port << "is outside 1-65535; joining on port" << defaultPort;
        }
    }
    return result;
}
