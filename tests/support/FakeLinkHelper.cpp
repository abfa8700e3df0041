/*
 * Plays the helper's side of the link protocol over a local socket: it collects one request,
 * answers every pair with the same outcome, records what it saw in the log and then waits for the
 * other side to hang up. Splitting the answer into pieces makes the reader cope with partial
 * messages.
 */
#include "FakeLinkHelper.h"

#include <QBuffer>
#include <QLocalSocket>
#include <QThread>
#include <QtEndian>

#include "filesystem/LinkProtocol.h"

FS::LinkHelperRunner fakeHelper(FakeHelperLog& log, int pieces, int errValue, const QString& errMsg)
{
    // The log is captured by reference and must outlive the run; the other values are copied. If
    // no connection is made within five seconds, the log keeps its defaults.
    return [&log, pieces, errValue, errMsg](const QString& serverName, bool) {
        QLocalSocket socket;
        socket.connectToServer(serverName);
        if (!socket.waitForConnected(5000))
            return;
        QByteArray request;
        while (socket.waitForReadyRead(5000)) {
            request += socket.readAll();
            // A message starts with a four-byte big-endian length of what follows. The size is
            // tested first so that the prefix is never read from too few bytes; a length of 100
            // ends the loop at 104 bytes.
            if (request.size() >= 4 && request.size() >= 4 + qFromBigEndian<qint32>(request.constData()))
                break;
        }
        QBuffer buffer(&request);
        buffer.open(QIODevice::ReadOnly);
        quint32 size = 0;
        QList<FS::LinkPair> pairs;
        FS::LinkProtocol::readRequest(buffer, size, pairs);

        QList<FS::LinkResult> results;
        for (const FS::LinkPair& pair : pairs)
            results.append({pair.src, pair.dst, errValue ? errMsg : QStringLiteral(""), errValue});
        const QByteArray answer = FS::LinkProtocol::encodeResults(results);
        // Needs a non-zero piece count. The added 1 keeps the step above zero and the number of
        // writes within the count: 100 bytes in 3 pieces give steps of 34, 34 and 32.
        const qsizetype step = answer.size() / pieces + 1;
        for (qsizetype at = 0; at < answer.size(); at += step) {
            socket.write(answer.mid(at, step));
            socket.waitForBytesWritten(5000);
            // The pause makes it likely that the pieces arrive as separate reads.
            QThread::msleep(30);
        }
        {
            // The lock ends with this block, so it is not held during the wait for the disconnect.
            const std::lock_guard lock(log.mutex);
            log.connected = true;
            log.announcedSize = size;
            log.pairs = pairs;
            log.socketPath = socket.fullServerName();
        }
        // Like the real helper: end once the launcher has closed the connection.
        if (socket.state() == QLocalSocket::ConnectedState)
            socket.waitForDisconnected(5000);
    };
}
