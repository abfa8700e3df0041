/*
 * Builds the canned replies of the community site and reads back what was asked of it, over one
 * loopback server. Routes are set through routeJson and looked up again through requestsTo, which
 * both name an endpoint without its API prefix. The addresses it hands out are made from the
 * server's port at the time of the call, so start the server first.
 */
#include "FakeCommunitySite.h"

#include <QJsonDocument>

QUrl FakeCommunitySite::origin() const
{
    return QUrl(QString("http://127.0.0.1:%1").arg(m_server.port()));
}

QString FakeCommunitySite::confirmationAddress() const
{
    return origin().toString() + "/launcher/connect?code=" + userCode;
}

QJsonObject FakeCommunitySite::deviceReply(const QString& confirmation) const
{
    // An empty argument selects the fake's own address, ending in
    // "/launcher/connect?code=0A1B2C3D4E"; a test passes another one to see how the client treats
    // it.
    return {{"device_code", deviceCode},
            {"user_code", userCode},
            {"verification_uri_complete", confirmation.isEmpty() ? confirmationAddress() : confirmation}};
}

QJsonObject FakeCommunitySite::profile(const QString& access, const QString& name)
{
    return {{"version", 1},
            {"user", QJsonObject{{"display_name", name}, {"minecraft_username", name}}},
            {"access", QJsonObject{{"status", access}}}};
}

void FakeCommunitySite::routeJson(const QByteArray& method,
                                  const QString& endpoint,
                                  const QJsonObject& body,
                                  int status)
{
    m_server.route(method, apiPath(endpoint),
                   LoopbackHttpServer::Response::withStatus(status, QJsonDocument(body).toJson(QJsonDocument::Compact))
                       .header("Content-Type", "application/json"));
}

QList<LoopbackHttpServer::Request> FakeCommunitySite::requestsTo(const QString& endpoint) const
{
    QList<LoopbackHttpServer::Request> matching;
    // Must stay the same prefix as apiPath(), or routed endpoints would seem never requested.
    const QString path = "/api/launcher/v1/" + endpoint;
    for (const auto& request : m_server.requests()) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}
