/*
 * Runs the whole ping as a task: the address is resolved through a FakeServerDns, the status is
 * fetched from a loopback FakeStatusServer, and the player count is read from the JSON. A reply
 * without a usable count is still a success, with 0 players and a warning in the log. If resolving
 * or the exchange fails, the task fails and the count stays at -1.
 */
#include <QSignalSpy>
#include <QTest>

#include "FakeStatusServer.h"
#include "LogCapture.h"
#include "TestRegistry.h"
#include "servers/ServerPingTask.h"

class ServerPingTaskTest : public QObject
{
    Q_OBJECT
private slots:
    void countsOnlinePlayers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("players");
        QTest::addColumn<bool>("warns");
        QTest::newRow("3 online") << QByteArray(R"({"players":{"online":3}})") << 3 << false;
        QTest::newRow("no players") << QByteArray(R"({"version":{}})") << 0 << true;
        QTest::newRow("no online") << QByteArray(R"({"players":{"max":20}})") << 0 << true;
        QTest::newRow("online as text") << QByteArray(R"({"players":{"online":"3"}})") << 0 << true;
        // The count has to be a whole number: 2.5 is neither rounded nor cut to 2.
        QTest::newRow("online 2.5") << QByteArray(R"({"players":{"online":2.5}})") << 0 << true;
    }
    void countsOnlinePlayers()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, players);
        QFETCH(bool, warns);
        FakeStatusServer server;
        server.setReply({FakeStatusServer::statusPacket(json)});
        LogCapture log;
        FakeServerDns dns;
        dns.hosts.insert("127.0.0.1", {false, {QHostAddress::LocalHost}});
        ServerPingTask task("127.0.0.1", server.port(), &dns);
        QSignalSpy finished(&task, &Task::finished);
        task.start();
        QVERIFY(finished.wait(5000));
        QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));
        QCOMPARE(task.onlinePlayers(), players);
        QCOMPARE(log.lines().filter("server ping failed to parse response").isEmpty(), !warns);
    }

    // The service record moves the connection to the loopback server; the handshake still names the typed host.
    void handshakeKeepsTheTypedHost()
    {
        FakeStatusServer server;
        server.setReply({FakeStatusServer::statusPacket(R"({"players":{"online":7}})")});
        FakeServerDns dns;
        ServerDns::ServiceAnswer service;
        service.records = {{"target.test", server.port()}};
        dns.services.insert("_minecraft._tcp.example.test", service);
        dns.hosts.insert("target.test", {false, {QHostAddress::LocalHost}});
        // The typed port 1 must not be used; the record supplies the port the fake server listens
        // on.
        ServerPingTask task("example.test", 1, &dns);
        QSignalSpy finished(&task, &Task::finished);
        task.start();
        QVERIFY(finished.wait(5000));
        QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));
        QCOMPARE(task.onlinePlayers(), 7);
        // The typed host itself is never looked up once a record names a target.
        QCOMPARE(dns.hostLookups, QStringList{"target.test"});
        // 0x0C is 12, the length of "example.test" in front of its bytes. The literal is split
        // because the "e" would otherwise be read as one more hex digit of the escape.
        QVERIFY(
            server.received().contains(QByteArray("\x0C"
                                                  "example.test")));
    }

    void failuresKeepTheCountAtMinusOne_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QString>("reasonStart");
        QTest::newRow("unresolvable") << "nowhere.test" << false << "A record lookup failed";
        QTest::newRow("refused") << "127.0.0.1" << false << "Socket disconnected: ";
        // The server accepts the connection but was given no reply, so the time limit has to end
        // the ping.
        QTest::newRow("silent") << "127.0.0.1" << true << "The server did not answer within";
    }
    void failuresKeepTheCountAtMinusOne()
    {
        QFETCH(QString, host);
        QFETCH(bool, listening);
        QFETCH(QString, reasonStart);
        quint16 port = 0;
        auto server = std::make_unique<FakeStatusServer>();
        port = server->port();
        // The server is started in each row to obtain a real port and dropped again where nobody
        // should be listening.
        if (!listening)
            server.reset();
        FakeServerDns dns;
        dns.hosts.insert("127.0.0.1", {false, {QHostAddress::LocalHost}});
        ServerPingTask task(host, port, &dns, 300);
        QSignalSpy finished(&task, &Task::finished);
        task.start();
        QVERIFY(finished.wait(5000));
        QVERIFY(!task.wasSuccessful());
        QVERIFY2(task.failReason().startsWith(reasonStart), qPrintable(task.failReason()));
        // -1 tells a failed ping apart from a server with 0 players.
        QCOMPARE(task.onlinePlayers(), -1);
    }
};

QUILL_TEST(ServerPingTaskTest)
#include "ServerPingTaskTest.moc"
