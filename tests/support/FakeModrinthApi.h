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

// A stand-in for the Modrinth API on a loopback server. The test writes the replies; the fake serves them
// below its base path, and the server records every request.
//
//   LoopbackHttpServer server; QVERIFY(server.start());
//   FakeModrinthApi modrinth(server);
//   modrinth.install(*fixture.context(), &settings);   // the client's base address and host rules
//   modrinth.serveVersions("p1", {ModrinthFixtures::version("v1", "p1", "2024-01-10")});
//   ... run ModrinthAPI jobs ...
//   modrinth.lastRequest().path; FakeModrinthApi::queryValue(modrinth.lastRequest(), "loaders");
class FakeModrinthApi final
{
public:
    using Request = LoopbackHttpServer::Request;
    using Response = LoopbackHttpServer::Response;

    explicit FakeModrinthApi(LoopbackHttpServer& server, const QString& basePath = "/v2");

    // Where the client sends its requests: the server's address and the base path, no trailing slash.
    QString baseUrl() const;
    // Registers the fake as the Modrinth API (base address and host rules) in the context.
    void install(Net::Context& context, const SettingsObject* settings) const;

    // `path` below the base path, beginning with '/'.
    void serve(const QByteArray& method, const QString& path, const Response& response);
    void serveJson(const QByteArray& method, const QString& path, const QByteArray& json);
    void serveSearch(const QJsonArray& hits);
    void serveProject(const QJsonObject& project);
    void serveProjectVersions(const QString& projectId, const QJsonArray& versions);
    void serveVersion(const QJsonObject& version);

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
