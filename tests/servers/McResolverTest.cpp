/*
 * Tests how a typed host and port become the address to connect to, with a FakeServerDns in place
 * of the network. The service record is asked for first; its target and port replace the typed
 * ones, while a missing record or a failed look-up falls back to them. Each row then expects one
 * succeeded or one failed signal, and finished exactly once.
 */
#include <QSignalSpy>
#include <QTest>

#include "FakeStatusServer.h"
#include "TestRegistry.h"
#include "servers/McResolver.h"

class McResolverTest : public QObject
{
    Q_OBJECT
private slots:
    void resolves_data()
    {
        QTest::addColumn<QString>("serviceError");
        QTest::addColumn<bool>("withRecord");
        // The one name the fake has addresses for. A row that sets it to a name nobody asks for
        // makes the host look-up fail.
        QTest::addColumn<QString>("hostKey");
        QTest::addColumn<QList<QHostAddress>>("addresses");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("failure");
        const QList<QHostAddress> local{QHostAddress("127.0.0.1"), QHostAddress("127.0.0.2")};
        QTest::newRow("service record wins over the typed port")
            << "" << true << "target.test" << local << "127.0.0.1" << 25570 << "";
        QTest::newRow("no record: the host with its port")
            << "" << false << "example.test" << local << "127.0.0.1" << 4000 << "";
        QTest::newRow("look-up error: the host with its port")
            << "SERVFAIL" << false << "example.test" << local << "127.0.0.1" << 4000 << "";
        QTest::newRow("IPv6 only") << "" << false << "example.test" << QList<QHostAddress>{QHostAddress("::1")} << "::1"
                                   << 4000 << "";
        QTest::newRow("host look-up fails")
            << "" << false << "other.test" << local << "" << 0 << "A record lookup failed";
        QTest::newRow("no addresses") << "" << false << "example.test" << QList<QHostAddress>{} << "" << 0
                                      << "No A entries found for domain";
    }
    void resolves()
    {
        QFETCH(QString, serviceError);
        QFETCH(bool, withRecord);
        QFETCH(QString, hostKey);
        QFETCH(QList<QHostAddress>, addresses);
        QFETCH(QString, ip);
        QFETCH(int, port);
        QFETCH(QString, failure);
        FakeServerDns dns;
        ServerDns::ServiceAnswer service;
        service.error = serviceError;
        // With two records the first one is used: the result must have port 25570, not 1.
        if (withRecord)
            service.records = {{"target.test", 25570}, {"second.test", 1}};
        // The answer is registered in each row, so "no record" means an empty answer and not an
        // unknown name.
        dns.services.insert("_minecraft._tcp.example.test", service);
        dns.hosts.insert(hostKey, {false, addresses});

        McResolver resolver(nullptr, "example.test", 4000, &dns);
        QSignalSpy succeeded(&resolver, &McResolver::succeeded);
        QSignalSpy failed(&resolver, &McResolver::failed);
        QSignalSpy finished(&resolver, &McResolver::finished);
        resolver.ping();
        // The wait counts signals that arrive after it began, so finished has to come from the
        // event loop and not from within ping().
        QVERIFY(finished.wait(2000));
        QCOMPARE(finished.size(), 1);
        if (failure.isEmpty()) {
            QCOMPARE(succeeded.size(), 1);
            QCOMPARE(succeeded.at(0).at(0).toString(), ip);
            QCOMPARE(succeeded.at(0).at(1).toInt(), port);
            QCOMPARE(failed.size(), 0);
        } else {
            QCOMPARE(failed.size(), 1);
            QCOMPARE(failed.at(0).at(0).toString(), failure);
            QCOMPARE(succeeded.size(), 0);
        }
    }
};

QUILL_TEST(McResolverTest)
#include "McResolverTest.moc"
