/*
 * Runs single requests and jobs of the net layer against an HTTP server on the loopback interface
 * and checks three things: what ends up on disk or in memory, which reason a failure gives, and
 * which requests the server saw. A test registers a route, builds a Download or Upload, hands it
 * the fixture's context through prepared() or puts it in a NetJob, and lets it run to its end.
 * Server, network, context and scratch folder live in one fixture that is rebuilt for every test
 * row, so routes and request counts start afresh. Tests that act in the middle of a transfer start
 * the request themselves and drive the event loop with QtTest's waiting macros.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>
#include <QThreadPool>

#include "CacheLookUpHere.h"
#include "LogCapture.h"
#include "LoopbackHttpServer.h"
#include "NetTestFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "base/BuildConfig.h"
#include "filesystem/FileIO.h"
#include "net/ChecksumValidator.h"
#include "net/Download.h"
#include "net/HttpMetaCache.h"
#include "net/NetJob.h"
#include "net/PoolFileStream.h"
#include "net/RawHeaderProxy.h"
#include "net/Upload.h"
#include "platform/WorkPool.h"
#include "util/MainThreadCheck.h"

using Response = LoopbackHttpServer::Response;
// Lets a Response be a column of the _data() tables. The macro specialises a Qt template, so it
// has to stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(LoopbackHttpServer::Response)

namespace {
// Gives lower-case digits, two per byte: 40 for SHA-1 and 32 for MD5. The tables use that
// difference in length to build a checksum that cannot be a SHA-1.
QString hexOf(const QByteArray& data, QCryptographicHash::Algorithm algorithm)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, algorithm).toHex());
}

// Refuses the body from its first chunk on.
class RefusingValidator : public Net::Validator
{
public:
    // Accepting here lets the request be sent, so that the refusal in write() falls within the
    // transfer and not before it.
    bool init(QNetworkRequest&) override { return true; }
    bool write(QByteArray&) override { return false; }
    bool abort() override { return true; }
    bool validate(QNetworkReply&) override { return true; }
};

// Notes the bound on the reply's buffer once the body is complete.
class BufferBoundValidator : public Net::Validator
{
public:
    // Keeps the pointer without owning it: the variable behind it has to outlive the request's
    // run, as validate() writes through it.
    explicit BufferBoundValidator(qint64* bound) : m_bound(bound) {}
    bool init(QNetworkRequest&) override { return true; }
    bool write(QByteArray&) override { return true; }
    bool abort() override { return true; }
    // The bound is read here, at the end, because by now the reply's headers have been seen and
    // the decision about the buffer is made. Qt reports 0 for a buffer without a limit.
    bool validate(QNetworkReply& reply) override
    {
        *m_bound = reply.readBufferSize();
        return true;
    }

private:
    qint64* m_bound;
};

// Everything in the folder but the named file: temporary files must never stay behind.
QStringList leftoversBeside(const QString& target)
{
    // Hidden is asked for so that temporary files whose names start with a dot are listed too. A
    // folder that does not exist gives an empty list as well, so an empty result alone does not
    // prove that the target was written.
    QStringList names = QFileInfo(target).dir().entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    names.removeAll(QFileInfo(target).fileName());
    return names;
}
}  // namespace

class DownloadTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetTestFixture> m_net;

    // The file sits one folder below the scratch folder, so a test can put a plain file named
    // "files" where that folder would have to go.
    QString target() const { return m_net->dir()->filePath("files/target.bin"); }

    // Takes and returns the pointer, so a call can be chained into runToEnd(). The request itself
    // is changed, not a copy, which is why some tests drop the result and go on with their own
    // pointer.
    template <typename Request>
    Request prepared(Request request)
    {
        request->setContext(*m_net->context());
        return request;
    }

private Q_SLOTS:
    // QtTest calls this before every test function and again for every row of its table, but after
    // the matching _data() function has filled the table. Tables can therefore not use m_net: the
    // server and its port do not exist yet.
    void init()
    {
        m_net = std::make_unique<NetTestFixture>();
        // A check that fails here makes QtTest skip the test function, so no test runs against a
        // server that did not start.
        QVERIFY(m_net->start());
    }
    // Runs after failed tests too. The test function has returned by then, so its local requests
    // are released before the network and the server go.
    void cleanup() { m_net.reset(); }

    void fileDownloadWritesTheBody()
    {
        const QByteArray body(100000, 'q');
        // 100000 bytes in steps of 8192 make twelve full pieces and a last one of 1696, sent
        // without a declared length, so the end of the body has to be recognised from the chunked
        // encoding.
        m_net->server()->route("GET", "/file", Response::ok(body).slow(8192, 1).chunked());
        auto download = prepared(Net::Download::makeFile(m_net->server()->url("/file"), target()));
        QCOMPARE(download->objectName(), "FILE:" + m_net->server()->url("/file").toString());
        // A true result says only that the request came to an end; the tests of failures check it
        // in the same way. Success has to be asked for separately.
        QVERIFY(runToEnd(download.get()));
        QVERIFY2(download->wasSuccessful(), qPrintable(download->failReason()));
        QCOMPARE(readFixtureFile(target()), body);
        QCOMPARE(leftoversBeside(target()), QStringList());
    }

    // With a stream bound smaller than one reply's chunk the body waits for the disk at every chunk and goes on.
    void largeBodiesStreamToTheFile_data()
    {
        QTest::addColumn<qint64>("streamBound");
        // 0 selects the built-in bound; the scope guard in the test uses the same value to restore
        // it.
        QTest::newRow("the launcher's bound") << qint64(0);
        QTest::newRow("a bound below a chunk") << qint64(64 * 1024);
    }
    void largeBodiesStreamToTheFile()
    {
        QFETCH(qint64, streamBound);
        Net::PoolFileStream::setBoundForTests(streamBound);
        // The bound is a static setting that outlives this test. A guard restores it because
        // QVERIFY and QCOMPARE return from the function on failure and would skip a plain call at
        // the end.
        const auto defaultBound = qScopeGuard([] { Net::PoolFileStream::setBoundForTests(0); });
        constexpr qint64 size = 48LL * 1024 * 1024;
        QCryptographicHash expected(QCryptographicHash::Sha1);
        QByteArray piece(1024 * 1024, Qt::Uninitialized);
        // Hashes the expected body piece by piece, so the test never holds all 48 MiB. The size is
        // a multiple of the piece, giving 48 full rounds; with any other size the last round would
        // hash bytes beyond the end.
        for (qint64 offset = 0; offset < size; offset += piece.size()) {
            for (int i = 0; i < piece.size(); ++i)
                piece[i] = Response::generatedByte(offset + i);
            expected.addData(piece);
        }
        m_net->server()->route("GET", "/big", Response::generated(size));
        auto download = prepared(Net::Download::makeFile(m_net->server()->url("/big"), target()));
        // The checksum covers the content, so the test itself compares only sizes and need not
        // read the large file back.
        download->addValidator(
            new Net::ChecksumValidator(QCryptographicHash::Sha1, QString::fromLatin1(expected.result().toHex())));
        QVERIFY(runToEnd(download.get(), 30000));
        QVERIFY2(download->wasSuccessful(), qPrintable(download->failReason()));
        QCOMPARE(QFileInfo(target()).size(), size);
        QCOMPARE(download->getProgressValue(), size);
    }

    // A body larger than what is kept in memory is written, flushed and put in place on the pool, alone or in a
    // job; the request ends only once the file is in place.
    void largeBodiesLandOffTheReceivingThread_data()
    {
        QTest::addColumn<bool>("inJob");
        QTest::addColumn<bool>("cached");
        QTest::newRow("alone") << false << false;
        QTest::newRow("in a job") << true << false;
        QTest::newRow("cached, in a job") << true << true;
    }
    void largeBodiesLandOffTheReceivingThread()
    {
        QFETCH(bool, inJob);
        QFETCH(bool, cached);
        // 3 MiB and 17 bytes: sent in steps of 256 KiB this makes twelve full pieces and a
        // remainder of 17 bytes, so a lost tail would show.
        QByteArray body(3 * 1024 * 1024 + 17, Qt::Uninitialized);
        // Every byte is computed from its offset, so that pieces written twice or in the wrong
        // order can be told from the right body, which a body of one repeated byte would not
        // allow.
        for (qsizetype i = 0; i < body.size(); ++i)
            body[i] = Response::generatedByte(i);
        m_net->server()->route("GET", "/big", Response::ok(body).slow(256 * 1024, 1));
        QString path = target();
        Net::Download::Ptr download;
        if (cached) {
            HttpMetaCache* cache = m_net->useCache(m_net->dir()->filePath("metacache"));
            // The base comes first, as the entry is then resolved under its name. The path to
            // check is asked of the entry, because the cache and not the test decides where the
            // file lies.
            cache->addBase("general", m_net->dir()->filePath("cache"));
            MetaEntry::Ptr entry = resolveHere(*cache, "general", "big.bin");
            path = entry->getFullPath();
            download = Net::Download::makeCached(m_net->server()->url("/big"), entry);
        } else {
            download = Net::Download::makeFile(m_net->server()->url("/big"), path);
        }
        download->addValidator(
            new Net::ChecksumValidator(QCryptographicHash::Sha1, hexOf(body, QCryptographicHash::Sha1)));
        // Has to exist before the request starts, so that a warning about disk work on the main
        // thread is caught whenever it comes.
        LogCapture log;
        const auto landed = [&path, &body] { return QFileInfo::exists(path) && readFixtureFile(path) == body; };
        // Alone, the file is in place when the request ends; in a job, when the job has committed it.
        bool landedAtSuccess = inJob;
        // Looks at the file at the very moment of success. A look after runToEnd() would also pass
        // if the file came into place a little later. In a job the flag starts as true, so this
        // slot cannot fail that row.
        connect(download.get(), &Task::succeeded, this, [&] { landedAtSuccess = landedAtSuccess || landed(); });
        if (inJob) {
            // The job is given the context, so its request goes in without prepared().
            auto job = makeShared<NetJob>("large body", *m_net->context());
            job->addNetAction(download);
            QVERIFY(runToEnd(job.get()));
            QVERIFY2(job->wasSuccessful(), qPrintable(job->failReason()));
        } else {
            QVERIFY(runToEnd(prepared(download).get()));
            QVERIFY2(download->wasSuccessful(), qPrintable(download->failReason()));
        }
        QVERIFY(landedAtSuccess);
        QVERIFY(landed());
        QCOMPARE(leftoversBeside(path), QStringList());
        // The content alone would be right even if this thread had done the writing; the missing
        // warning is what shows that it did not.
        QVERIFY2(!log.contains(MainThreadCheck::warning), qPrintable(log.text()));
    }

    // In a job nothing is opened before the body outgrows memory; the pool's failure to open its file then ends
    // the request with the reason.
    void aLargeBodyThatCannotBeWrittenFailsTheRequest()
    {
        // A plain file takes the place of the target's folder, so neither the folder nor a file in
        // it can be created.
        writeFixtureFile(m_net->dir()->filePath("files"), "not a folder");
        m_net->server()->route("GET", "/big", Response::ok(QByteArray(3 * 1024 * 1024, 'b')).slow(256 * 1024, 1));
        auto download = Net::Download::makeFile(m_net->server()->url("/big"), target());
        auto job = makeShared<NetJob>("large body", *m_net->context());
        // Nobody is there to answer a question about a retry, so the job has to end with the
        // failure.
        job->setAskRetry(false);
        job->addNetAction(download);
        QVERIFY(runToEnd(job.get()));
        // The request's own result is asked, not the job's: the reason has to reach the request.
        // fileWhereTheFolderGoesFails() meets the same obstacle with a request on its own, where
        // it is found before anything is sent.
        QVERIFY(!download->wasSuccessful());
        // The file's name and plain words, not its path or the system's text.
        QVERIFY2(download->failReason().startsWith(
                     QString("Could not open %1 for writing: ").arg(QFileInfo(target()).fileName())),
                 qPrintable(download->failReason()));
        QVERIFY2(!download->failReason().contains(m_net->dir()->path()), qPrintable(download->failReason()));
        QCOMPARE(readFixtureFile(m_net->dir()->filePath("files")), QByteArray("not a folder"));
    }

    // Only a body that may outgrow the reply's buffer gets a bound on it; every body arrives whole.
    void theBufferIsBoundedOnlyWhereABodyMayOutgrowIt_data()
    {
        QTest::addColumn<Response>("response");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("bound");
        // Well below the 4 MiB bound, so in the rows that use this body the bound is owed to the
        // unknown size and not to the real one.
        const QByteArray small(64 * 1024, 's');
        QByteArray deflated = qCompress(small);
        deflated.remove(0, 4);  // the zlib stream without qCompress's length
        QTest::newRow("a declared length within the bound") << Response::ok(small) << small << qint64(0);
        QTest::newRow("no declared length")
            << Response::ok(small).slow(8192, 1).chunked() << small << qint64(4 * 1024 * 1024);
        // The declared length counts the compressed bytes and says nothing about the size after
        // decoding, so the bound is set although the declared length is small. The file has to
        // hold the decoded bytes.
        QTest::newRow("an encoded body") << Response::ok(deflated).header("Content-Encoding", "deflate") << small
                                         << qint64(4 * 1024 * 1024);
        const QByteArray large(5 * 1024 * 1024, 'l');
        QTest::newRow("a declared length beyond the bound") << Response::ok(large) << large << qint64(4 * 1024 * 1024);
    }
    void theBufferIsBoundedOnlyWhereABodyMayOutgrowIt()
    {
        QFETCH(Response, response);
        QFETCH(QByteArray, body);
        QFETCH(qint64, bound);
        m_net->server()->route("GET", "/file", response);
        auto download = prepared(Net::Download::makeFile(m_net->server()->url("/file"), target()));
        // -1 is no value the buffer size can have, so a row that expects 0 also fails if the
        // validator was never asked.
        qint64 seen = -1;
        download->addValidator(new BufferBoundValidator(&seen));
        QVERIFY(runToEnd(download.get(), 20000));
        QVERIFY2(download->wasSuccessful(), qPrintable(download->failReason()));
        QCOMPARE(seen, bound);
        QCOMPARE(readFixtureFile(target()), body);
    }

    // The test function of this table stands further down; QtTest pairs the two by name. An empty
    // checksum means that no validator is added, an empty reason that any text will do as long as
    // there is one.
    void failedDownloadsLeaveTheOldFile_data()
    {
        QTest::addColumn<Response>("response");
        QTest::addColumn<QString>("expectedSha1");
        QTest::addColumn<QString>("reason");
        const QByteArray body = "new content";
        // A well-formed SHA-1 of other data can be found wrong only once the body is complete,
        // hence "finalize". The next two rows are rejected for their length, before the transfer,
        // hence "initialize".
        QTest::newRow("wrong checksum") << Response::ok(body) << hexOf("other", QCryptographicHash::Sha1)
                                        << "Failed to finalize validators";
        QTest::newRow("checksum too short")
            << Response::ok(body) << QString("abcdef") << "Failed to initialize validators";
        // An MD5 has 32 hex digits where a SHA-1 has 40, so the length gives it away although
        // every digit is valid.
        QTest::newRow("checksum of another algorithm")
            << Response::ok(body) << hexOf(body, QCryptographicHash::Md5) << "Failed to initialize validators";
        // The connection ends after 1000 of 50000 bytes. What has arrived by then must not replace
        // the old file.
        QTest::newRow("connection dropped")
            << Response::ok(QByteArray(50000, 'x')).dropAfter(1000) << QString() << QString();
        QTest::newRow("server error") << Response::withStatus(500, "oops") << QString() << QString();
    }
    // A failed request says what happened in the player's words and names the host; Qt's text and the address
    // are for the log.
    void failuresAreToldInThePlayersWords_data()
    {
        QTest::addColumn<Response>("response");
        QTest::addColumn<bool>("serverDown");
        QTest::addColumn<QString>("reason");
        QTest::newRow("busy") << Response::withStatus(503, "down for maintenance") << false
                              << "127.0.0.1 is busy or having trouble; try again later.";
        QTest::newRow("a bad request") << Response::withStatus(400, "bad") << false << "127.0.0.1 refused the request.";
        QTest::newRow("not there") << Response::withStatus(404) << false
                                   << "127.0.0.1 does not have what was asked for.";
        // The response in this row is never served, as the test points the address at another
        // port.
        QTest::newRow("the port refuses connections") << Response::ok() << true << "127.0.0.1 could not be reached.";
    }
    void failuresAreToldInThePlayersWords()
    {
        QFETCH(Response, response);
        QFETCH(bool, serverDown);
        QFETCH(QString, reason);
        m_net->server()->route("GET", "/mods/sodium.jar", response);
        QUrl url = m_net->server()->url("/mods/sodium.jar");
        if (serverDown) {
            // Borrows a free port from the system. The socket closes at the end of this block, so
            // nothing listens on that port when the request goes out and the connection is
            // refused.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            url.setPort(closed.serverPort());
        }
        auto [download, output] = Net::Download::makeByteArray(url);
        QVERIFY(runToEnd(prepared(download).get()));
        QVERIFY(download->isFinished() && !download->wasSuccessful());
        QCOMPARE(download->failReason(), reason);
        // Checked before the next line because contains() is true for an empty string: without
        // Qt's text the next check would fail for a misleading reason.
        QVERIFY(!download->errorString().isEmpty());
        QVERIFY(!download->failReason().contains(download->errorString()));
        QVERIFY(!download->failReason().contains("sodium.jar"));
    }

    // Takes its rows from failedDownloadsLeaveTheOldFile_data() above. Whatever goes wrong,
    // before, during or after the transfer, the earlier content has to survive.
    void failedDownloadsLeaveTheOldFile()
    {
        QFETCH(Response, response);
        QFETCH(QString, expectedSha1);
        QFETCH(QString, reason);
        writeFixtureFile(target(), "old content");
        m_net->server()->route("GET", "/file", response);
        auto download = prepared(Net::Download::makeFile(m_net->server()->url("/file"), target()));
        if (!expectedSha1.isEmpty())
            download->addValidator(new Net::ChecksumValidator(QCryptographicHash::Sha1, expectedSha1));
        QVERIFY(runToEnd(download.get()));
        QVERIFY(download->isFinished() && !download->wasSuccessful());
        if (!reason.isEmpty())
            QCOMPARE(download->failReason(), reason);
        // Holds for the rows without a fixed reason too: no failure may end without one.
        QVERIFY(!download->failReason().isEmpty());
        // Together these two checks show that a new body reaches the target's name only after
        // success, and that whatever was written elsewhere on the way is removed.
        QCOMPARE(readFixtureFile(target()), QByteArray("old content"));
        QCOMPARE(leftoversBeside(target()), QStringList());
    }

    // The server answers with 200 here, so the failure comes from the validator alone and its
    // words must not give way to a message about the host.
    void byteArrayDownloadKeepsTheValidatorsReason()
    {
        m_net->server()->route("GET", "/data", Response::ok("payload"));
        auto [download, output] = Net::Download::makeByteArray(m_net->server()->url("/data"));
        prepared(download);
        download->addValidator(
            new Net::ChecksumValidator(QCryptographicHash::Sha1, hexOf("other", QCryptographicHash::Sha1)));
        QVERIFY(runToEnd(download.get()));
        QVERIFY(!download->wasSuccessful());
        QCOMPARE(download->failReason(), QString("Failed to finalize validators"));
    }

    // A reply held in memory stops at its bound, whether the server declared its length or not; the reason names
    // the host.
    void repliesInMemoryStopAtTheirBound_data()
    {
        QTest::addColumn<Response>("response");
        // A negative size makes the test leave the argument out, so the default bound applies.
        QTest::addColumn<qint64>("maxSize");
        // %1: the host.
        QTest::addColumn<QString>("result");
        // In the result column "ok" stands for success and any other text for the reason. The host
        // is left open because the server is not there yet when the table is filled.
        const QString tooLarge = "The answer from %1 is larger than 1.00 KiB.";
        // The bound is inclusive: 1024 bytes pass a bound of 1024, while 1025 in the next row do
        // not.
        QTest::newRow("exactly the caller's bound") << Response::ok(QByteArray(1024, 'x')) << qint64(1024) << "ok";
        QTest::newRow("a byte beyond it") << Response::ok(QByteArray(1025, 'x')) << qint64(1024) << tooLarge;
        // With no declared length the excess shows only while reading: two pieces of 512 fill the
        // 1024 bytes and the third goes beyond them.
        QTest::newRow("beyond it without a declared length")
            << Response::ok(QByteArray(4096, 'x')).slow(512, 1).chunked() << qint64(1024) << tooLarge;
        // The shift is done in 64 bits and gives 1073741824 bytes. The default bound is 32 MiB, a
        // thirty-second part of that.
        QTest::newRow("a gigabyte against the default bound")
            << Response::generated(qint64(1) << 30) << qint64(-1) << "The answer from %1 is larger than 32.00 MiB.";
    }
    void repliesInMemoryStopAtTheirBound()
    {
        QFETCH(Response, response);
        QFETCH(qint64, maxSize);
        QFETCH(QString, result);
        m_net->server()->route("GET", "/reply", response);
        const QUrl url = m_net->server()->url("/reply");
        auto [download, output] = maxSize < 0
                                      ? Net::Download::makeByteArray(url)
                                      : Net::Download::makeByteArray(url, Net::NetRequest::Option::NoOptions, maxSize);
        prepared(download);
        QVERIFY(runToEnd(download.get(), 20000));
        // One comparison covers both outcomes, and on a mismatch QtTest prints the actual reason.
        // arg() is kept away from "ok" because Qt warns about a string without a place marker.
        QCOMPARE(download->wasSuccessful() ? QString("ok") : download->failReason(),
                 result == "ok" ? result : result.arg(url.host()));
        // A reply that broke the bound leaves nothing in the output, not even the part that would
        // have fitted.
        QCOMPARE(output->size(), download->wasSuccessful() ? 1024 : 0);
    }

    void malformedChecksumSendsNothing()
    {
        m_net->server()->route("GET", "/file", Response::ok("x"));
        auto download = prepared(Net::Download::makeFile(m_net->server()->url("/file"), target()));
        // The validator refuses when it is set up, which happens before sending; the request count
        // of 0 below depends on that order.
        download->addValidator(new Net::ChecksumValidator(QCryptographicHash::Sha256, "not hex at all"));
        QVERIFY(runToEnd(download.get()));
        QVERIFY(!download->wasSuccessful());
        QCOMPARE(m_net->server()->requestCount("/file"), 0);
    }

    void matchingChecksumInUpperCasePasses()
    {
        const QByteArray body = "checked";
        m_net->server()->route("GET", "/file", Response::ok(body));
        auto download = prepared(Net::Download::makeFile(m_net->server()->url("/file"), target()));
        // toHex() gives lower-case digits, so toUpper() makes a text that differs from the
        // computed one in case alone. The comparison has to ignore case, as checksums come in both
        // spellings.
        download->addValidator(
            new Net::ChecksumValidator(QCryptographicHash::Sha1, hexOf(body, QCryptographicHash::Sha1).toUpper()));
        QVERIFY(runToEnd(download.get()));
        QVERIFY2(download->wasSuccessful(), qPrintable(download->failReason()));
        QCOMPARE(readFixtureFile(target()), body);
    }

    void sinkWriteFailureStopsTheTransferAtOnce()
    {
        writeFixtureFile(target(), "old content");
        // Two seconds of body if it were read to the end.
        m_net->server()->route("GET", "/slow", Response::ok(QByteArray(40 * 1024, 'x')).slow(1024, 50));
        auto download = prepared(Net::Download::makeFile(m_net->server()->url("/slow"), target()));
        download->addValidator(new RefusingValidator);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(runToEnd(download.get()));
        // The limit lies below the two seconds of the whole body, so a request that read on to the
        // end after the refusal would not pass.
        QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
        // The reason joins the file's bare name with what the validators reported.
        QCOMPARE(download->failReason(), QString("Failed writing into target.bin: Validators failed"));
        QCOMPARE(readFixtureFile(target()), QByteArray("old content"));
        QCOMPARE(leftoversBeside(target()), QStringList());
    }

    void existingLocalFileIsAcceptedWhenAsked()
    {
        writeFixtureFile(target(), "kept");
        m_net->server()->route("GET", "/gone", Response::withStatus(404));
        // With this option a failed request counts as a success if the target already exists. The
        // file stays as it was, and the status still tells that the server answered 404.
        auto download = prepared(Net::Download::makeFile(m_net->server()->url("/gone"), target(),
                                                         Net::NetRequest::Option::AcceptLocalFiles));
        QVERIFY(runToEnd(download.get()));
        QVERIFY(download->wasSuccessful());
        QCOMPARE(readFixtureFile(target()), QByteArray("kept"));
        QCOMPARE(download->replyStatusCode(), 404);
    }

    void nothingKnownBeforeTheFirstAttempt()
    {
        // The request is neither given a context nor started: these getters have to work without a
        // reply. -1 marks a status not yet known, as distinct from any HTTP status.
        auto download = Net::Download::makeFile(m_net->server()->url("/x"), target());
        QCOMPARE(download->replyStatusCode(), -1);
        QCOMPARE(download->errorString(), QString());
        QCOMPARE(download->error(), QNetworkReply::NoError);
    }

    // A job keeps its ended requests until it goes; their replies must not stay with them, yet callers
    // still ask what the reply said.
    void endedRequestsLetTheirReplyGo_data()
    {
        QTest::addColumn<Response>("response");
        QTest::addColumn<int>("status");
        QTest::addColumn<QNetworkReply::NetworkError>("error");
        QTest::newRow("served") << Response::ok("body") << 200 << QNetworkReply::NoError;
        QTest::newRow("not found") << Response::withStatus(404, "gone") << 404 << QNetworkReply::ContentNotFoundError;
        QTest::newRow("server error") << Response::withStatus(500, "oops") << 500 << QNetworkReply::InternalServerError;
    }
    void endedRequestsLetTheirReplyGo()
    {
        QFETCH(Response, response);
        QFETCH(int, status);
        QFETCH(QNetworkReply::NetworkError, error);
        m_net->server()->route("GET", "/file", response);
        auto download = prepared(Net::Download::makeFile(m_net->server()->url("/file"), target()));
        QVERIFY(runToEnd(download.get()));
        // QNetworkAccessManager is the parent of the replies it makes, so an empty list means that
        // none is left. Deletion may need another turn of the event loop, hence the polling. The
        // values compared below must then come from the request itself.
        QTRY_VERIFY_WITH_TIMEOUT(m_net->network()->findChildren<QNetworkReply*>().isEmpty(), 5000);
        QCOMPARE(download->replyStatusCode(), status);
        QCOMPARE(download->error(), error);
        // Qt's text for an HTTP error holds the words "server replied"; the number is accepted
        // instead, so the check does not hang on one wording.
        if (error != QNetworkReply::NoError)
            QVERIFY(download->errorString().contains(QString::number(status)) ||
                    download->errorString().contains("server replied"));
    }

    // The folder is made only when the file cannot be created; a file in its place still fails cleanly.
    void fileWhereTheFolderGoesFails()
    {
        // The request on its own opens its file before sending. The failure therefore comes with a
        // request count of 0, and the file in the way keeps its content.
        writeFixtureFile(m_net->dir()->filePath("files"), "not a folder");
        m_net->server()->route("GET", "/file", Response::ok("body"));
        auto download = prepared(Net::Download::makeFile(m_net->server()->url("/file"), target()));
        QVERIFY(runToEnd(download.get()));
        QVERIFY(download->isFinished() && !download->wasSuccessful());
        QCOMPARE(download->failReason(), QString("Could not create folder"));
        QCOMPARE(m_net->server()->requestCount("/file"), 0);
        QCOMPARE(readFixtureFile(m_net->dir()->filePath("files")), QByteArray("not a folder"));
    }

    void userAgent_data()
    {
        QTest::addColumn<QString>("override");
        // An empty override means the built-in agent. In the second row $LAUNCHER_VER is replaced
        // by the printable version and the text around it stays.
        QTest::addColumn<QString>("expected");
        QTest::newRow("built in") << QString() << BuildConfig.userAgent;
        QTest::newRow("override with version") << "Quill/$LAUNCHER_VER (test)"
                                               << "Quill/" + BuildConfig.printableVersionString() + " (test)";
    }
    void userAgent()
    {
        // "override" is a keyword only within a member function's declaration, so it can name a
        // variable here.
        QFETCH(QString, override);
        QFETCH(QString, expected);
        // Set before prepared() hands the context to the request. The check reads what the server
        // received, not what the request believes it sent.
        m_net->context()->agentOverride = override;
        m_net->server()->route("GET", "/ua", Response::ok());
        auto [download, output] = Net::Download::makeByteArray(m_net->server()->url("/ua"));
        QVERIFY(runToEnd(prepared(download).get()));
        QCOMPARE(QString::fromUtf8(m_net->server()->requests().last().header("User-Agent")), expected);
    }

    void timeoutFailsTheRequest()
    {
        m_net->context()->timeoutSeconds = 1;
        // The three times have to keep their order: the time-out after 1 second, the test's limit
        // of 3 and the answer after 4. A request that waited for the answer would break the limit.
        m_net->server()->route("GET", "/late", Response::ok("late").delayed(4000));
        auto [download, output] = Net::Download::makeByteArray(m_net->server()->url("/late"));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(runToEnd(prepared(download).get()));
        QVERIFY(!download->wasSuccessful());
        QVERIFY(timer.elapsed() < 3000);
    }

    // The time-out counts from the last data, not from the start: a slow but steady body arrives whole.
    void steadyDataKeepsTheRequestAlive()
    {
        m_net->context()->timeoutSeconds = 1;
        // Five single bytes with 600 ms between them: every gap stays below the time-out of 1
        // second, while the whole takes well over 2. A time-out counted from the start would cut
        // it off, and the last check proves that the transfer really lasted that long.
        m_net->server()->route("GET", "/steady", Response::ok(QByteArray(5, 's')).slow(1, 600));
        auto [download, output] = Net::Download::makeByteArray(m_net->server()->url("/steady"));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(runToEnd(prepared(download).get()));
        QVERIFY2(download->wasSuccessful(), qPrintable(download->failReason()));
        QCOMPARE(*output, QByteArray(5, 's'));
        QVERIFY(timer.elapsed() > 2000);
    }

    // A transfer that goes on long enough shows its size and speed, and every step of its progress counts.
    void longTransferShowsSizeAndSpeed()
    {
        // Eight pieces of 512 bytes, 60 ms apart, take nearly half a second, which is enough for
        // the details to appear at least once.
        m_net->server()->route("GET", "/slow", Response::ok(QByteArray(4096, 's')).slow(512, 60));
        auto [download, output] = Net::Download::makeByteArray(m_net->server()->url("/slow"));
        // Connected before the start, as a spy records only the signals sent after it was made.
        QSignalSpy details(download.get(), &Task::details);
        QVERIFY(runToEnd(prepared(download).get()));
        QVERIFY2(download->wasSuccessful(), qPrintable(download->failReason()));
        QVERIFY(!details.isEmpty());
        QVERIFY2(download->getDetailsText().contains("/s"), qPrintable(download->getDetailsText()));
        QCOMPARE(download->getProgressValue(), 4096);
        QCOMPARE(download->getProgressTotal(), 4096);
    }

    void uploadsSendJsonUnlessToldOtherwise_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("expected");
        // An empty type stands for a request without a header proxy, which shows the default.
        QTest::newRow("default") << QByteArray() << QByteArray("application/json");
        QTest::newRow("from a proxy") << QByteArray("text/plain") << QByteArray("text/plain");
    }
    void uploadsSendJsonUnlessToldOtherwise()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, expected);
        // Sends back the type and the body that arrived, joined by a bar, so one comparison checks
        // both. The default row expects application/json|{"a":1}.
        m_net->server()->route("POST", "/echo", [](const LoopbackHttpServer::Request& r) {
            return Response::ok(r.header("Content-Type") + "|" + r.body);
        });
        auto [upload, output] = Net::Upload::makeByteArray(m_net->server()->url("/echo"), "{\"a\":1}");
        // A type given by a proxy has to win over the default, whichever of the two is set first.
        if (!contentType.isEmpty())
            upload->addHeaderProxy(new Net::RawHeaderProxy({{"Content-Type", contentType}}));
        QVERIFY(runToEnd(prepared(upload).get()));
        QVERIFY(upload->wasSuccessful());
        QCOMPARE(*output, expected + "|{\"a\":1}");
    }

    void redirects_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<bool>("followed");
        QTest::newRow("302 bare path") << QByteArray("302") << QByteArray("/target") << true;
        QTest::newRow("301 relative") << QByteArray("301") << QByteArray("target") << true;
        // PORT is filled in by the test, because the server gets its port only after this table is
        // made. The four followed rows cover the forms a Location can take, from a bare path to a
        // full address.
        QTest::newRow("307 scheme relative") << QByteArray("307") << QByteArray("//127.0.0.1:PORT/target") << true;
        QTest::newRow("308 absolute") << QByteArray("308") << QByteArray("http://127.0.0.1:PORT/target") << true;
        // A Location header on a status outside the redirects is not to be followed.
        QTest::newRow("200 with a location") << QByteArray("200") << QByteArray("/target") << false;
        // A redirect may lead only to a web address; one to a local file has to fail and must not
        // be opened.
        QTest::newRow("not a web address") << QByteArray("302") << QByteArray("file:///etc/passwd") << false;
    }
    void redirects()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, location);
        QFETCH(bool, followed);
        // Changes nothing in the rows without the marker.
        location.replace("PORT", QByteArray::number(m_net->server()->port()));
        m_net->server()->route("GET", "/start",
                               Response::withStatus(status.toInt(), "moved").header("Location", location));
        m_net->server()->route("GET", "/target", Response::ok("arrived"));
        auto [download, output] = Net::Download::makeByteArray(m_net->server()->url("/start"));
        QVERIFY(runToEnd(prepared(download).get()));
        QCOMPARE(m_net->server()->requestCount("/target"), followed ? 1 : 0);
        if (followed) {
            QVERIFY(download->wasSuccessful());
            QCOMPARE(*output, QByteArray("arrived"));
            // After a redirect the request reports the address it ended at, and the status text
            // names it too.
            QCOMPARE(download->url(), m_net->server()->url("/target"));
            QVERIFY(download->getStatusText().contains("/target"));
        } else if (status == "302") {
            // Of the two rows that are not followed, just the one with the file address has status
            // 302. For the plain 200 it is enough that the target was not asked for.
            QCOMPARE(download->failReason(), "The server sent an invalid redirect");
        }
    }

    void redirectLoopsEnd()
    {
        m_net->server()->route("GET", "/loop", Response::withStatus(302).header("Location", "/loop"));
        auto [download, output] = Net::Download::makeByteArray(m_net->server()->url("/loop"));
        QVERIFY(runToEnd(prepared(download).get()));
        QCOMPARE(download->failReason(), "Too many redirects");
        // The first request plus maxRedirects followed ones; the answer to the last of them is one
        // redirect too many and ends the request.
        QCOMPARE(m_net->server()->requestCount("/loop"), Net::NetRequest::maxRedirects + 1);
    }

    void seeOtherTurnsAPostIntoAGet()
    {
        m_net->server()->route("POST", "/submit", Response::withStatus(303).header("Location", "/result"));
        // The target is routed for GET alone, so "done" can arrive only if the method changed on
        // the way.
        m_net->server()->route("GET", "/result", Response::ok("done"));
        auto [upload, output] = Net::Upload::makeByteArray(m_net->server()->url("/submit"), "{}");
        QVERIFY(runToEnd(prepared(upload).get()));
        QVERIFY(upload->wasSuccessful());
        QCOMPARE(*output, QByteArray("done"));
    }

    void credentialsStayWithTheirOrigin()
    {
        // Same host but another port, which makes it another origin. The server is a local of the
        // test and has to live until the request has ended.
        LoopbackHttpServer other;
        QVERIFY(other.start());
        other.route("GET", "/land", Response::ok("landed"));
        m_net->server()->route("GET", "/go",
                               Response::withStatus(302).header("Location", other.url("/land").toEncoded()));
        auto [download, output] = Net::Download::makeByteArray(m_net->server()->url("/go"));
        // Two headers that carry credentials and one that does not: the first two must stay behind
        // at the redirect, while Accept goes along and shows that headers are not simply dropped.
        download->addHeaderProxy(new Net::RawHeaderProxy(
            {{"Authorization", "Bearer secret"}, {"x-api-key", "key"}, {"Accept", "text/plain"}}));
        QVERIFY(runToEnd(prepared(download).get()));
        QVERIFY(download->wasSuccessful());
        const auto first = m_net->server()->requests().last();
        QCOMPARE(first.header("Authorization"), QByteArray("Bearer secret"));
        QCOMPARE(first.header("x-api-key"), QByteArray("key"));
        const auto second = other.requests().last();
        QVERIFY(!second.hasHeader("Authorization"));
        QVERIFY(!second.hasHeader("x-api-key"));
        QCOMPARE(second.header("Accept"), QByteArray("text/plain"));
    }

    void rateLimitedThenServed()
    {
        const Response limited = Response::withStatus(429, "limited").header("Retry-After", "1");
        // Three refusals with a wait of one second each, then the answer: about three seconds and
        // four requests in all, well within the 15 seconds allowed.
        m_net->server()->routeSequence("GET", "/busy", {limited, limited, limited, Response::ok("final")});
        auto [download, output] = Net::Download::makeByteArray(m_net->server()->url("/busy"));
        download->enableAutoRetry(true);
        QVERIFY(runToEnd(prepared(download).get(), 15000));
        QVERIFY2(download->wasSuccessful(), qPrintable(download->failReason()));
        QCOMPARE(*output, QByteArray("final"));
        QCOMPARE(m_net->server()->requestCount("/busy"), 4);
    }

    void rateLimitWaitsFromAnHttpDate()
    {
        // An HTTP date holds whole seconds and the wait is counted in whole seconds: three ahead leave at
        // least one to wait however late in its second the reply is read.
        const QByteArray soon =
            QLocale::c()
                .toString(QDateTime::currentDateTimeUtc().addSecs(3), "ddd, dd MMM yyyy HH:mm:ss 'GMT'")
                .toLatin1();
        m_net->server()->routeSequence("GET", "/busy",
                                       {Response::withStatus(429).header("Retry-After", soon), Response::ok("final")});
        auto [download, output] = Net::Download::makeByteArray(m_net->server()->url("/busy"));
        download->enableAutoRetry(true);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(runToEnd(prepared(download).get(), 10000));
        QVERIFY(download->wasSuccessful());
        // Slightly below the one second that is sure to remain, to leave room for the timer's
        // inaccuracy.
        QVERIFY(timer.elapsed() >= 900);
    }

    void longRateLimitFailsAtOnce()
    {
        // A wait of 61 seconds is refused, whereas the 30 seconds in
        // abortEndsARateLimitWaitAtOnce() are waited out until the abort.
        m_net->server()->route("GET", "/busy", Response::withStatus(429).header("Retry-After", "61"));
        auto [download, output] = Net::Download::makeByteArray(m_net->server()->url("/busy"));
        // Retrying is on, so the failure is owed to the length of the wait and not to a missing
        // permission to retry.
        download->enableAutoRetry(true);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(runToEnd(prepared(download).get()));
        QVERIFY(timer.elapsed() < 2000);
        QVERIFY2(download->failReason().startsWith("Request Rate Limited for 61 second(s): Retry After "),
                 qPrintable(download->failReason()));
        QCOMPARE(m_net->server()->requestCount("/busy"), 1);
    }

    void rateLimitWithoutAutoRetryFails()
    {
        m_net->server()->route("GET", "/busy", Response::withStatus(429).header("Retry-After", "1"));
        auto [download, output] = Net::Download::makeByteArray(m_net->server()->url("/busy"));
        // enableAutoRetry() is not called: without it even a wait of one second is not taken up,
        // and a 429 reads to the player like a server in trouble.
        QVERIFY(runToEnd(prepared(download).get()));
        QVERIFY(download->isFinished() && !download->wasSuccessful());
        QCOMPARE(download->failReason(), QString("127.0.0.1 is busy or having trouble; try again later."));
        QCOMPARE(m_net->server()->requestCount("/busy"), 1);
    }

    void abortEndsARateLimitWaitAtOnce()
    {
        m_net->server()->route("GET", "/busy", Response::withStatus(429).header("Retry-After", "30"));
        auto [download, output] = Net::Download::makeByteArray(m_net->server()->url("/busy"));
        download->enableAutoRetry(true);
        QSignalSpy aborted(download.get(), &Task::aborted);
        QSignalSpy failed(download.get(), &Task::failed);
        // Started directly, because runToEnd() would come back only after the wait that is to be
        // interrupted.
        prepared(download)->start();
        // Lets the event loop run until the request is truly waiting; an abort before that would
        // test the transfer instead.
        QTRY_VERIFY_WITH_TIMEOUT(download->getStatusText().startsWith("Rate Limited"), 5000);
        QVERIFY(download->abort());
        // Counted with no turn of the event loop in between, so the signal has to be sent within
        // abort() itself.
        QCOMPARE(aborted.count(), 1);
        QVERIFY(download->isFinished() && !download->isRunning());
        QCOMPARE(download->failReason(), "Aborted");
        // Gives a late failure or a repeated request the chance to show up before both are ruled
        // out.
        QTest::qWait(100);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(m_net->server()->requestCount("/busy"), 1);
    }

    // What a request's sink needs of the disk (its file opened, a cached file looked at) is found on the pool
    // before anything is sent; an abort meanwhile ends the request at once, and the late answer starts nothing.
    void theSinkPreparesOnThePoolFirst_data()
    {
        QTest::addColumn<bool>("cached");
        QTest::addColumn<bool>("abort");
        QTest::newRow("file opened") << false << false;
        QTest::newRow("cached file looked at") << true << false;
        QTest::newRow("file opened, aborted meanwhile") << false << true;
        QTest::newRow("cached file looked at, aborted meanwhile") << true << true;
    }
    void theSinkPreparesOnThePoolFirst()
    {
        QFETCH(bool, cached);
        QFETCH(bool, abort);
        m_net->server()->route("GET", "/file", Response::ok("body"));
        Net::Download::Ptr download;
        QString path = target();
        if (cached) {
            HttpMetaCache* cache = m_net->useCache(m_net->dir()->filePath("metacache"));
            cache->addBase("general", m_net->dir()->filePath("cache"));
            MetaEntry::Ptr entry = resolveHere(*cache, "general", "target.bin");
            // A stale entry may not be used unasked, and its ETag lets the request ask whether the
            // file has changed. The header expected further down comes from this value.
            entry->setStale(true);
            entry->setETag("\"v1\"");
            path = entry->getFullPath();
            download = Net::Download::makeCached(m_net->server()->url("/file"), entry);
        } else {
            download = Net::Download::makeFile(m_net->server()->url("/file"), path);
        }
        // The old file has to be in place before the start: for the cached rows it is what the
        // pool looks at, and after an abort it is what must be left.
        writeFixtureFile(path, "old content");
        prepared(download);
        QSignalSpy ended(download.get(), &Task::finished);
        // Keeps the work pool busy, so the sink's preparation cannot run until the blocker is
        // gone. This holds the request in the state between start and sending for as long as the
        // test needs.
        auto blocker = std::make_unique<ThreadPoolBlocker>();
        QVERIFY(blocker->isBlocking());
        download->start();
        QTest::qWait(100);
        QVERIFY(download->isRunning());
        // Running, yet nothing has been sent: the request waits for the pool without blocking this
        // thread.
        QCOMPARE(m_net->server()->requestCount("/file"), 0);
        if (abort) {
            QVERIFY(download->abort());
            QVERIFY(download->wasAborted());
        }
        blocker.reset();
        // The abort may have sent the signal already. wait() looks only for a further one and
        // would then run into its time limit, so the recorded signals are asked first.
        QVERIFY(!ended.isEmpty() || ended.wait(10000));
        // First the pool finishes the preparation, then a short turn of the event loop delivers
        // its answer to this thread. Without both steps the checks below could pass before the
        // late answer had a chance to do harm.
        QVERIFY(Platform::workPool()->waitForDone(10000));
        QTest::qWait(50);
        // Exactly one end, also where the abort came first and the pool's answer after it.
        QCOMPARE(ended.count(), 1);
        QCOMPARE(m_net->server()->requestCount("/file"), abort ? 0 : 1);
        if (cached && !abort)
            QCOMPARE(m_net->server()->requests().last().header("If-None-Match"), QByteArray("\"v1\""));
        QCOMPARE(readFixtureFile(path), abort ? QByteArray("old content") : QByteArray("body"));
        QCOMPARE(leftoversBeside(path), QStringList());
    }

    void abortDuringTheBody()
    {
        writeFixtureFile(target(), "old content");
        // A hundred pieces at 20 ms each last about two seconds, so the abort at the first sign of
        // progress falls well within the body.
        m_net->server()->route("GET", "/slow", Response::ok(QByteArray(100 * 1024, 'x')).slow(1024, 20));
        auto download = prepared(Net::Download::makeFile(m_net->server()->url("/slow"), target()));
        QSignalSpy aborted(download.get(), &Task::aborted);
        QSignalSpy failed(download.get(), &Task::failed);
        download->start();
        QTRY_VERIFY_WITH_TIMEOUT(download->getProgressValue() > 0, 5000);
        QVERIFY(download->abort());
        QCOMPARE(aborted.count(), 1);
        // An abort is an outcome of its own and must not be reported as a failure as well.
        QCOMPARE(failed.count(), 0);
        QCOMPARE(readFixtureFile(target()), QByteArray("old content"));
        QCOMPARE(leftoversBeside(target()), QStringList());
    }
};

// The class has Q_OBJECT and is declared in a source file, so moc's output has to be included
// after it for the signals, slots and test functions to be known to Qt.
QUILL_TEST(DownloadTest)
#include "DownloadTest.moc"
