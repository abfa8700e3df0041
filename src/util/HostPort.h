#pragma once

#include <QString>

// A server address as players type it: "host", "host:port" or "[ipv6]:port". Any other shape is taken
// whole as the host; a missing or unusable port gives the default.
struct HostPort
{
    // An IPv6 address without its brackets.
    QString host;
    quint16 port = 0;

    static HostPort parse(const QString& text, quint16 defaultPort);
};
