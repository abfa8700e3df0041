/*
 * Turns JSON values into canned replies to the GET requests of a Modrinth client. The typed
 * helpers build a path and pass the serialised body to serveJson(), which adds the content type
 * and registers the reply through the base class. install() is the other half: it points a context
 * at the loopback server, without which its requests would not arrive here.
 */
#include "FakeModrinthApi.h"

#include <QJsonDocument>

#include "ModrinthFixtures.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "net/NetContext.h"

FakeModrinthApi::FakeModrinthApi(LoopbackHttpServer& server, const QString& basePath) : LoopbackApi(server, basePath) {}

void FakeModrinthApi::install(Net::Context& context, const SettingsObject* settings) const
{
    // Only the first address is served. The other two end in ".invalid", a reserved domain that
    // never resolves.
    Modrinth::registerHosts(context, settings,
                            {baseUrl(), "https://staging-api.modrinth.invalid", "https://cdn.modrinth.invalid"});
}

void FakeModrinthApi::serveJson(const QByteArray& method, const QString& path, const QByteArray& json)
{
    serve(method, path, Response::ok(json).header("Content-Type", "application/json"));
}

void FakeModrinthApi::serveSearch(const QJsonArray& hits)
{
    serveJson("GET", "/search", ModrinthFixtures::bytes(QJsonObject{{"hits", hits}, {"total_hits", hits.size()}}));
}

void FakeModrinthApi::serveProject(const QJsonObject& project)
{
    serveJson("GET", "/project/" + project.value("id").toString(), ModrinthFixtures::bytes(project));
}

void FakeModrinthApi::serveProjectVersions(const QString& projectId, const QJsonArray& versions)
{
    serveJson("GET", "/project/" + projectId + "/version", ModrinthFixtures::bytes(versions));
}

void FakeModrinthApi::serveVersion(const QJsonObject& version)
{
    serveJson("GET", "/version/" + version.value("id").toString(), ModrinthFixtures::bytes(version));
}
