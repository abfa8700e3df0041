/*
 * Checks what the program asks the system about processes, socket peers and its limit of open
 * files. The tests use live objects: a short-lived child, a local socket connected within this
 * process, and the process's own resource limit, which is put back at the end.
 */
#include <sys/resource.h>
#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <climits>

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
        // For kill, 0 means the caller's own process group and -1 every process it may signal, so
        // a bare kill(pid, 0) would report both as running.
        QVERIFY(!Platform::processIsRunning(0));
        QVERIFY(!Platform::processIsRunning(-1));
        // 2 to the power of 40 does not fit a 32-bit pid; cut down to 32 bits it would become 0.
        QVERIFY(!Platform::processIsRunning(qint64(1) << 40));

        QProcess child;
        child.start("true", {});
        QVERIFY(child.waitForStarted(5000));
        // The id has to be read before the child ends, as QProcess gives 0 afterwards and the last
        // check would then prove nothing.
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

    // The limit goes up as far as the hard one allows, and never down.
    void theOpenFileLimitIsRaisedTowardsTheHardOne()
    {
        struct rlimit original
        {
        };
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &original), 0);
        if (original.rlim_max != RLIM_INFINITY && original.rlim_max < 512)
            QSKIP("the hard limit of open files is below 512 here");
        struct rlimit lowered = original;
        // Only the soft limit is lowered. An unprivileged process could not raise the hard one
        // again.
        lowered.rlim_cur = 256;
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        const qint64 hard = original.rlim_max == RLIM_INFINITY ? qint64(INT_MAX) : qint64(original.rlim_max);

        QCOMPARE(Platform::raiseOpenFileLimit(512), 512);
        QCOMPARE(Platform::openFileLimit(), 512);
        // A request below the current 512 leaves it at 512.
        QCOMPARE(Platform::raiseOpenFileLimit(300), 512);
        // With a hard limit of 4096, asking for 4097 gives 4096. Without a finite hard limit in
        // int range there is no such edge to test.
        if (hard < qint64(INT_MAX))
            QCOMPARE(Platform::raiseOpenFileLimit(hard + 1), hard);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &original), 0);
    }
};

QUILL_TEST(ProcessFactsTest)
#include "ProcessFactsTest.moc"
