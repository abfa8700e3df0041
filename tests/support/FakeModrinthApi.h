#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "LoopbackApi.h"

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
class FakeModrinthApi final : public LoopbackApi
{
public:
    explicit FakeModrinthApi(LoopbackHttpServer& server, const QString& basePath = "/v2");

    // Registers the fake as the Modrinth API (base address and host rules) in the context.
    void install(Net::Context& context, const SettingsObject* settings) const;

    void serveJson(const QByteArray& method, const QString& path, const QByteArray& json);
    void serveSearch(const QJsonArray& hits);
    void serveProject(const QJsonObject& project);
    void serveProjectVersions(const QString& projectId, const QJsonArray& versions);
    void serveVersion(const QJsonObject& version);
};
