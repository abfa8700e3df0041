#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "LoopbackHttpServer.h"

// What the fake platform APIs share: their routes below a base path on a loopback server, and the requests
// that reached that path, which the server records.
class LoopbackApi
{
public:
    using Request = LoopbackHttpServer::Request;
    using Response = LoopbackHttpServer::Response;

    // Where the client sends its requests: the server's address and the base path, no trailing slash.
    QString baseUrl() const;

    // `path` below the base path, beginning with '/'.
    void serve(const QByteArray& method, const QString& path, const Response& response);

    // The requests that reached the base path, in order.
    QList<Request> requests() const;
    Request lastRequest() const;
    int requestCount() const { return int(requests().size()); }
    // A query value fully decoded; empty when absent.
    static QString queryValue(const Request& request, const QString& key);

protected:
    LoopbackApi(LoopbackHttpServer& server, const QString& basePath) : m_server(server), m_basePath(basePath) {}

private:
    LoopbackHttpServer& m_server;
    QString m_basePath;
};
