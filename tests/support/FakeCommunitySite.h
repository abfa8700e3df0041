#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include "LoopbackHttpServer.h"

// The community site on 127.0.0.1: the launcher API under /api/launcher/v1/, the pack channel and the base
// instance archive. Routes answer 404 until a test sets them.
class FakeCommunitySite
{
public:
    static constexpr const char* token = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    static constexpr const char* deviceCode = "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210";
    static constexpr const char* userCode = "0A1B2C3D4E";

    bool start() { return m_server.start(); }
    LoopbackHttpServer& server() { return m_server; }
    // "http://127.0.0.1:PORT", the override the launcher is pointed at.
    QUrl origin() const;
    QString apiPath(const QString& endpoint) const { return "/api/launcher/v1/" + endpoint; }

    // A device reply whose confirmation address is the given one (the site's own by default).
    QJsonObject deviceReply(const QString& confirmation = {}) const;
    QString confirmationAddress() const;
    // A profile the session accepts, with the access status given.
    static QJsonObject profile(const QString& access = "granted", const QString& name = "Builder_Two");

    void routeJson(const QByteArray& method, const QString& endpoint, const QJsonObject& body, int status = 200);
    // Requests made to the endpoint, oldest first.
    QList<LoopbackHttpServer::Request> requestsTo(const QString& endpoint) const;

private:
    LoopbackHttpServer m_server;
};
