#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "TestRegistry.h"
#include "platform/PeerCredentials.h"
#include "platform/ProcessFacts.h"

class ProcessFactsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void runningProcessesAreSeen()
    {
        QVERIFY(Platform::processIsRunning(QCoreApplication::applicationPid()));
        // Process 1 belongs to another user (or is this container's init): still running.
        QVERIFY(Platform::processIsRunning(1));
        QVERIFY(!Platform::processIsRunning(0));
        QVERIFY(!Platform::processIsRunning(-1));
        QVERIFY(!Platform::processIsRunning(qint64(1) << 40));

        QProcess child;
        child.start("true", {});
        QVERIFY(child.waitForStarted(5000));
        const qint64 pid = child.processId();
        QVERIFY(child.waitForFinished(5000));
        QVERIFY(!Platform::processIsRunning(pid));
    }

    void peerOfOwnConnectionIsCurrentUser()
    {
        QTemporaryDir dir;
        QLocalServer server;
        QVERIFY(server.listen(dir.filePath("socket")));
        QLocalSocket client;
        client.connectToServer(server.fullServerName());
        QVERIFY(client.waitForConnected(5000));
        QVERIFY(server.waitForNewConnection(5000));
        QLocalSocket* accepted = server.nextPendingConnection();
        QVERIFY(accepted);
        QVERIFY(Platform::peerIsCurrentUser(accepted->socketDescriptor()));
        QVERIFY(!Platform::peerIsCurrentUser(-1));
    }
};

QUILL_TEST(ProcessFactsTest)
#include "ProcessFactsTest.moc"
