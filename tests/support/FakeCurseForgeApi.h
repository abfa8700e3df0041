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

// A stand-in for the CurseForge API on a loopback server. The test writes the replies (wrapped in "data" as
// CurseForge sends them); the fake serves them below its base path, and the server records every request.
//
//   LoopbackHttpServer server; QVERIFY(server.start());
//   FakeCurseForgeApi curseForge(server);
//   curseForge.install(*fixture.context(), &settings);   // the client's base address and host rule
//   curseForge.serveFiles(10, {CurseForgeFixtures::file(1, 10, "2024-01-10")});
//   ... run FlameAPI jobs ...
//   curseForge.lastRequest().path; FakeCurseForgeApi::queryValue(curseForge.lastRequest(), "gameVersion");
class FakeCurseForgeApi final : public LoopbackApi
{
public:
    explicit FakeCurseForgeApi(LoopbackHttpServer& server, const QString& basePath = "/v1");

    // Registers the fake as the CurseForge API (base address and host rule) in the context.
    void install(Net::Context& context, const SettingsObject* settings) const;

    // The value wrapped in {"data": ...}.
    void serveData(const QByteArray& method, const QString& path, const QJsonValue& data);
    void serveSearch(const QJsonArray& projects);
    void serveProject(const QJsonObject& project);
    void serveDescription(int projectId, const QString& html);
    void serveFiles(int projectId, const QJsonArray& files);
};
