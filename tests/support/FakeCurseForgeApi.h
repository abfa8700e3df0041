#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "LoopbackHttpServer.h"

class SettingsObject;
namespace Net {
class Context;
}  // namespace Net

// A stand-in for the CurseForge API on a loopback server. The test writes the replies (wrapped in "data" as
// CurseForge sends them); the fake serves them below its base path, and the server records every request.
//
//   LoopbackHttpServer server; QVERIFY(server.start());
//   FakeCurseForgeApi curseForge(server);
//   curseForge.install(*fixture.context(), &settings);   // the client's base address and host rule
//   curseForge.serveFiles(10, {CurseForgeFixtures::file(1, 10, "2024-01-10")});
//   ... run FlameAPI jobs ...
//   curseForge.lastRequest().path; FakeCurseForgeApi::queryValue(curseForge.lastRequest(), "gameVersion");
class FakeCurseForgeApi final
{
public:
    using Request = LoopbackHttpServer::Request;
    using Response = LoopbackHttpServer::Response;

    explicit FakeCurseForgeApi(LoopbackHttpServer& server, const QString& basePath = "/v1");

    // Where the client sends its requests: the server's address and the base path, no trailing slash.
    QString baseUrl() const;
    // Registers the fake as the CurseForge API (base address and host rule) in the context.
    void install(Net::Context& context, const SettingsObject* settings) const;

    // `path` below the base path, beginning with '/'.
    void serve(const QByteArray& method, const QString& path, const Response& response);
    // The value wrapped in {"data": ...}.
    void serveData(const QByteArray& method, const QString& path, const QJsonValue& data);
    void serveSearch(const QJsonArray& projects);
    void serveProject(const QJsonObject& project);
    void serveDescription(int projectId, const QString& html);
    void serveFiles(int projectId, const QJsonArray& files);

    // The requests that reached the base path, in order.
    QList<Request> requests() const;
    Request lastRequest() const;
    int requestCount() const { return int(requests().size()); }
    // A query value fully decoded; empty when absent.
    static QString queryValue(const Request& request, const QString& key);

private:
    LoopbackHttpServer& m_server;
    QString m_basePath;
};
