/*
 * Routes files and bare statuses below a base path and picks that path's requests out of the
 * server's shared record, so other fakes can use the same server.
 */
#include "FakeFileHost.h"

#include "modplatform/modrinth/ModrinthHostRules.h"
#include "net/NetContext.h"

FakeFileHost::FakeFileHost(LoopbackHttpServer& server, const QString& basePath) : m_server(server), m_basePath(basePath)
{}

void FakeFileHost::installAsModrinthFiles(Net::Context& context, const SettingsObject* settings) const
{
    // The ".invalid" top-level domain is reserved and never resolves, so an API call made by
    // mistake fails instead of reaching the real service.
    Modrinth::registerHostRules(
        context.hostRules(), settings,
        {"https://api.modrinth.invalid", "https://staging-api.modrinth.invalid", m_server.url("/").toString()});
}

QString FakeFileHost::serveFile(const QString& path, const QByteArray& bytes)
{
    // The parts are joined without a separator, so the path needs its leading slash: "/files" +
    // "/data/p/new.jar".
    m_server.route("GET", m_basePath + path, LoopbackHttpServer::Response::ok(bytes));
    return m_server.url(m_basePath + path).toString();
}

void FakeFileHost::serveStatus(const QString& path, int status)
{
    m_server.route("GET", m_basePath + path, LoopbackHttpServer::Response::withStatus(status));
}

QList<FakeFileHost::Request> FakeFileHost::requests() const
{
    QList<Request> mine;
    for (const Request& request : m_server.requests()) {
        // The added slash keeps out a sibling such as "/files2/a", which shares only the text of
        // the base.
        if (request.path.startsWith(m_basePath + '/'))
            mine.append(request);
    }
    return mine;
}

FakeFileHost::Request FakeFileHost::lastRequest() const
{
    const QList<Request> mine = requests();
    // With no request yet, a default-constructed Request comes back, as last() needs a non-empty
    // list.
    return mine.isEmpty() ? Request() : mine.last();
}
