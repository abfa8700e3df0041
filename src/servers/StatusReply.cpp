/*
 * Collects the pieces of a reply until the announced length is there, then reads the packet id and
 * the JSON text. feed() drives the states and calls parse() once, when the packet is complete.
 * Exceptions from either become the error text and Failed; later calls ignore their bytes and
 * repeat the result.
 */
#include "StatusReply.h"

#include <QDebug>
#include <QJsonDocument>

#include "servers/McClient.h"
#include "util/Exception.h"
#include "util/Json.h"

namespace {
// A VarInt at the front of the data is complete: it ends within the bytes there, or five bytes are there.
bool varIntComplete(const QByteArray& data)
{
    // A clear top bit marks the last byte: 0xAC alone is unfinished, 0xAC 0x02 is complete.
    for (qsizetype i = 0; i < data.size() && i < McClient::MaxVarIntBytes; ++i) {
        if ((uchar(data[i]) & 0x80) == 0)
            return true;
    }
    // Too many continued bytes count as complete, so feed() goes on to read them and does not wait
    // forever.
    return data.size() >= McClient::MaxVarIntBytes;
}
}  // namespace

StatusReply::Progress StatusReply::feed(const QByteArray& bytes)
{
    if (m_state == 2)
        return m_error.isEmpty() ? Progress::Done : Progress::Failed;
    m_buffer.append(bytes);
    try {
        if (m_state == 0) {
            if (!varIntComplete(m_buffer))
                return Progress::NeedMore;
            m_wantedLength = McClient::readVarInt(m_buffer);
            // Checked before waiting, so a bad length fails at once; 1048576 is still accepted.
            if (m_wantedLength < 0 || m_wantedLength > MaxPacketLength)
                throw Exception(QStringLiteral("The server announced a reply of %1 bytes").arg(m_wantedLength));
            m_state = 1;
        }
        if (m_buffer.size() < m_wantedLength)
            return Progress::NeedMore;
        // Surplus bytes are no failure: they stay in the buffer and reach the JSON parser, which
        // is called to stop at garbage.
        if (m_buffer.size() > m_wantedLength)
            qDebug().nospace() << "Warning: Packet length doesn't match actual packet size (" << m_wantedLength
                               << " expected vs " << m_buffer.size() << " received)";
        m_state = 2;
        return parse();
    } catch (const Exception& e) {
        m_state = 2;
        m_error = e.cause();
        return Progress::Failed;
    }
}

StatusReply::Progress StatusReply::parse()
{
    qDebug() << "Received response successfully";
    const int packetId = McClient::readVarInt(m_buffer);
    if (packetId != 0x00)
        throw Exception(QStringLiteral("Packet ID doesn't match expected value (0x00 vs 0x%1)").arg(packetId, 0, 16));
    McClient::readVarInt(m_buffer);  // the text's own length, which the JSON parser does not need

    QJsonParseError error;
    const QJsonDocument document = Json::parseUntilGarbage(m_buffer, &error);
    m_buffer.clear();
    if (error.error != QJsonParseError::NoError) {
        qDebug() << "Failed to parse JSON:" << error.errorString();
        m_error = error.errorString();
        return Progress::Failed;
    }
    // JSON that is an array gives an empty object here and still counts as Done.
    m_status = document.object();
    return Progress::Done;
}
