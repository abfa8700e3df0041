/*
 * Turns JSON values into CurseForge replies and routes them on the loopback server. The serve
 * methods for searches, projects, descriptions and files only choose a path and hand over to
 * serveData, which adds the envelope and the content type. The client reaches these routes once
 * install has registered the base address.
 */
#include "FakeCurseForgeApi.h"

#include "CurseForgeFixtures.h"
#include "modplatform/flame/FlameHostRules.h"
#include "net/NetContext.h"

FakeCurseForgeApi::FakeCurseForgeApi(LoopbackHttpServer& server, const QString& basePath)
    : LoopbackApi(server, basePath)
{}

void FakeCurseForgeApi::install(Net::Context& context, const SettingsObject* settings) const
{
    Flame::registerHosts(context, settings, {baseUrl()});
}

void FakeCurseForgeApi::serveData(const QByteArray& method, const QString& path, const QJsonValue& data)
{
    serve(method, path, Response::ok(CurseForgeFixtures::data(data)).header("Content-Type", "application/json"));
}

void FakeCurseForgeApi::serveSearch(const QJsonArray& projects)
{
    serveData("GET", "/mods/search", projects);
}

void FakeCurseForgeApi::serveProject(const QJsonObject& project)
{
    // The path comes from the project's own "id": 10 gives "/mods/10". A missing or non-numeric id
    // reads as 0 and lands on "/mods/0".
    serveData("GET", "/mods/" + QString::number(project.value("id").toInt()), project);
}

void FakeCurseForgeApi::serveDescription(int projectId, const QString& html)
{
    serveData("GET", QString("/mods/%1/description").arg(projectId), html);
}

void FakeCurseForgeApi::serveFiles(int projectId, const QJsonArray& files)
{
    serveData("GET", QString("/mods/%1/files").arg(projectId), files);
}
