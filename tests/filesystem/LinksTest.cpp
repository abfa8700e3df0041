/*
 * Tests FS::create_link, which turns a source tree or a list of pairs into links, and the protocol
 * it speaks with a separate helper. In-process runs are checked on disk and through the fileLinked
 * and linkFailed signals. Privileged runs start with runPrivileged, hand a server name to a
 * runner, and end with finishedPrivileged, whose flag tells whether results came back and not
 * whether the links were made. Most runners here are fakes that record the request in a log; the
 * last tests start a real program that is missing or hangs.
 */
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <mutex>

#include <sys/stat.h>

#include "FakeLinkHelper.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "TreeTestFixture.h"
#include "filesystem/FileOperations.h"
#include "filesystem/LinkProtocol.h"
#include "filesystem/Links.h"
#include "util/MainThreadCheck.h"

// The source, target and temporary folders m_src, m_dst and m_dir come from the fixture. The
// allowance member lasts as long as the test object.
class LinksTest : public TreeTestFixture
{
    Q_OBJECT
    // These tests drive the helpers themselves, on the main thread.
    const MainThreadCheck::AllowedHere m_allowedHere;

private Q_SLOTS:
    // The tree holds 12 files: a.txt, .b and ten under mods, five each in sub0 and sub1. Depth 0
    // plans a.txt, .b and mods, which is 3; depth 1 plans a.txt, .b, mods/sub0 and mods/sub1,
    // which is 4. A depth of -1 means no limit and plans all 12.
    void dryRunListsByDepth_data()
    {
        QTest::addColumn<int>("maxDepth");
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<bool>("hard");
        QTest::addColumn<int>("planned");
        QTest::newRow("depth 0 links top-level folders whole") << 0 << true << false << 3;
        QTest::newRow("depth 1 links second-level folders whole") << 1 << true << false << 4;
        QTest::newRow("no limit links every file") << -1 << true << false << 12;
        QTest::newRow("not recursive links the root whole") << -1 << false << false << 1;
        // A folder cannot be hard linked, so the recursion setting is overruled and each file gets
        // its own link.
        QTest::newRow("hard links recurse anyway") << -1 << false << true << 12;
    }
    void dryRunListsByDepth()
    {
        QFETCH(int, maxDepth);
        QFETCH(bool, recursive);
        QFETCH(bool, hard);
        QFETCH(int, planned);
        writeFile(m_src + "/a.txt", "a");
        writeFile(m_src + "/.b", "b");
        for (int i = 0; i < 10; ++i)
            writeFile(m_src + QString("/mods/sub%1/f%2").arg(i % 2).arg(i), "f");

        FS::create_link links(m_src, m_dst);
        links.setMaxDepth(maxDepth).setRecursive(recursive).setUseHardLinks(hard);
        // Passing true only plans: the planned count is filled in, while the linked count stays 0
        // and the target is not even created.
        QVERIFY(links(true));
        QCOMPARE(links.plannedLinkCount(), planned);
        QCOMPARE(links.linkedCount(), 0);
        QVERIFY(!QFileInfo::exists(m_dst));
    }

    void hardLinksForceRecursion()
    {
        writeFile(m_src + "/sub/a", "a");
        writeFile(m_src + "/b", "b");
        FS::create_link links(m_src, m_dst);
        links.setRecursive(false).setUseHardLinks(true);
        QSignalSpy linked(&links, &FS::create_link::fileLinked);
        QVERIFY(links());
        QCOMPARE(links.linkedCount(), 2);
        // The target has to be a real folder with real files in it, not a link to the source.
        QVERIFY(QFileInfo(m_dst).isDir() && !QFileInfo(m_dst).isSymLink());
        QCOMPARE(QFileInfo(m_dst + "/sub/a").size(), 1);
        QVERIFY(!QFileInfo(m_dst + "/sub/a").isSymLink());
        // Two names for one file, the source and the new one, prove a hard link rather than a
        // copy.
        QCOMPARE(FS::hardLinkCount(m_src + "/sub/a"), 2);
    }

    void nonRecursiveFolderBecomesOneFolderLink()
    {
        writeFile(m_src + "/sub/a", "a");
        // The parent "deeper" is missing and has to be made before the single link can be placed.
        FS::create_link links(m_src, m_dir.filePath("deeper/dst"));
        links.setRecursive(false);
        QVERIFY(links());
        QCOMPARE(links.linkedCount(), 1);
        QCOMPARE(QFileInfo(m_dir.filePath("deeper/dst")).symLinkTarget(), m_src);
    }

    void singleFileLinksToTheDestinationItself()
    {
        writeFile(m_src + "/options.txt", "o");
        // With a file as source, the second path is the link's own name and not a folder to put it
        // in. Its parent folder is created.
        FS::create_link links(m_src + "/options.txt", m_dir.filePath("instance/options.txt"));
        QSignalSpy linked(&links, &FS::create_link::fileLinked);
        QVERIFY(links());
        QCOMPARE(sortedSignalArguments(linked, 1), QStringList{m_dir.filePath("instance/options.txt")});
        QCOMPARE(QFileInfo(m_dir.filePath("instance/options.txt")).symLinkTarget(), m_src + "/options.txt");
    }

    void denyListDropsWhatTheMatcherAccepts()
    {
        writeFile(m_src + "/a.jar", "a");
        writeFile(m_src + "/b.txt", "b");
        writeFile(m_src + "/sub/c.jar", "c");
        FS::create_link links(m_src, m_dst);
        // With the allow list off, the matcher names what to leave out. It sees paths relative to
        // the source, so sub/c.jar is dropped just like a.jar, and b.txt is the only link made.
        links.setMatcher([](const QString& rel) { return rel.endsWith(".jar"); }).setMatcherIsAllowList(false);
        QSignalSpy linked(&links, &FS::create_link::fileLinked);
        QVERIFY(links());
        QCOMPARE(sortedSignalArguments(linked, 1), QStringList{m_dst + "/b.txt"});
        QVERIFY(!QFileInfo::exists(m_dst + "/a.jar"));
    }

    // The pairs are given as a list so their order is fixed: the first succeeds, the second hits a
    // file in the way, the third must not be tried. The link already made is kept and counted.
    void inProcessLinkingStopsAtTheFirstFailure()
    {
        writeFile(m_src + "/1", "1");
        writeFile(m_src + "/2", "2");
        writeFile(m_src + "/3", "3");
        writeFile(m_dst + "/2", "in the way");
        FS::create_link links(
            {{m_src + "/1", m_dst + "/1"}, {m_src + "/2", m_dst + "/2"}, {m_src + "/3", m_dst + "/3"}});
        QSignalSpy linked(&links, &FS::create_link::fileLinked);
        QSignalSpy failed(&links, &FS::create_link::linkFailed);
        QTest::ignoreMessage(QtWarningMsg, "Failed to link files: \"File exists\"");
        QVERIFY(!links());
        QCOMPARE(sortedSignalArguments(linked, 1), QStringList{m_dst + "/1"});
        QCOMPARE(failed.size(), 1);
        // The signal carries the target as its second argument and the system error number as its
        // fourth.
        QCOMPARE(failed.at(0).at(1).toString(), m_dst + "/2");
        QCOMPARE(failed.at(0).at(3).toInt(), EEXIST);
        QVERIFY(!QFileInfo(m_dst + "/3").isSymLink());
        QCOMPARE(links.linkedCount(), 1);
    }

    void linkPairDebugForm()
    {
        QString text;
        QDebug(&text) << FS::LinkPair{"a b", "c"} << "after";
        // The paths are quoted so that one with a space can be told apart, and the stream goes
        // back to putting spaces between values afterwards.
        QCOMPARE(text, QString("LinkPair{ src: \"a b\" , dst: \"c\" } after "));
    }

    void protocolBlockSizes()
    {
        const QByteArray request = FS::LinkProtocol::encodeRequest({{QString(10, 's'), QString(12, 'd')}});
        // The first 4 bytes hold the size of what follows and do not count themselves. The rest is
        // 4 for the number of pairs, 4 + 20 for the 10-character source and 4 + 24 for the
        // 12-character target: 4 + 24 + 28 = 56.
        QCOMPARE(request.size(), 4 + 56);
        QCOMPARE(qFromBigEndian<qint32>(request.constData()), 56);

        const QByteArray results = FS::LinkProtocol::encodeResults({{"ab", "cde", "", 0}});
        // 4 bytes for the number of results, 16 for three string lengths and the error value, and
        // 2 for each of the 5 characters in "ab" and "cde", which makes 30. An empty list needs
        // just the 4.
        QCOMPARE(qFromBigEndian<qint32>(results.constData()), 4 + 16 + 2 * 5);
        QCOMPARE(qFromBigEndian<qint32>(FS::LinkProtocol::encodeResults({}).constData()), 4);
    }

    void protocolWaitsForTheWholeBlock()
    {
        const QList<FS::LinkResult> sent{{"a", "b", "", 0}, {"c", "d", "Permission denied", 13}};
        const QByteArray block = FS::LinkProtocol::encodeResults(sent);
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        // Kept by the caller between calls: 0 means the size has not been read yet, so it is read
        // from the stream only once.
        quint32 size = 0;
        QList<FS::LinkResult> got;
        const auto feed = [&](const QByteArray& piece) {
            // A QBuffer has one position for reading and writing, so the piece is added at the end
            // and the reader's place is then restored.
            const qint64 at = buffer.pos();
            buffer.seek(buffer.size());
            buffer.write(piece);
            buffer.seek(at);
            return FS::LinkProtocol::readResults(buffer, size, got);
        };
        // Three bytes are too few for the 4-byte size, so nothing is consumed and size stays 0.
        QCOMPARE(feed(block.left(3)), FS::LinkProtocol::ReadState::NeedMore);
        QCOMPARE(size, 0u);
        // Now 3 + 20 = 23 bytes have arrived: the size can be read, the results cannot. The last
        // piece starts at byte 23 and completes them.
        QCOMPARE(feed(block.mid(3, 20)), FS::LinkProtocol::ReadState::NeedMore);
        QCOMPARE(size, quint32(block.size() - 4));
        QCOMPARE(feed(block.mid(23)), FS::LinkProtocol::ReadState::Done);
        QCOMPARE(got.size(), 2);
        QCOMPARE(got.at(1).err_msg, QString("Permission denied"));
        QCOMPARE(got.at(1).err_value, 13);
        QVERIFY(!got.at(0).err_msg.isNull());

        QByteArray lying = block;
        // Byte 3 is the lowest of the big-endian size, so the block now claims 8 bytes more than
        // its results need. The 8 bytes added next make it complete by length, so it has to be
        // rejected for its content and not just waited for.
        lying[3] = char(lying[3] + 8);
        lying += QByteArray(8, '\xff');
        QBuffer bad(&lying);
        bad.open(QIODevice::ReadOnly);
        quint32 badSize = 0;
        QCOMPARE(FS::LinkProtocol::readResults(bad, badSize, got), FS::LinkProtocol::ReadState::Malformed);
    }

    void privilegedRequestHasTheStatedSize()
    {
        FakeHelperLog log;
        // Paths of 10 and 12 characters, the same lengths as in the block size test, so the
        // announced size must again be 56.
        FS::create_link links("/q/abcdefg", "/q/abcdefghi");
        links.setHelperRunner(fakeHelper(log, 1, 13, "Permission denied"));
        QSignalSpy finished(&links, &FS::create_link::finishedPrivileged);
        QSignalSpy failed(&links, &FS::create_link::linkFailed);
        links.runPrivileged();
        QVERIFY(finished.wait(10000));
        // The log is shared with the helper's side of the run, so it is read under its mutex.
        const std::lock_guard lock(log.mutex);
        // True although the link failed: the helper did answer. The failure shows in linkFailed
        // and in the stored result, and the linked count stays 0.
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(log.announcedSize, 56u);
        QCOMPARE(log.pairs.size(), 1);
        QCOMPARE(log.pairs.at(0).src, QString("/q/abcdefg"));
        QCOMPARE(log.pairs.at(0).dst, QString("/q/abcdefghi"));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(2).toString(), QString("Permission denied"));
        QCOMPARE(failed.at(0).at(3).toInt(), 13);
        QCOMPARE(links.linkedCount(), 0);
        QCOMPARE(links.linkResults().size(), 1);
    }

    void privilegedResultsInPiecesAreParsedOnce()
    {
        for (int i = 0; i < 3; ++i)
            writeFile(m_src + QString("/f%1").arg(i), "x");
        FakeHelperLog log;
        FS::create_link links(m_src, m_dst);
        // The reply comes in 3 pieces, so the reader is woken with incomplete data.
        links.setHelperRunner(fakeHelper(log, 3, 0, {}));
        QSignalSpy finished(&links, &FS::create_link::finishedPrivileged);
        QSignalSpy linked(&links, &FS::create_link::fileLinked);
        links.runPrivileged();
        QVERIFY(finished.wait(10000));
        const std::lock_guard lock(log.mutex);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(log.pairs.size(), 3);
        QCOMPARE(linked.size(), 3);
        // Three and no more: parsing a partly received block again would count results twice.
        QCOMPARE(links.linkedCount(), 3);
        QCOMPARE(links.linkResults().size(), 3);
        for (const FS::LinkResult& result : links.linkResults())
            QVERIFY(result.err_msg.isEmpty() && result.err_value == 0);
    }

    void privilegedServerIsUserOnlyAndServesAnEmptyList()
    {
        FakeHelperLog log;
        FS::create_link links(QList<FS::LinkPair>{});
        int socketMode = -1;
        // Looks at the socket from inside the runner, while the server is listening, and then
        // passes the call on to the fake helper.
        links.setHelperRunner([&log, &socketMode](const QString& serverName, bool hard) {
            struct stat info
            {
            };
            if (::stat(QFile::encodeName(QDir::temp().filePath(serverName)).constData(), &info) == 0) {
                // Held only for the assignment and released before fakeHelper runs, which is given
                // the same log.
                const std::lock_guard lock(log.mutex);
                socketMode = static_cast<int>(info.st_mode);
            }
            fakeHelper(log, 1, 0, {})(serverName, hard);
        });
        QSignalSpy finished(&links, &FS::create_link::finishedPrivileged);
        links.runPrivileged();
        QVERIFY(finished.wait(10000));
        const std::lock_guard lock(log.mutex);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        // With no pairs the request still goes out, holding only the 4-byte count of 0.
        QCOMPARE(log.announcedSize, 4u);
        QVERIFY(log.pairs.isEmpty());
        // -1 means the socket was never found, and its bits would make no sense in the checks
        // below.
        QVERIFY(socketMode != -1);
        QVERIFY(S_ISSOCK(socketMode));
        // No permission bit for group or others may be set, so other users cannot connect.
        QCOMPARE(socketMode & 077, 0);
    }

    void helperThatNeverConnectsEndsWithoutResults()
    {
        writeFile(m_src + "/a", "a");
        FS::create_link links(m_src, m_dst);
        // Returns at once without connecting. The run must still end with its signal, report false
        // and link nothing, instead of waiting for a reply.
        links.setHelperRunner([](const QString&, bool) {});
        QSignalSpy finished(&links, &FS::create_link::finishedPrivileged);
        QSignalSpy linked(&links, &FS::create_link::fileLinked);
        links.runPrivileged();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(linked.size(), 0);
        QCOMPARE(links.linkedCount(), 0);
        QVERIFY(links.linkResults().isEmpty());
        QVERIFY(!QFileInfo::exists(m_dst));
    }

    void missingHelperProgramEndsWithoutResults()
    {
        writeFile(m_src + "/a", "a");
        FS::create_link links(m_src, m_dst);
        const QString missing = m_dir.filePath("no-helper");
        // Goes through the real starter with a path where no program exists, so a failed start has
        // to end the run the same way.
        links.setHelperRunner(
            [missing](const QString& server, bool hard) { FS::runLinkHelper(missing, server, hard); });
        QSignalSpy finished(&links, &FS::create_link::finishedPrivileged);
        links.runPrivileged();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(!QFileInfo::exists(m_dst));
    }

    // A helper that hangs is stopped after the time limit, so the run ends instead of waiting for ever.
    void aHangingHelperIsStopped()
    {
        writeFile(m_src + "/a", "a");
        const QString program = m_dir.filePath("hanging-helper");
        const QString pidFile = m_dir.filePath("helper.pid");
        // The shell writes down its process id and is then replaced by sleep, which keeps that id.
        // Stopping the helper therefore hits the sleeping process itself and leaves no child
        // behind.
        writeFile(program, QStringLiteral("#!/bin/sh\necho $$ > '%1'\nexec sleep 60\n").arg(pidFile).toUtf8());
        // The script has to be executable, or this would only repeat the case of a helper that
        // does not start.
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        FS::create_link links(m_src, m_dst);
        links.setHelperRunner(
            [program](const QString& server, bool hard) { FS::runLinkHelper(program, server, hard, 300); });
        QSignalSpy finished(&links, &FS::create_link::finishedPrivileged);
        QElapsedTimer clock;
        clock.start();
        links.runPrivileged();
        QVERIFY(finished.wait(20000));
        // Sleep would run for 60 seconds, so ending within 15 shows that the helper was stopped.
        // The wait above is longer than this bound, so a late stop is reported with its time.
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        const QByteArray pid = readFile(pidFile).trimmed();
        // Proves that the script really ran; with an empty id the next check would look at /proc
        // itself.
        QVERIFY(!pid.isEmpty());
        // A process that was killed but not yet waited for still has its /proc entry, so the
        // helper must be both stopped and reaped by now.
        QVERIFY(!QFileInfo::exists("/proc/" + QString::fromLatin1(pid)));
    }
};

QUILL_TEST(LinksTest)
#include "LinksTest.moc"
