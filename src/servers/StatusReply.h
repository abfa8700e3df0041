#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The server's status reply as it arrives over the connection, piece by piece: a length, then the packet
// with id 0 and the status text. Nothing here throws.
class StatusReply
{
public:
    // A status reply is a few kilobytes; a length beyond this is no status reply.
    static constexpr qint32 MaxPacketLength = 1 << 20;

    enum class Progress { NeedMore, Done, Failed };

    // Takes the next bytes; after Done or Failed, nothing more is taken.
    Progress feed(const QByteArray& bytes);

    QJsonObject status() const { return m_status; }
    QString error() const { return m_error; }

private:
    Progress parse();

    // 0: waiting for the length, 1: waiting for the rest of the packet, 2: done.
    quint8 m_state = 0;
    qint32 m_wantedLength = 0;
    QByteArray m_buffer;
    QJsonObject m_status;
    QString m_error;
};
