#pragma once

#include <QJsonObject>
#include <QString>

#include "servers/McClient.h"
#include "tasks/Task.h"

class ServerDns;

// How many players are online on one server: resolves its address, runs the status exchange and keeps the
// count. A server that cannot be reached, or stays silent, fails the task and leaves the count at -1.
class ServerPingTask final : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServerPingTask)
public:
    // `dns` may be null for the system resolver.
    ServerPingTask(QString domain, int port, ServerDns* dns = nullptr, int timeLimitMs = McClient::DefaultTimeLimitMs);

    int onlinePlayers() const { return m_onlinePlayers; }

protected:
    void executeTask() override;

private:
    int m_onlinePlayers = -1;
    QString m_domain;
    int m_port;
    ServerDns* m_dns;
    int m_timeLimitMs;
};

// The "players"/"online" count of a status reply; 0 when there is none or it is not a whole number.
int getOnlinePlayers(const QJsonObject& status);
