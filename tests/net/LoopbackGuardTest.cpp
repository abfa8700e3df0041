#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>

#include "LoopbackHttpServer.h"
#include "TestRegistry.h"
#include "runner/LoopbackGuard.h"

namespace {
QStringList texts(const std::vector<std::string>& hosts)
{
    QStringList list;
    for (const std::string& host : hosts)
        list.append(QString::fromStdString(host));
    return list;
}

// What this program refused since the last check.
QStringList refusedSinceLastCheck()
{
    return texts(LoopbackGuard::takeRefusals().own);
}
}  // namespace

// The guard every test program carries: whatever tries to leave the machine is refused before a packet goes
// out and named, and loopback traffic passes untouched. Each case takes the refusals it caused, so the run
// itself stays clean.
class LoopbackGuardTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { refusedSinceLastCheck(); }

    void nameLookups_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("resolves");
        QTest::addColumn<QStringList>("refused");
        QTest::newRow("public name") << "guard-check.quillmere.org" << false
                                     << QStringList{"guard-check.quillmere.org"};
        QTest::newRow("upper case and final dot")
            << "Guard-Check.Quillmere.ORG." << false << QStringList{"guard-check.quillmere.org"};
        QTest::newRow("reserved name answered here") << "api.modrinth.invalid" << false << QStringList{};
        QTest::newRow("test name answered here") << "mods.test" << false << QStringList{};
        QTest::newRow("localhost") << "localhost" << true << QStringList{};
    }
    void nameLookups()
    {
        QFETCH(QString, host);
        QFETCH(bool, resolves);
        QFETCH(QStringList, refused);
        const QHostInfo info = QHostInfo::fromName(host);
        QCOMPARE(info.error() == QHostInfo::NoError, resolves);
        for (const QHostAddress& address : info.addresses())
            QVERIFY2(address.isLoopback(), qPrintable(address.toString()));
        QCOMPARE(refusedSinceLastCheck(), refused);
    }

    // An address literal never asks for a name, so the connect itself is refused; loopback still connects.
    void connects_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("refused");
        QTest::newRow("documentation range") << "192.0.2.1" << true;
        QTest::newRow("private range") << "10.255.255.53" << true;
        QTest::newRow("v6 documentation range") << "2001:db8::1" << true;
        QTest::newRow("v4 loopback") << "127.0.0.1" << false;
    }
    void connects()
    {
        QFETCH(QString, address);
        QFETCH(bool, refused);
        LoopbackHttpServer server;
        QVERIFY(server.start());
        QTcpSocket socket;
        QSignalSpy connected(&socket, &QTcpSocket::connected);
        QSignalSpy failed(&socket, &QTcpSocket::errorOccurred);
        socket.connectToHost(QHostAddress(address), refused ? 443 : server.url("/").port());
        QTRY_VERIFY_WITH_TIMEOUT(!connected.isEmpty() || !failed.isEmpty(), 5000);
        QCOMPARE(connected.isEmpty(), refused);
        QCOMPARE(refusedSinceLastCheck(), refused ? QStringList{address} : QStringList{});
    }

    // What tests really do: a request through Qt's network layer to a public host fails at once.
    void requestsToPublicHostsFailFast()
    {
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        QNetworkReply* reply = network.get(QNetworkRequest(QUrl("https://api.guard-check.quillmere.org/v2/tag")));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(reply->error(), QNetworkReply::HostNotFoundError);
        delete reply;
        QCOMPARE(refusedSinceLastCheck(), QStringList{"api.guard-check.quillmere.org"});
    }

    // A program the test starts is guarded as well, and its refusal reaches this runner.
    void startedProgramsAreGuarded()
    {
        if (!qgetenv("LD_PRELOAD").contains("quill_loopback_guard"))
            QSKIP("The guard is not preloaded in sanitizer builds");
        const QString getent = QStandardPaths::findExecutable("getent");
        if (getent.isEmpty())
            QSKIP("No getent to look a name up with");
        QProcess lookup;
        lookup.start(getent, {"ahosts", "child.guard-check.quillmere.org"});
        QVERIFY(lookup.waitForFinished(10000));
        QVERIFY(lookup.exitCode() != 0);
        const LoopbackGuard::Refusals refused = LoopbackGuard::takeRefusals();
        QCOMPARE(texts(refused.own), QStringList{});
        QCOMPARE(texts(refused.started), QStringList{"child.guard-check.quillmere.org"});
    }
};

QUILL_TEST(LoopbackGuardTest)
#include "LoopbackGuardTest.moc"
