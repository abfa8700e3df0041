/*
 * Maps paths relative to one fixed base onto routes of the loopback server and strips that base
 * again when it reports requests. The serve variants all end in the overload that takes a full
 * response, so the base is added in one place. A static helper writes the pack list XML that a
 * test can serve as a body.
 */
#include "FakeLegacyFtbServer.h"

#include "modpacks/legacyftb/LegacyFTBUrls.h"
#include "net/NetContext.h"

namespace {
// Ends with a slash, so relative paths must not begin with one.
const QString legacyFtbFakeBase = "/FTB2/";
}  // namespace

FakeLegacyFtbServer::FakeLegacyFtbServer(LoopbackHttpServer& server) : m_server(server) {}

void FakeLegacyFtbServer::install(Net::Context& context) const
{
    context.apiHosts().setBase(LegacyFTB::cdnServiceName, baseUrl());
}

QString FakeLegacyFtbServer::baseUrl() const
{
    return m_server.url(legacyFtbFakeBase).toString();
}

void FakeLegacyFtbServer::serve(const QString& relative, const QByteArray& body)
{
    serve(relative, LoopbackHttpServer::Response::ok(body));
}

void FakeLegacyFtbServer::serve(const QString& relative, const LoopbackHttpServer::Response& response)
{
    m_server.route("GET", legacyFtbFakeBase + relative, response);
}

void FakeLegacyFtbServer::serveStatus(const QString& relative, int status)
{
    serve(relative, LoopbackHttpServer::Response::withStatus(status));
}

int FakeLegacyFtbServer::requestCount(const QString& relative) const
{
    return m_server.requestCount(legacyFtbFakeBase + relative);
}

QStringList FakeLegacyFtbServer::requested() const
{
    QStringList paths;
    for (const LoopbackHttpServer::Request& request : m_server.requests()) {
        // Requests outside the base belong to other users of the same server and are left out;
        // "/FTB2/static/modpacks.xml" is reported as "static/modpacks.xml".
        if (request.path.startsWith(legacyFtbFakeBase))
            paths.append(request.path.mid(legacyFtbFakeBase.size()));
    }
    return paths;
}

QByteArray FakeLegacyFtbServer::packList(const QList<Attributes>& packs)
{
    QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<modpacks>\n";
    for (const Attributes& pack : packs) {
        xml += "  <modpack";
        // QMap iterates by key, so attributes come out sorted whatever order the test gave. Values
        // are escaped ("A&B" becomes "A&amp;B"), keys are written as they are. The two-argument
        // arg() fills both places in one pass, so a "%1" inside a value stays as text.
        for (auto it = pack.cbegin(); it != pack.cend(); ++it)
            xml += QString(" %1=\"%2\"").arg(it.key(), it.value().toHtmlEscaped());
        xml += "/>\n";
    }
    xml += "</modpacks>\n";
    return xml.toUtf8();
}
