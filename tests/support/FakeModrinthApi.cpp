#include "FakeModrinthApi.h"

#include <QJsonDocument>
#include <QUrlQuery>

#include "ModrinthFixtures.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "net/NetContext.h"

FakeModrinthApi::FakeModrinthApi(LoopbackHttpServer& server, const QString& basePath)
    : m_server(server), m_basePath(basePath)
{}

QString FakeModrinthApi::baseUrl() const
{
    return m_server.url(m_basePath).toString();
}

void FakeModrinthApi::install(Net::Context& context, const SettingsObject* settings) const
{
    Modrinth::registerHosts(context, settings,
                            {baseUrl(), "https://staging-api.modrinth.invalid", "https://cdn.modrinth.invalid"});
}

void FakeModrinthApi::serve(const QByteArray& method, const QString& path, const Response& response)
{
    m_server.route(method, m_basePath + path, response);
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

QList<FakeModrinthApi::Request> FakeModrinthApi::requests() const
{
    QList<Request> mine;
    for (const Request& request : m_server.requests()) {
        if (request.path == m_basePath || request.path.startsWith(m_basePath + '/'))
            mine.append(request);
    }
    return mine;
}

FakeModrinthApi::Request FakeModrinthApi::lastRequest() const
{
    const QList<Request> mine = requests();
    return mine.isEmpty() ? Request() : mine.last();
}

QString FakeModrinthApi::queryValue(const Request& request, const QString& key)
{
    return QUrlQuery(request.query).queryItemValue(key, QUrl::FullyDecoded);
}
