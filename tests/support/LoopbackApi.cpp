/*
 * Registers routes under a base path on a server it does not own, and picks out that server's
 * recorded requests by the same prefix.
 */
#include "LoopbackApi.h"

#include <QUrlQuery>

QString LoopbackApi::baseUrl() const
{
    return m_server.url(m_basePath).toString();
}

void LoopbackApi::serve(const QByteArray& method, const QString& path, const Response& response)
{
    m_server.route(method, m_basePath + path, response);
}

QList<LoopbackApi::Request> LoopbackApi::requests() const
{
    QList<Request> mine;
    for (const Request& request : m_server.requests()) {
        // The added slash keeps siblings out: with base /v1, /v1/mods matches but /v10/mods does
        // not.
        if (request.path == m_basePath || request.path.startsWith(m_basePath + '/'))
            mine.append(request);
    }
    return mine;
}

LoopbackApi::Request LoopbackApi::lastRequest() const
{
    const QList<Request> mine = requests();
    return mine.isEmpty() ? Request() : mine.last();
}

QString LoopbackApi::queryValue(const Request& request, const QString& key)
{
    return QUrlQuery(request.query).queryItemValue(key, QUrl::FullyDecoded);
}
