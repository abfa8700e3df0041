/*
 * Plays a status server and a name resolver for tests, both driven by the event loop. Each
 * accepted socket collects bytes until the status request has come in, then timers write the
 * configured pieces in order. The byte buffer belongs to the server, not the socket, and starts
 * empty with each new connection. The resolver looks its answer up at once but delivers it on a
 * later turn of the loop.
 */
#include "FakeStatusServer.h"

#include <QTimer>

#include "servers/McClient.h"

FakeStatusServer::FakeStatusServer()
{
    // Port 0 lets the system pick a free port, which port() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            ++m_connections;
            m_received.clear();
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // TCP may split the request over several reads, so the end is matched against
                // everything gathered so far.
                m_received.append(socket->readAll());
                // The handshake, then the one-byte-long status request "01 00".
                if (!m_received.endsWith(QByteArray::fromHex("0100")) || socket->property("answered").toBool())
                    return;
                // Set before the writes are scheduled, so later bytes that also end in 01 00
                // cannot start a second reply.
                socket->setProperty("answered", true);
                int delay = 0;
                for (const QByteArray& piece : std::as_const(m_pieces)) {
                    // Three pieces go out after 0, 20 and 40 ms, and a requested close follows at
                    // 60. With the socket as context, pending writes are dropped once it is
                    // destroyed.
                    QTimer::singleShot(delay, socket, [socket, piece] {
                        socket->write(piece);
                        socket->flush();
                    });
                    delay += 20;
                }
                if (m_closeAfterReply)
                    QTimer::singleShot(delay, socket, [socket] { socket->disconnectFromHost(); });
            });
        }
    });
}

QByteArray FakeStatusServer::statusPacket(const QByteArray& json, int packetId)
{
    // The body comes first because the leading length counts the id and the text's length too:
    // "{}" with id 0 makes a body of 4 bytes, so the packet is 04 00 02 and the text.
    QByteArray body;
    McClient::writeVarInt(body, packetId);
    McClient::writeVarInt(body, int(json.size()));
    body.append(json);
    QByteArray packet;
    McClient::writeVarInt(packet, int(body.size()));
    return packet + body;
}

void FakeServerDns::lookupService(const QString& name, QObject* context, std::function<void(ServiceAnswer)> done)
{
    const ServiceAnswer answer = services.value(name, ServiceAnswer{});
    QTimer::singleShot(0, context, [answer, done = std::move(done)] { done(answer); });
}

void FakeServerDns::lookupHost(const QString& host, QObject* context, std::function<void(HostAnswer)> done)
{
    // Recorded at the call, so a look-up counts even if its context dies before the answer.
    hostLookups.append(host);
    const HostAnswer answer = hosts.value(host, HostAnswer{true, {}});
    QTimer::singleShot(0, context, [answer, done = std::move(done)] { done(answer); });
}
