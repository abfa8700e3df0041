/*
 * Tests the client that asks a Minecraft server for its status, from the VarInt encoding up to
 * whole exchanges over a loopback socket. The exchanges go through exchange(), which starts a
 * client against a FakeStatusServer, gathers its signals in an Outcome and deletes it. Counting
 * the outcomes is central: success, refusal, timeout and a connection closed late must each end in
 * exactly one signal.
 */
#include <QSignalSpy>
#include <QTest>

#include "FakeStatusServer.h"
#include "TestRegistry.h"
#include "servers/McClient.h"
#include "util/Exception.h"

namespace {
// The counter rises for success and failure alike, so a value of 2 shows a client that reported
// twice. The status is filled on success, the reason on failure.
struct Outcome
{
    bool succeeded = false;
    QJsonObject status;
    QString reason;
    int outcomes = 0;
};

// Runs one exchange against the port and waits a bounded time for its end (and a little more, so a late
// second outcome would show).
Outcome exchange(const QString& domain, quint16 port, int timeLimitMs = 3000)
{
    Outcome outcome;
    auto* client = new McClient(nullptr, domain, "127.0.0.1", port, timeLimitMs);
    QObject::connect(client, &McClient::succeeded, [&](const QJsonObject& status) {
        outcome.succeeded = true;
        outcome.status = status;
        ++outcome.outcomes;
    });
    QObject::connect(client, &McClient::failed, [&](const QString& reason) {
        outcome.reason = reason;
        ++outcome.outcomes;
    });
    // The spy is in place before the request starts, so the end cannot be missed.
    QSignalSpy finished(client, &McClient::finished);
    client->getStatusData();
    // The wait is 2 seconds longer than the client's own limit, so a silent server is reported by
    // the client and not by this wait: a limit of 500 ms gives 2500 ms here.
    if (finished.wait(timeLimitMs + 2000))
        QTest::qWait(100);
    // The lambdas write to the local outcome by reference, so the client has to be gone before
    // this function returns.
    delete client;
    return outcome;
}
}  // namespace

class McClientTest : public QObject
{
    Q_OBJECT
private slots:
    // Each byte carries 7 bits, lowest first, and its top bit says that more follow. 300 is 2 *
    // 128 + 44, which gives 44 with the top bit set, AC, and then 02. A negative value is written
    // as its 32 unsigned bits: four bytes hold 28 of them and the fifth the last 4, hence 0F.
    void writesVarInts_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("0") << 0 << QByteArray::fromHex("00");
        QTest::newRow("127") << 127 << QByteArray::fromHex("7F");
        QTest::newRow("128") << 128 << QByteArray::fromHex("8001");
        QTest::newRow("300") << 300 << QByteArray::fromHex("AC02");
        QTest::newRow("640") << 640 << QByteArray::fromHex("8005");
        QTest::newRow("25565") << 25565 << QByteArray::fromHex("DDC701");
        QTest::newRow("-1 takes five bytes") << -1 << QByteArray::fromHex("FFFFFFFF0F");
    }
    void writesVarInts()
    {
        QFETCH(int, value);
        QFETCH(QByteArray, bytes);
        QByteArray written;
        McClient::writeVarInt(written, value);
        QCOMPARE(written.toHex(), bytes.toHex());
        // Reading takes the bytes off the front of the array, so nothing may be left afterwards.
        QCOMPARE(McClient::readVarInt(written), value);
        QVERIFY(written.isEmpty());
    }

    void refusesBrokenVarInts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // 32 bits fit in five bytes, so a fifth byte that still announces another one is refused.
        QTest::newRow("six bytes") << QByteArray::fromHex("FFFFFFFFFF01") << "VarInt is too big";
        QTest::newRow("runs out") << QByteArray::fromHex("FF") << "No more bytes to read";
        QTest::newRow("empty") << QByteArray() << "No more bytes to read";
    }
    void refusesBrokenVarInts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        try {
            McClient::readVarInt(bytes);
            QFAIL("no exception");
        } catch (const Exception& e) {
            QCOMPARE(e.cause(), message);
        }
    }

    void sendsTheHandshakeAndTheRequest()
    {
        FakeStatusServer server;
        server.setReply({FakeStatusServer::statusPacket(R"({"players":{"online":1}})")});
        QVERIFY(exchange("abc", server.port()).succeeded);
        // The leading 0A counts the 10 bytes after it: the packet id 00, 640 as the VarInt 8005,
        // the length 03 with "abc", two bytes of port and a closing 01. The request that follows
        // is a packet of length 1 with id 00.
        QByteArray expected = QByteArray::fromHex("0A00800503616263");
        McClient::writeUInt16(expected, server.port());
        expected += QByteArray::fromHex("01 0100");
        QCOMPARE(server.received().toHex(' '), expected.toHex(' '));

        // A letter of two UTF-8 bytes counts twice in the String's length.
        QVERIFY(exchange("é", server.port()).succeeded);
        // Skips the packet length, the id and the two bytes of 640 to reach the String.
        QCOMPARE(server.received().mid(4, 3).toHex(), QByteArray("02c3a9"));
    }

    void readsReplies_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("reasonStart");
        const QByteArray reply = FakeStatusServer::statusPacket(R"({"players":{"online":3}})");
        QTest::newRow("whole") << QList<QByteArray>{reply} << true << QString();
        QTest::newRow("in three writes") << QList<QByteArray>{reply.left(3), reply.mid(3, 10), reply.mid(13)} << true
                                         << QString();
        QTest::newRow("length prefix split") << QList<QByteArray>{reply.left(1), reply.mid(1)} << true << QString();
        // The garbage is inside the announced packet, after the JSON value; in the next row the
        // extra bytes come after the packet. Neither spoils the status.
        QTest::newRow("bytes after the JSON value")
            << QList<QByteArray>{FakeStatusServer::statusPacket(R"({"players":{"online":3}}garbage)")} << true
            << QString();
        QTest::newRow("more than announced") << QList<QByteArray>{reply + "tail"} << true << QString();
        QTest::newRow("packet id 26") << QList<QByteArray>{FakeStatusServer::statusPacket("{}", 26)} << false
                                      << "Packet ID doesn't match expected value (0x00 vs 0x1a)";
        QTest::newRow("packet id 1") << QList<QByteArray>{FakeStatusServer::statusPacket("{}", 1)} << false
                                     << "Packet ID doesn't match expected value (0x00 vs 0x1)";
        // The fifth byte holds 4 shifted by 28 bits, which is 2^30. The VarInt itself is well
        // formed, so it is the size that is refused, at once and without waiting for the bytes.
        QTest::newRow("length of 2^30") << QList<QByteArray>{QByteArray::fromHex("8080808004") + "{}"} << false
                                        << "The server announced a reply of 1073741824 bytes";
        QTest::newRow("six-byte length") << QList<QByteArray>{QByteArray::fromHex("FFFFFFFFFF01")} << false
                                         << "VarInt is too big";
        // The empty start accepts any reason that has text, so the parser's wording is not pinned
        // down.
        QTest::newRow("broken JSON") << QList<QByteArray>{FakeStatusServer::statusPacket("{\"players\":")} << false
                                     << "";
        QTest::newRow("silence") << QList<QByteArray>{} << false << "The server did not answer within";
        QTest::newRow("half a reply") << QList<QByteArray>{reply.left(8)} << false
                                      << "The server did not answer within";
    }
    void readsReplies()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(bool, succeeds);
        QFETCH(QString, reasonStart);
        FakeStatusServer server;
        server.setReply(pieces);
        // A short limit, because the silent rows last until it runs out.
        const Outcome outcome = exchange("abc", server.port(), 500);
        QCOMPARE(outcome.outcomes, 1);
        QCOMPARE(outcome.succeeded, succeeds);
        if (succeeds)
            QCOMPARE(outcome.status["players"].toObject()["online"].toInt(), 3);
        else
            QVERIFY2(!outcome.reason.isEmpty() && outcome.reason.startsWith(reasonStart), qPrintable(outcome.reason));
    }

    void refusedConnectionFailsOnce()
    {
        quint16 port = 0;
        {
            // Listening for a moment yields a real port; once the block ends nobody listens there,
            // so the connection is refused.
            FakeStatusServer closed;
            port = closed.port();
        }
        const Outcome outcome = exchange("abc", port);
        QCOMPARE(outcome.outcomes, 1);
        QVERIFY2(outcome.reason.startsWith("Socket disconnected: "), qPrintable(outcome.reason));
    }

    void closeAfterTheReplyIsNoSecondOutcome()
    {
        FakeStatusServer server;
        server.setReply({FakeStatusServer::statusPacket(R"({"players":{"online":3}})")});
        // The disconnect that follows the reply must not be reported as a failure on top of the
        // success. The extra wait in exchange() gives it time to show.
        server.closeAfterReply(true);
        const Outcome outcome = exchange("abc", server.port());
        QCOMPARE(outcome.outcomes, 1);
        QVERIFY(outcome.succeeded);
    }
};

QUILL_TEST(McClientTest)
#include "McClientTest.moc"
