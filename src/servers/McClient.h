#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include "servers/StatusReply.h"

// The status exchange of the game's server list ping over one TCP connection: a handshake, a status
// request, and the server's JSON reply. One outcome, then finished(); the owner deletes it afterwards.
class McClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(McClient)
public:
    static constexpr int DefaultTimeLimitMs = 10000;
    // A 32-bit VarInt takes at most this many bytes.
    static constexpr int MaxVarIntBytes = 5;

    McClient(QObject* parent, QString domain, QString ip, unsigned short port, int timeLimitMs = DefaultTimeLimitMs);

    void getStatusData();

    // The wire types; the readers take bytes off the front and throw Exception when the data runs out or a
    // VarInt is longer than five bytes.
    static void writeVarInt(QByteArray& data, int value);
    static void writeString(QByteArray& data, const QString& value);
    static void writeUInt16(QByteArray& data, unsigned short value);
    static int readVarInt(QByteArray& data);
    static char readByte(QByteArray& data);

signals:
    void succeeded(QJsonObject status);
    void failed(QString reason);
    void finished();

private slots:
    void readRawResponse();

private:
    void sendRequest();
    void writePacketToSocket(QByteArray& data);
    void emitFail(const QString& reason);
    void emitSucceed(const QJsonObject& status);

    QString m_domain;
    QString m_ip;
    unsigned short m_port;
    QTcpSocket m_socket;
    QTimer m_timeLimit;
    StatusReply m_reply;
    bool m_finished = false;
};
