#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

#include "servers/ServerDns.h"

// A game server's status end on 127.0.0.1: records what each client sent and answers with the pieces of
// bytes it was given, one socket write per piece, or stays silent when there are none.
class FakeStatusServer final : public QObject
{
    Q_OBJECT
public:
    FakeStatusServer();

    quint16 port() const { return m_server.serverPort(); }
    // Answered once the client has sent its two packets.
    void setReply(QList<QByteArray> pieces) { m_pieces = std::move(pieces); }
    // Closes the connection right after the last piece.
    void closeAfterReply(bool close) { m_closeAfterReply = close; }
    // The reply packet for a status text: length, id 0, the text's length and the text.
    static QByteArray statusPacket(const QByteArray& json, int packetId = 0);
    // Every byte received from the latest client.
    QByteArray received() const { return m_received; }
    int connections() const { return m_connections; }

private:
    QTcpServer m_server;
    QList<QByteArray> m_pieces;
    QByteArray m_received;
    int m_connections = 0;
    bool m_closeAfterReply = false;
};

// A resolver with fixed answers: service records by name, host addresses by host; anything else fails as the
// system resolver does for an unknown name. Answers come from the event loop, as real look-ups do.
class FakeServerDns final : public ServerDns
{
public:
    QHash<QString, ServiceAnswer> services;
    QHash<QString, HostAnswer> hosts;
    QStringList hostLookups;

    void lookupService(const QString& name, QObject* context, std::function<void(ServiceAnswer)> done) override;
    void lookupHost(const QString& host, QObject* context, std::function<void(HostAnswer)> done) override;
};
