#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "LoopbackHttpServer.h"

namespace Net {
class Context;
}  // namespace Net

// A stand-in for the legacy FTB distribution server on a loopback server: pack lists, logos and pack
// archives below "/FTB2/", all written by the test. Paths are given relative to that base, as sent (encoded).
//
//   FakeLegacyFtbServer ftb(server);
//   ftb.install(*fixture.context());
//   ftb.serve("static/modpacks.xml", FakeLegacyFtbServer::packList({{{"name", "A"}, {"version", "1.0"}}}));
//   ftb.serve("modpacks/A/1_0/A.zip", archiveBytes);
//   ftb.requestCount("static/modpacks.xml");
class FakeLegacyFtbServer final
{
public:
    using Attributes = QMap<QString, QString>;

    explicit FakeLegacyFtbServer(LoopbackHttpServer& server);

    // Points the context's legacy FTB base address at the fake.
    void install(Net::Context& context) const;
    QString baseUrl() const;

    void serve(const QString& relative, const QByteArray& body);
    void serve(const QString& relative, const LoopbackHttpServer::Response& response);
    void serveStatus(const QString& relative, int status);

    int requestCount(const QString& relative) const;
    // Every request below the base, relative to it, in order.
    QStringList requested() const;

    // A pack list with one "modpack" element per entry, its attributes as given (escaped).
    static QByteArray packList(const QList<Attributes>& packs);

private:
    LoopbackHttpServer& m_server;
};
