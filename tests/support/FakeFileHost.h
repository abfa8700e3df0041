#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "LoopbackHttpServer.h"

class SettingsObject;
namespace Net {
class Context;
}  // namespace Net

// A stand-in for a platform's file host on a loopback server: it serves files by path and records the
// requests. Installed in a test network context as Modrinth's file host, it receives what that host would
// (the download reason header).
//
//   FakeFileHost files(server);
//   files.installAsModrinthFiles(*fixture.context(), &settings);
//   const QString url = files.serveFile("/data/p/new.jar", "bytes");
//   ... run the download ...
//   files.lastRequest().header("modrinth-download-meta");
class FakeFileHost final
{
public:
    using Request = LoopbackHttpServer::Request;

    explicit FakeFileHost(LoopbackHttpServer& server, const QString& basePath = "/files");

    // Registers the fake's origin as Modrinth's file host in the context; the API hosts stay unreachable.
    void installAsModrinthFiles(Net::Context& context, const SettingsObject* settings) const;

    // Serves the bytes at `path` below the base path and returns the file's address.
    QString serveFile(const QString& path, const QByteArray& bytes);
    void serveStatus(const QString& path, int status);

    QList<Request> requests() const;
    Request lastRequest() const;
    int requestCount() const { return int(requests().size()); }

private:
    LoopbackHttpServer& m_server;
    QString m_basePath;
};
