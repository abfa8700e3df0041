#include "FakeCurseForgeApi.h"

#include <QUrlQuery>

#include "CurseForgeFixtures.h"
#include "modplatform/flame/FlameHostRules.h"
#include "net/NetContext.h"

FakeCurseForgeApi::FakeCurseForgeApi(LoopbackHttpServer& server, const QString& basePath)
    : m_server(server), m_basePath(basePath)
{}

QString FakeCurseForgeApi::baseUrl() const
{
    return m_server.url(m_basePath).toString();
}

void FakeCurseForgeApi::install(Net::Context& context, const SettingsObject* settings) const
{
    Flame::registerHosts(context, settings, {baseUrl()});
}

void FakeCurseForgeApi::serve(const QByteArray& method, const QString& path, const Response& response)
{
    m_server.route(method, m_basePath + path, response);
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

QList<FakeCurseForgeApi::Request> FakeCurseForgeApi::requests() const
{
    QList<Request> mine;
    for (const Request& request : m_server.requests()) {
        if (request.path == m_basePath || request.path.startsWith(m_basePath + '/'))
            mine.append(request);
    }
    return mine;
}

FakeCurseForgeApi::Request FakeCurseForgeApi::lastRequest() const
{
    const QList<Request> mine = requests();
    return mine.isEmpty() ? Request() : mine.last();
}

QString FakeCurseForgeApi::queryValue(const Request& request, const QString& key)
{
    return QUrlQuery(request.query).queryItemValue(key, QUrl::FullyDecoded);
}
