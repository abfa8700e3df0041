#include "ServerPingTask.h"

#include <QDebug>

#include "servers/McResolver.h"
#include "util/Exception.h"
#include "util/Json.h"

int getOnlinePlayers(const QJsonObject& status)
{
    try {
        const QJsonObject players = Json::requireIsType<QJsonObject>(status, "players", "__placeholder__");
        return Json::requireIsType<int>(players, "online", "__placeholder__");
    } catch (const Exception& e) {
        qWarning() << "server ping failed to parse response" << e.cause();
        return 0;
    }
}

ServerPingTask::ServerPingTask(QString domain, int port, ServerDns* dns, int timeLimitMs)
    : Task(true), m_domain(std::move(domain)), m_port(port), m_dns(dns), m_timeLimitMs(timeLimitMs)
{}

void ServerPingTask::executeTask()
{
    qDebug() << "Querying status of" << QStringLiteral("%1:%2").arg(m_domain).arg(m_port);
    auto* resolver = new McResolver(nullptr, m_domain, m_port, m_dns);
    connect(resolver, &McResolver::succeeded, this, [this](const QString& ip, int port) {
        qDebug().nospace() << "Resolved address for " << m_domain << ": " << ip << ":" << port;
        // The handshake names the host as typed, also when a service record pointed elsewhere.
        auto* client = new McClient(nullptr, m_domain, ip, quint16(port), m_timeLimitMs);
        connect(client, &McClient::succeeded, this, [this](const QJsonObject& status) {
            m_onlinePlayers = getOnlinePlayers(status);
            qDebug() << "Online players:" << m_onlinePlayers;
            emitSucceeded();
        });
        connect(client, &McClient::failed, this, [this](const QString& reason) { emitFailed(reason); });
        connect(client, &McClient::finished, client, &QObject::deleteLater);
        client->getStatusData();
    });
    connect(resolver, &McResolver::failed, this, [this](const QString& reason) { emitFailed(reason); });
    connect(resolver, &McResolver::finished, resolver, &QObject::deleteLater);
    resolver->ping();
}
