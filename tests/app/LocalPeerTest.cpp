/*
 * Checks that among peers with the same id and folder one is the primary, which listens on a local
 * socket, and the others are clients that can send to it. A frame is a 4-byte big-endian length
 * and the message; the answer is a bare "ack". The primary lives on the test's thread and works
 * only while that thread runs its event loop, so blocking clients go to a pool thread and the
 * tests wait in loops that process events. A peer takes its role when isClient() or sendMessage()
 * is called, so tests call isClient() on the primary before they use its socket.
 */
#include <sys/stat.h>
#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QtEndian>
#include <memory>
#include <optional>

#include "TestRegistry.h"
#include "app/LocalPeer.h"
#include "platform/LockedFile.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"

namespace {
// Shared by the tests and the child process, so that both sides of the crash test mean the same
// peer. The tests stay apart through their own temporary folders.
const ApplicationId localPeerTestId = ApplicationId::fromCustomId("peertest");

// The announced length is separate from the message so that a test can send a wrong one:
// framed("abc", 10) gives the bytes 00 00 00 0A and then only three of the ten promised.
QByteArray framed(const QByteArray& message, quint32 announced)
{
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(announced, frame.data());
    return frame + message;
}

QByteArray framed(const QByteArray& message)
{
    return framed(message, quint32(message.size()));
}

// A client on a pool thread, as a second launcher process would be; whether it was acknowledged comes back
// to the receiver's thread.
std::shared_ptr<std::optional<bool>> sendFromWorker(QObject* receiver, const QString& folder, const QByteArray& message)
{
    // Empty until the client has finished, then true or false, so callers check has_value() before
    // they read **sent. The shared pointer keeps the value alive if a test ends early while the
    // result is still on its way.
    auto sent = std::make_shared<std::optional<bool>>();
    // sendMessage() waits up to 4000 ms for the answer, and the primary answers from the test's
    // event loop. Called on that same thread, it would wait for an answer that its own waiting
    // holds back. The peer is created inside the worker because a QObject belongs to the thread
    // that makes it.
    runOnPool(
        Platform::workPool(), receiver,
        [folder, message] {
            LocalPeer client(nullptr, localPeerTestId, folder);
            return client.sendMessage(message, 4000);
        },
        [sent](bool acknowledged) { *sent = acknowledged; });
    return sent;
}

// A raw client on the GUI thread that writes bytes and collects whatever comes back.
struct RawPeerClient
{
    // The socket member is built before this body runs. The connection may still be pending on
    // return, so tests call waitForConnected() before they write.
    explicit RawPeerClient(const QString& socketName) { socket.connectToServer(socketName); }
    QLocalSocket socket;
};
}  // namespace

class LocalPeerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void secondPeerOnSameIdIsClient()
    {
        QTemporaryDir folder;
        LocalPeer primary(nullptr, localPeerTestId, folder.path());
        QVERIFY(!primary.isClient());
        // Asked twice on purpose: the second call must not take the peer's own lock for that of
        // another primary.
        QVERIFY(!primary.isClient());
        LocalPeer second(nullptr, localPeerTestId, folder.path());
        QVERIFY(second.isClient());
        // The same folder with another id gives a second, independent primary.
        LocalPeer other(nullptr, ApplicationId::fromCustomId("another"), folder.path());
        QVERIFY(!other.isClient());
    }

    void socketIsUserOnly()
    {
        QTemporaryDir folder;
        LocalPeer primary(nullptr, localPeerTestId, folder.path());
        QVERIFY(!primary.isClient());
        // The keyword struct is needed, as stat is also the name of the function called below.
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(primary.socketName()).constData(), &info), 0);
        QVERIFY(S_ISSOCK(info.st_mode));
        // 077 covers the rights of group and others. Mode 0600 leaves 0 and passes; 0755 leaves
        // 055 and fails.
        QCOMPARE(info.st_mode & 077, 0u);
    }

    void clientMessageIsDeliveredAndAcknowledged_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("json") << QByteArray("{\"args\":{\"url\":\"https://x/p.zip\"},\"command\":\"import\"}");
        // A frame of length 0 is a whole message and must be delivered and acknowledged like the
        // others.
        QTest::newRow("empty") << QByteArray();
        // The limit itself is still allowed; only longer messages may be refused.
        QTest::newRow("largest allowed") << QByteArray(LocalPeer::maxMessageSize, 'x');
    }
    void clientMessageIsDeliveredAndAcknowledged()
    {
        QFETCH(QByteArray, message);
        QTemporaryDir folder;
        LocalPeer primary(nullptr, localPeerTestId, folder.path());
        QVERIFY(!primary.isClient());
        QSignalSpy received(&primary, &LocalPeer::messageReceived);
        auto sent = sendFromWorker(this, folder.path(), message);
        QTRY_VERIFY_WITH_TIMEOUT(sent->has_value(), 5000);
        QVERIFY(**sent);
        // Read without another wait: once the client has its acknowledgement, the signal must
        // already have been emitted.
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toByteArray(), message);
    }

    void rawClientGetsExactlyAck()
    {
        QTemporaryDir folder;
        LocalPeer primary(nullptr, localPeerTestId, folder.path());
        QVERIFY(!primary.isClient());
        QSignalSpy received(&primary, &LocalPeer::messageReceived);
        RawPeerClient client(primary.socketName());
        QVERIFY(client.socket.waitForConnected(2000));
        client.socket.write(framed("{\"args\":{},\"command\":\"activate\"}"));
        QByteArray reply;
        // Each poll first collects what has arrived and then yields the state, since readAll()
        // empties the buffer. The primary closes the connection after its answer, which ends the
        // loop; the read after it picks up bytes that came with the disconnect.
        QTRY_VERIFY_WITH_TIMEOUT(
            (reply += client.socket.readAll(), client.socket.state() == QLocalSocket::UnconnectedState), 3000);
        reply += client.socket.readAll();
        QCOMPARE(reply, QByteArray("ack"));
        QCOMPARE(received.count(), 1);
    }

    void hugeLengthIsDroppedWithoutReply()
    {
        QTemporaryDir folder;
        LocalPeer primary(nullptr, localPeerTestId, folder.path());
        QVERIFY(!primary.isClient());
        QSignalSpy received(&primary, &LocalPeer::messageReceived);
        RawPeerClient client(primary.socketName());
        QVERIFY(client.socket.waitForConnected(2000));
        // Announces 4294967295 bytes and sends 3. As a signed 32-bit number that length would be
        // -1, so a limit checked on the wrong type would let it through.
        client.socket.write(framed("abc", 0xFFFFFFFFu));
        QTRY_COMPARE_WITH_TIMEOUT(client.socket.state(), QLocalSocket::UnconnectedState, 3000);
        QCOMPARE(client.socket.readAll(), QByteArray());
        QCOMPARE(received.count(), 0);

        // The primary still serves later clients.
        auto sent = sendFromWorker(this, folder.path(), "later");
        QTRY_VERIFY_WITH_TIMEOUT(sent->has_value(), 5000);
        QVERIFY(**sent);
    }

    void stalledMessageIsDroppedAndDoesNotBlockOthers()
    {
        QTemporaryDir folder;
        LocalPeer primary(nullptr, localPeerTestId, folder.path());
        // Set before the peer becomes the primary. The later wait for the disconnect lasts 3000
        // ms, less than the first limit of 5000, so the drop is expected from the 400 ms limit.
        primary.setReceiveTimeouts(5000, 400);
        QVERIFY(!primary.isClient());
        QSignalSpy received(&primary, &LocalPeer::messageReceived);
        RawPeerClient stalled(primary.socketName());
        QVERIFY(stalled.socket.waitForConnected(2000));
        // Three of ten announced bytes: the primary is left waiting for seven more.
        stalled.socket.write(framed("abc", 10));
        stalled.socket.flush();

        // While the first sender stalls, another one is served at once.
        auto sent = sendFromWorker(this, folder.path(), "meanwhile");
        QTRY_VERIFY_WITH_TIMEOUT(sent->has_value(), 3000);
        QVERIFY(**sent);
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray("meanwhile"));

        QTRY_COMPARE_WITH_TIMEOUT(stalled.socket.state(), QLocalSocket::UnconnectedState, 3000);
        QCOMPARE(stalled.socket.readAll(), QByteArray());
        // Still 1: the unfinished message was dropped without being delivered in part.
        QCOMPARE(received.count(), 1);
    }

    // No isClient() call comes first. sendMessage() settles the role itself, finds no other
    // primary and returns false.
    void primaryCannotSend()
    {
        QTemporaryDir folder;
        LocalPeer primary(nullptr, localPeerTestId, folder.path());
        QVERIFY(!primary.sendMessage("x", 500));
    }

    void clientTakesOverWhenPrimaryIsGone()
    {
        QTemporaryDir folder;
        // Held by pointer so that the primary can be destroyed in the middle of the test.
        auto primary = std::make_unique<LocalPeer>(nullptr, localPeerTestId, folder.path());
        QVERIFY(!primary->isClient());
        LocalPeer late(nullptr, localPeerTestId, folder.path());
        QVERIFY(late.isClient());
        primary.reset();
        // The check inside sendMessage finds the lock free: the sender becomes the primary instead.
        QVERIFY(!late.sendMessage("x", 500));
        QVERIFY(!late.isClient());
    }

    // The child process is this same test program, started with the name of the class that plays
    // the primary. Only a separate process can be killed without its destructors running.
    void killedPrimaryIsReplaced()
    {
        QTemporaryDir folder;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUILL_PEER_CHILD_FOLDER", folder.path());
        // The killed child cannot clean up its temporary files: they stay in this test's folder.
        QVERIFY(QDir(folder.path()).mkpath("child-tmp"));
        env.insert("TMPDIR", folder.filePath("child-tmp"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"LocalPeerChildProcess"});
        QVERIFY(child.waitForStarted(5000));
        QByteArray childOutput;
        // Each read takes the new output away, so the pieces are added up; the word could arrive
        // split over two reads.
        QTRY_VERIFY_WITH_TIMEOUT((childOutput += child.readAllStandardOutput()).contains("PRIMARY"), 10000);

        LocalPeer waiting(nullptr, localPeerTestId, folder.path());
        QVERIFY(waiting.isClient());
        child.kill();
        QVERIFY(child.waitForFinished(5000));
        // The socket file outlives the killed child, while the system gives up a dead process's
        // file lock. The next primary therefore gets the lock but has to replace a leftover
        // socket.
        QVERIFY(QFile::exists(waiting.socketName()));

        LocalPeer next(nullptr, localPeerTestId, folder.path());
        QVERIFY(!next.isClient());
        QSignalSpy received(&next, &LocalPeer::messageReceived);
        auto sent = sendFromWorker(this, folder.path(), "after crash");
        QTRY_VERIFY_WITH_TIMEOUT(sent->has_value(), 5000);
        QVERIFY(**sent);
        QCOMPARE(received.count(), 1);
    }

    void lockedFileRefusesTruncation()
    {
        QTemporaryDir folder;
        LockedFile file(folder.filePath("lock"));
        // Has to come before the call that logs the warning. Qt Test also fails the test if the
        // announced message never appears.
        QTest::ignoreMessage(QtWarningMsg, "QtLockedFile::open(): Truncate mode not allowed.");
        QVERIFY(!file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.lock(LockedFile::ReadLock, false));
        LockedFile reader(folder.filePath("lock"));
        QVERIFY(reader.open(QIODevice::ReadWrite));
        QVERIFY(reader.lock(LockedFile::ReadLock, false));
        // The other object still holds its read lock, and false means do not wait. The failed
        // change also costs the reader the read lock it had, as the next line shows, so a caller
        // must not count on keeping it.
        QVERIFY(!reader.lock(LockedFile::WriteLock, false));
        QCOMPARE(reader.lockMode(), LockedFile::NoLock);
        QVERIFY(file.unlock());
        QVERIFY(reader.lock(LockedFile::WriteLock, false));
    }
};

// Child role for the crash test: becomes the primary, says so and waits to be killed.
class LocalPeerChildProcess : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void holdPrimary()
    {
        const QString folder = qEnvironmentVariable("QUILL_PEER_CHILD_FOLDER");
        // In a normal run the variable is not set, and the class skips itself.
        if (folder.isEmpty())
            QSKIP("only runs as the child of LocalPeerTest");
        LocalPeer primary(nullptr, localPeerTestId, folder);
        QVERIFY(!primary.isClient());
        std::printf("PRIMARY\n");
        // Output to a pipe is buffered; without the flush the parent would not see the word while
        // the child sleeps.
        std::fflush(stdout);
        // Keeps the event loop running while the peer holds its role. The limit ends the child by
        // itself if the parent never kills it.
        QTest::qWait(20000);
    }
};

// The second class's name is the argument that killedPrimaryIsReplaced() gives the child, so the
// two must change together.
QUILL_TEST(LocalPeerTest)
QUILL_TEST(LocalPeerChildProcess)
#include "LocalPeerTest.moc"
