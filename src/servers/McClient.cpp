/*
 * Asks a game server for its status over one TCP connection. getStatusData starts the timer and
 * the connection; once connected, sendRequest writes two packets, and readRawResponse feeds the
 * arriving bytes to the reply parser until it is done or fails. Replies, socket errors and the
 * timeout all end in emitSucceed or emitFail, where m_finished lets only the first through.
 */
#include "McClient.h"

#include <QDebug>

#include "util/Exception.h"

namespace {
constexpr int g_protocolVersion = 640;
}  // namespace

McClient::McClient(QObject* parent, QString domain, QString ip, unsigned short port, int timeLimitMs)
    : QObject(parent), m_domain(std::move(domain)), m_ip(std::move(ip)), m_port(port)
{
    m_timeLimit.setSingleShot(true);
    m_timeLimit.setInterval(timeLimitMs);
    connect(&m_timeLimit, &QTimer::timeout, this, [this] {
        // Dividing by 1000.0 keeps fractions: 2500 ms reads as 2.5 seconds.
        emitFail(QStringLiteral("The server did not answer within %1 seconds").arg(m_timeLimit.interval() / 1000.0));
    });
}

// To be called once per object, as each call would add the signal connections again.
void McClient::getStatusData()
{
    qDebug() << "Connecting to socket..";
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        qDebug() << "Connected to socket successfully";
        sendRequest();
        connect(&m_socket, &QTcpSocket::readyRead, this, &McClient::readRawResponse);
    });
    connect(&m_socket, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError) { emitFail("Socket disconnected: " + m_socket.errorString()); });
    // Started before connecting, so one limit covers both the connection and the reply.
    m_timeLimit.start();
    m_socket.connectToHost(m_ip, m_port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void McClient::sendRequest()
{
    // The handshake carries m_domain, while the socket itself connects to m_ip.
    QByteArray data;
    writeVarInt(data, 0x00);
    writeVarInt(data, g_protocolVersion);
    writeString(data, m_domain);
    writeUInt16(data, m_port);
    writeVarInt(data, 1);
    writePacketToSocket(data);

    // The first write left the buffer empty, so this packet is the id alone and goes out as the
    // bytes 01 00.
    writeVarInt(data, 0x00);
    writePacketToSocket(data);
}

void McClient::writePacketToSocket(QByteArray& data)
{
    QByteArray packet;
    // The length counts the body only, not the bytes of the length itself.
    writeVarInt(packet, int(data.size()));
    packet.append(data);
    m_socket.write(packet);
    m_socket.flush();
    data.clear();
}

void McClient::readRawResponse()
{
    // TCP may deliver the reply in pieces, so the parser is a member and carries its state from
    // one read to the next.
    switch (m_reply.feed(m_socket.readAll())) {
        case StatusReply::Progress::NeedMore:
            break;
        case StatusReply::Progress::Done:
            emitSucceed(m_reply.status());
            break;
        case StatusReply::Progress::Failed:
            emitFail(m_reply.error());
            break;
    }
}

void McClient::emitFail(const QString& reason)
{
    // Only the first outcome counts: a socket closing after the reply, or a late timer, is no news.
    if (std::exchange(m_finished, true))
        return;
    m_timeLimit.stop();
    qDebug() << "Minecraft server ping for status error:" << reason;
    emit failed(reason);
    emit finished();
}

void McClient::emitSucceed(const QJsonObject& status)
{
    if (std::exchange(m_finished, true))
        return;
    m_timeLimit.stop();
    emit succeeded(status);
    emit finished();
}

void McClient::writeVarInt(QByteArray& data, int value)
{
    // Unsigned, so that a negative value takes five bytes like any other large one.
    auto bits = quint32(value);
    // Seven bits at a time, lowest first, with the high bit set while more follow: 640 becomes 80
    // 05. The test comes last, so 0 still writes one byte.
    do {
        quint8 group = bits & 0x7F;
        bits >>= 7;
        if (bits != 0)
            group |= 0x80;
        data.append(char(group));
    } while (bits != 0);
}

void McClient::writeString(QByteArray& data, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // Counts UTF-8 bytes, not characters: a single "é" has length 2.
    writeVarInt(data, int(utf8.size()));
    data.append(utf8);
}

void McClient::writeUInt16(QByteArray& data, unsigned short value)
{
    // High byte first: 25565 goes out as 63 DD.
    data.append(char(value >> 8));
    data.append(char(value & 0xFF));
}

int McClient::readVarInt(QByteArray& data)
{
    quint32 value = 0;
    for (int i = 0; i < McClient::MaxVarIntBytes; ++i) {
        const auto byte = quint8(readByte(data));
        // A fifth byte that announces a sixth is refused. Bytes taken before a throw are already
        // gone from the data.
        if (i == McClient::MaxVarIntBytes - 1 && (byte & 0x80))
            throw Exception(QStringLiteral("VarInt is too big"));
        // For 80 05 the first byte adds 0 and the second adds 5 << 7, which gives 640.
        value |= quint32(byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0)
            break;
    }
    return int(value);
}

char McClient::readByte(QByteArray& data)
{
    if (data.isEmpty())
        throw Exception(QStringLiteral("No more bytes to read"));
    const char byte = data.at(0);
    data.remove(0, 1);
    return byte;
}
