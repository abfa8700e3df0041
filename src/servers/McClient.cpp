#include "McClient.h"

#include <QDebug>
#include <QJsonDocument>

#include "util/Exception.h"
#include "util/Json.h"

namespace {
constexpr int g_protocolVersion = 640;
constexpr int g_maxVarIntBytes = 5;

// A VarInt at the front of the data is complete: it ends within the bytes there, or five bytes are there.
bool varIntComplete(const QByteArray& data)
{
    for (qsizetype i = 0; i < data.size() && i < g_maxVarIntBytes; ++i) {
        if ((uchar(data[i]) & 0x80) == 0)
            return true;
    }
    return data.size() >= g_maxVarIntBytes;
}
}  // namespace

McClient::McClient(QObject* parent, QString domain, QString ip, unsigned short port, int timeLimitMs)
    : QObject(parent), m_domain(std::move(domain)), m_ip(std::move(ip)), m_port(port)
{
    m_timeLimit.setSingleShot(true);
    m_timeLimit.setInterval(timeLimitMs);
    connect(&m_timeLimit, &QTimer::timeout, this, [this] {
        emitFail(QStringLiteral("The server did not answer within %1 seconds").arg(m_timeLimit.interval() / 1000.0));
    });
}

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
    m_timeLimit.start();
    m_socket.connectToHost(m_ip, m_port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void McClient::sendRequest()
{
    QByteArray data;
    writeVarInt(data, 0x00);
    writeVarInt(data, g_protocolVersion);
    writeString(data, m_domain);
    writeUInt16(data, m_port);
    writeVarInt(data, 1);
    writePacketToSocket(data);

    writeVarInt(data, 0x00);
    writePacketToSocket(data);
}

void McClient::writePacketToSocket(QByteArray& data)
{
    QByteArray packet;
    writeVarInt(packet, int(data.size()));
    packet.append(data);
    m_socket.write(packet);
    m_socket.flush();
    data.clear();
}

void McClient::readRawResponse()
{
    if (m_responseReadState == 2)
        return;
    m_resp.append(m_socket.readAll());
    try {
        if (m_responseReadState == 0) {
            if (!varIntComplete(m_resp))
                return;
            m_wantedRespLength = readVarInt(m_resp);
            if (m_wantedRespLength < 0 || m_wantedRespLength > MaxPacketLength) {
                m_responseReadState = 2;
                emitFail(QStringLiteral("The server announced a reply of %1 bytes").arg(m_wantedRespLength));
                return;
            }
            m_responseReadState = 1;
        }
        if (m_responseReadState == 1) {
            if (m_resp.size() < m_wantedRespLength)
                return;
            if (m_resp.size() > m_wantedRespLength)
                qDebug().nospace() << "Warning: Packet length doesn't match actual packet size (" << m_wantedRespLength
                                   << " expected vs " << m_resp.size() << " received)";
            m_responseReadState = 2;
            parseResponse();
        }
    } catch (const Exception& e) {
        m_responseReadState = 2;
        emitFail(e.cause());
    }
}

void McClient::parseResponse()
{
    qDebug() << "Received response successfully";
    const int packetId = readVarInt(m_resp);
    if (packetId != 0x00)
        throw Exception(QStringLiteral("Packet ID doesn't match expected value (0x00 vs 0x%1)").arg(packetId, 0, 16));
    readVarInt(m_resp);  // the string's own length, which the JSON parser does not need

    QJsonParseError error;
    const QJsonDocument document = Json::parseUntilGarbage(m_resp, &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug() << "Failed to parse JSON:" << error.errorString();
        emitFail(error.errorString());
        return;
    }
    emitSucceed(document.object());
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
    writeVarInt(data, int(utf8.size()));
    data.append(utf8);
}

void McClient::writeUInt16(QByteArray& data, unsigned short value)
{
    data.append(char(value >> 8));
    data.append(char(value & 0xFF));
}

int McClient::readVarInt(QByteArray& data)
{
    quint32 value = 0;
    for (int i = 0; i < g_maxVarIntBytes; ++i) {
        const auto byte = quint8(readByte(data));
        if (i == g_maxVarIntBytes - 1 && (byte & 0x80))
            throw Exception(QStringLiteral("VarInt is too big"));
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
