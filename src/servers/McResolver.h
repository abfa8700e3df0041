#pragma once

#include <QObject>
#include <QString>

class ServerDns;

// Turns a server host and port into one address, preferring the game's service record. One outcome, then
// finished(); the owner deletes it afterwards.
class McResolver final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(McResolver)
public:
    McResolver(QObject* parent, QString domain, int port, ServerDns* dns);

    void ping();

signals:
    void succeeded(QString ip, int port);
    void failed(QString reason);
    void finished();

private:
    void pingWithDomainSRV(const QString& domain, int port);
    void pingWithDomainA(const QString& host, int port);
    void emitFail(const QString& reason);
    void emitSucceed(const QString& ip, int port);

    QString m_domain;
    int m_port;
    ServerDns* m_dns;
    bool m_done = false;
};
