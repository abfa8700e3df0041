/*
 * Starts the real helper program as a separate process and checks the links it makes, the answer
 * it sends over a local socket and its exit code. In most tests runHelper plays the server: it
 * listens, starts the helper with the server's name, sends the encoded pairs in pieces and
 * collects the size-prefixed answer. runHelperAlone covers starts where no usable server exists.
 * The last test drives the helper through FS::create_link instead. The tests share one temporary
 * folder, emptied after each, so they can reuse the same src and dst names.
 */
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstring>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "filesystem/FileOperations.h"
#include "filesystem/LinkProtocol.h"
#include "filesystem/Links.h"
#include "util/MainThreadCheck.h"
#include "util/StringUtils.h"

namespace {
const QString g_helperProgram = QStringLiteral(QUILL_FILELINK_PROGRAM);

// Plays the launcher's side against the real helper program.
struct HelperRun
{
    // Kept with its 4-byte size prefix, so that tests can check the framing as well as the decoded
    // results.
    QByteArray rawAnswer;
    QList<FS::LinkResult> results;
    // Stays -1 when listening fails, the helper never connects or it does not finish in time, so a
    // comparison with 0 fails in those cases.
    int exitCode = -1;
};

// pieces is a divisor and must be at least 1.
HelperRun runHelper(const QStringList& helperArgs, const QList<FS::LinkPair>& pairs, int pieces)
{
    HelperRun run;
    QLocalServer server;
    server.setSocketOptions(QLocalServer::UserAccessOption);
    // The random part keeps runs that happen at the same time from claiming the same server name.
    const QString name = "quill-filelink-test-" + StringUtils::getRandomAlphaNumeric();
    if (!server.listen(name))
        return run;

    // Started only after listen() succeeded, because the helper needs the name to exist when it
    // connects.
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    helper.start(g_helperProgram, QStringList{"-s", name} + helperArgs);
    if (!server.waitForNewConnection(10000)) {
        helper.kill();
        helper.waitForFinished(5000);
        return run;
    }
    QLocalSocket* socket = server.nextPendingConnection();

    // The helper must wait for the whole block, however it is cut up.
    const QByteArray request = FS::LinkProtocol::encodeRequest(pairs);
    // The + 1 keeps the step above zero and the number of writes within pieces. A request of 100
    // bytes in 3 pieces gives a step of 34 and writes of 34, 34 and 32 bytes; with 1 piece the
    // step is 101 and a single write takes it all.
    const qsizetype step = request.size() / pieces + 1;
    for (qsizetype at = 0; at < request.size(); at += step) {
        socket->write(request.mid(at, step));
        socket->waitForBytesWritten(5000);
        // The pause lets the helper wake up on an incomplete block before the next piece arrives;
        // without it the pieces could reach it as one.
        QTest::qWait(20);
    }

    // Data may already sit in the socket's buffer, so look before waiting.
    do {
        run.rawAnswer += socket->readAll();
        // The prefix can be decoded only once its four bytes are there, and it does not count
        // itself: a prefix of 4 means 8 bytes in total. A timeout or a closed connection also ends
        // the loop, leaving whatever arrived.
        if (run.rawAnswer.size() >= 4 &&
            run.rawAnswer.size() >= 4 + qsizetype(qFromBigEndian<quint32>(run.rawAnswer.constData())))
            break;
    } while (socket->waitForReadyRead(10000));
    QBuffer answer(&run.rawAnswer);
    answer.open(QIODevice::ReadOnly);
    quint32 size = 0;
    FS::LinkProtocol::readResults(answer, size, run.results);
    // Disconnecting comes before the wait, so a helper that stays until its connection closes can
    // still end.
    socket->disconnectFromServer();
    if (helper.waitForFinished(10000))
        run.exitCode = helper.exitCode();
    else
        helper.kill();
    return run;
}

// Returns the helper's exit code, or -100 when it could not be started or did not end within ten
// seconds. That value cannot be mistaken for the 1 the tests expect.
int runHelperAlone(const QStringList& args)
{
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    helper.start(g_helperProgram, args);
    if (!helper.waitForFinished(10000)) {
        helper.kill();
        helper.waitForFinished(5000);
        return -100;
    }
    return helper.exitCode();
}
}  // namespace

class FileLinkAppTest : public QObject
{
    Q_OBJECT
    // These tests call work the launcher runs on the pool directly, on the main thread.
    const MainThreadCheck::AllowedHere m_allowedHere;

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Checked first so that a missing program is reported by its path instead of as a timeout
        // in every test.
        QVERIFY2(QFileInfo(g_helperProgram).isExecutable(), qPrintable(g_helperProgram));
    }
    void cleanup()
    {
        // This removes the folder itself too, hence the mkpath() after it. Data rows count as
        // separate runs: a dst/a left by one row of hardOption would make the next row's link
        // fail.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void withoutServerItFails() { QCOMPARE(runHelperAlone({}), 1); }

    void unreachableServerEndsTheProgram()
    {
        // Nobody listens under this random name, so the connection attempt itself has to end the
        // helper.
        QCOMPARE(runHelperAlone({"-s", "quill-filelink-nobody-" + StringUtils::getRandomAlphaNumeric()}), 1);
    }

    // Any error before the helper joined ends it with 1: nothing else would end its event loop. Here the name
    // leads to a socket of another kind, which is neither refused nor missing.
    void anyErrorBeforeConnectingEndsTheProgram()
    {
        const QByteArray path = QFile::encodeName(m_dir.filePath("datagram"));
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Strictly less, so that one zero byte remains after the copied path; the address was
        // zeroed when it was declared.
        QVERIFY(size_t(path.size()) < sizeof(address.sun_path));
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // Binding creates the socket file. The helper's stream connection then meets a datagram
        // socket.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        // The exit code is compared only after the socket is closed, because a failing QCOMPARE
        // returns from the test at once. The socket has to stay open while the helper runs.
        const int code = runHelperAlone({"-s", QFile::decodeName(path)});
        ::close(fd);
        QCOMPARE(code, 1);
    }

    void linksEveryPairAndAnswersInOrder()
    {
        writeFile(m_dir.filePath("src/file.txt"), "f");
        writeFile(m_dir.filePath("src/folder/inner.txt"), "i");
        writeFile(m_dir.filePath("dst/taken"), "x");
        // In order: a folder whose destination parents do not exist yet, a destination already in
        // use, a plain file, and a source that does not exist. Only the second may fail, and it
        // must not stop the pairs after it.
        const QList<FS::LinkPair> pairs{
            {m_dir.filePath("src/folder"), m_dir.filePath("dst/new/deep/folder")},
            {m_dir.filePath("src/file.txt"), m_dir.filePath("dst/taken")},
            {m_dir.filePath("src/file.txt"), m_dir.filePath("dst/file.txt")},
            {m_dir.filePath("src/missing"), m_dir.filePath("dst/dangling")},
        };
        const HelperRun run = runHelper({"-H", "false"}, pairs, 3);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.results.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(run.results.at(i).src, pairs.at(i).src);
            QCOMPARE(run.results.at(i).dst, pairs.at(i).dst);
        }
        QCOMPARE(run.results.at(1).err_value, EEXIST);
        QVERIFY(!run.results.at(1).err_msg.isEmpty());
        for (int i : {0, 2, 3}) {
            QCOMPARE(run.results.at(i).err_value, 0);
            // isEmpty() is true for a null QString as well, so isNull() is tested separately:
            // success has to arrive as an empty message that is not null.
            QVERIFY(run.results.at(i).err_msg.isEmpty() && !run.results.at(i).err_msg.isNull());
        }
        QCOMPARE(QFileInfo(m_dir.filePath("dst/new/deep/folder")).symLinkTarget(), m_dir.filePath("src/folder"));
        QVERIFY(QFileInfo::exists(m_dir.filePath("dst/new/deep/folder/inner.txt")));
        QCOMPARE(QFileInfo(m_dir.filePath("dst/file.txt")).symLinkTarget(), m_dir.filePath("src/file.txt"));
        // QFileInfo::exists() follows links and would be false here, as the target is missing;
        // isSymLink() looks at the link itself.
        QVERIFY(QFileInfo(m_dir.filePath("dst/dangling")).isSymLink());
        QVERIFY(!QFileInfo(m_dir.filePath("dst/taken")).isSymLink());

        // The stated size covers exactly what follows it.
        QCOMPARE(qsizetype(qFromBigEndian<quint32>(run.rawAnswer.constData())), run.rawAnswer.size() - 4);
    }

    void emptyRequestGetsAnEmptyAnswer()
    {
        const HelperRun run = runHelper({}, {}, 1);
        QCOMPARE(run.exitCode, 0);
        // Four bytes of size and four of content: the size reads 4, and the content is a single
        // zero number.
        QCOMPARE(run.rawAnswer.size(), 8);
        QCOMPARE(qFromBigEndian<quint32>(run.rawAnswer.constData()), 4u);
        QCOMPARE(qFromBigEndian<quint32>(run.rawAnswer.constData() + 4), 0u);
    }

    void hardOption_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("hard");
        QTest::newRow("true") << QStringList{"-H", "true"} << true;
        QTest::newRow("yes") << QStringList{"--hard", "yes"} << true;
        QTest::newRow("1") << QStringList{"-H", "1"} << true;
        QTest::newRow("false") << QStringList{"-H", "false"} << false;
        QTest::newRow("FALSE") << QStringList{"-H", "FALSE"} << false;
        QTest::newRow("0") << QStringList{"-H", "0"} << false;
        QTest::newRow("empty") << QStringList{"-H", ""} << false;
        QTest::newRow("absent") << QStringList{} << false;
    }
    void hardOption()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, hard);
        writeFile(m_dir.filePath("src/a"), "a");
        const HelperRun run = runHelper(args, {{m_dir.filePath("src/a"), m_dir.filePath("dst/a")}}, 1);
        QCOMPARE(run.results.size(), 1);
        QCOMPARE(run.results.at(0).err_value, 0);
        QCOMPARE(QFileInfo(m_dir.filePath("dst/a")).isSymLink(), !hard);
        // A hard link is a second name for the same file, so the source's count rises from 1 to 2.
        // A symbolic link leaves it at 1.
        QCOMPARE(FS::hardLinkCount(m_dir.filePath("src/a")), hard ? 2 : 1);
    }

    void hardLinkToAFolderFailsInItsResult()
    {
        writeFile(m_dir.filePath("src/folder/a"), "a");
        writeFile(m_dir.filePath("src/b"), "b");
        // The folder comes first on purpose: the file after it shows that a failed pair does not
        // end the run.
        const HelperRun run = runHelper({"-H", "true"},
                                        {{m_dir.filePath("src/folder"), m_dir.filePath("dst/folder")},
                                         {m_dir.filePath("src/b"), m_dir.filePath("dst/b")}},
                                        1);
        QCOMPARE(run.results.size(), 2);
        // Only a nonzero code is required, not a particular one.
        QVERIFY(run.results.at(0).err_value != 0);
        QVERIFY(!run.results.at(0).err_msg.isEmpty());
        QVERIFY(!QFileInfo::exists(m_dir.filePath("dst/folder")));
        QCOMPARE(run.results.at(1).err_value, 0);
        QCOMPARE(FS::hardLinkCount(m_dir.filePath("dst/b")), 2);
    }

    void privilegedRunThroughTheRealHelper()
    {
        writeFile(m_dir.filePath("src/config/a.cfg"), "a");
        writeFile(m_dir.filePath("src/mods/b.jar"), "b");
        writeFile(m_dir.filePath("src/options.txt"), "o");
        FS::create_link links(m_dir.filePath("src"), m_dir.filePath("dst"));
        // Depth 0 links the top-level entries themselves: config, mods and options.txt make 3
        // links, with the files inside the folders reached through them. The runner is replaced so
        // that the program under test is started.
        links.setMaxDepth(0).setHelperRunner(
            [](const QString& server, bool hard) { FS::runLinkHelper(g_helperProgram, server, hard); });
        // Both spies must exist before the run starts, since a spy records only what is emitted
        // after its creation.
        QSignalSpy finished(&links, &FS::create_link::finishedPrivileged);
        QSignalSpy linked(&links, &FS::create_link::fileLinked);
        links.runPrivileged();
        // The outcome arrives as a signal; wait() runs the event loop until it comes, for at most
        // 20 seconds.
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(links.linkedCount(), 3);
        QCOMPARE(linked.size(), 3);
        QCOMPARE(QFileInfo(m_dir.filePath("dst/mods")).symLinkTarget(), m_dir.filePath("src/mods"));
        QCOMPARE(QFileInfo(m_dir.filePath("dst/options.txt")).symLinkTarget(), m_dir.filePath("src/options.txt"));
        QVERIFY(QFileInfo::exists(m_dir.filePath("dst/config/a.cfg")));
    }

private:
    QTemporaryDir m_dir;
};

QUILL_TEST(FileLinkAppTest)
#include "FileLinkAppTest.moc"
