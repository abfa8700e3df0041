/*
 * Plans the downloads of one library at a time and checks their addresses, the files they leave
 * and how many requests reached a local HTTP server. A test sets up a library, passes it through
 * downloadsOf, which waits for LibraryDownloads::plan to deliver, and then either reads the
 * planned addresses or runs the single request with runOnly. Planning sends nothing by itself. Qt
 * Test calls init before and cleanup after each test row, so the fixture with its server and cache
 * is new each time, and the helpers work only between those two calls.
 */
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QTest>
#include <optional>

#include "LoopbackHttpServer.h"
#include "NetTestFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "base/BuildConfig.h"
#include "versionfiles/Library.h"
#include "versionfiles/LibraryDownloads.h"

using Response = LoopbackHttpServer::Response;

namespace {
QString sha1Hex(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

// A fixed context keeps the results independent of the machine that runs the tests.
RuntimeContext linuxAmd64()
{
    RuntimeContext ctx;
    ctx.system = "linux";
    ctx.javaArchitecture = "64";
    ctx.javaRealArchitecture = "amd64";
    return ctx;
}

// An empty sha1 makes a record without a checksum, which accepts whatever body the server sends.
MojangDownloadInfo::Ptr record(const QString& url, const QString& sha1 = {})
{
    auto info = std::make_shared<MojangDownloadInfo>();
    info->url = url;
    info->sha1 = sha1;
    return info;
}
}  // namespace

// The downloads a library asks for, run against the loopback server and a real download cache.
class LibraryDownloadsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetTestFixture> m_net;

    // Reads the folder from the fixture, so it can only be called while one exists.
    QString libraries() const { return m_net->dir()->filePath("libraries"); }

    // Blocks until the plan has arrived and returns its requests ready to run. Missing local files
    // are appended to failedLocal, so one list can collect the results of several calls.
    QList<Net::NetRequest::Ptr> downloadsOf(const Library& library,
                                            QStringList* failedLocal = nullptr,
                                            const QString& overridePath = {})
    {
        // Planned as a launch plans them: the files are looked at on the pool, and the check fails the test at any
        // look on this thread.
        std::optional<LibraryDownloads> planned;
        // The plan gets its own copy of the library, but the copy points to the same download
        // records. The result comes through the callback, so planned stays empty until that has
        // run.
        LibraryDownloads::plan({{std::make_shared<Library>(library), overridePath}}, linuxAmd64(), *m_net->cache(),
                               this, [&planned](const LibraryDownloads& downloads) { planned = downloads; });
        // Waiting keeps the event loop of this thread running, for at most 10 seconds. On a
        // timeout the test is marked as failed and the caller gets an empty list.
        if (!QTest::qWaitFor([&planned] { return planned.has_value(); }, 10000)) {
            QTest::qFail("The downloads were never planned", __FILE__, __LINE__);
            return {};
        }
        if (failedLocal)
            *failedLocal += planned->missingLocal;
        for (const auto& download : std::as_const(planned->requests))
            download->setContext(*m_net->context());
        return planned->requests;
    }

    // Runs the one expected request; true when it succeeded.
    bool runOnly(const QList<Net::NetRequest::Ptr>& downloads)
    {
        // The size is checked first because first() must not be called on an empty list. False
        // therefore also means that there were no downloads or more than one, not just a failed
        // fetch.
        return downloads.size() == 1 && runToEnd(downloads.first().get()) && downloads.first()->wasSuccessful();
    }

    // The coordinates are looked up below /maven on the test server: g:a:1 is requested as
    // /maven/g/a/1/a-1.jar.
    Library served(const QString& name)
    {
        Library library(name);
        library.setRepositoryUrl(m_net->server()->url("/maven").toString());
        return library;
    }

private Q_SLOTS:
    void init()
    {
        m_net = std::make_unique<NetTestFixture>();
        // QVERIFY returns from init on failure, so the libraries folder is registered only once
        // the fixture has started.
        QVERIFY(m_net->start());
        m_net->useCache()->addBase("libraries", libraries());
    }
    // Runs after a failed test as well, so no server or cache entry is carried over into the next
    // row.
    void cleanup() { m_net.reset(); }

    void checksummedArtifact()
    {
        const QByteArray body = "jar bytes";
        m_net->server()->route("GET", "/a.jar", Response::ok(body));
        auto downloads = std::make_shared<MojangLibraryDownloadInfo>();
        Library library("com.example:lib:1.0");
        library.setMojangDownloads(downloads);

        // The record promises the checksum of a different body. The fetch must fail, and nothing
        // may appear at the library's path.
        downloads->artifact = record(m_net->server()->url("/a.jar").toString(), sha1Hex("other bytes"));
        // The expected warning has to be announced before the request runs. Qt Test also fails the
        // slot if the warning does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Checksum mismatch for URL:"));
        QVERIFY(!runOnly(downloadsOf(library)));
        QVERIFY(!QFileInfo::exists(libraries() + "/com/example/lib/1.0/lib-1.0.jar"));

        // The library holds the same downloads object, so replacing the artifact here changes what
        // the next plan sees without setting it again.
        downloads->artifact = record(m_net->server()->url("/a.jar").toString(), sha1Hex(body));
        QVERIFY(runOnly(downloadsOf(library)));
        QCOMPARE(readFile(libraries() + "/com/example/lib/1.0/lib-1.0.jar"), body);
        // The rejected fetch counts as well: one request for the wrong checksum and one for the
        // right one.
        QCOMPARE(m_net->server()->requestCount("/a.jar"), 2);

        // Present and current: nothing to fetch.
        QVERIFY(downloadsOf(library).isEmpty());
        QCOMPARE(m_net->server()->requestCount("/a.jar"), 2);
    }

    // Each plan looks at the cached file again: one that vanished or was touched since it was recorded is
    // fetched again, one as recorded is not.
    void cachedFilesAreLookedAtByEachPlan_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("requests");
        // The number covers the whole row: 1 is the first fetch alone, 2 adds a second one caused
        // by the change.
        QTest::newRow("as recorded") << "none" << 1;
        QTest::newRow("file vanished") << "delete" << 2;
        QTest::newRow("file touched") << "touch" << 2;
    }
    void cachedFilesAreLookedAtByEachPlan()
    {
        QFETCH(QString, change);
        QFETCH(int, requests);
        m_net->server()->route("GET", "/maven/g/a/1/a-1.jar", Response::ok("jar bytes"));
        const Library library = served("g:a:1");
        const QString file = libraries() + "/g/a/1/a-1.jar";
        QVERIFY(runOnly(downloadsOf(library)));
        if (change == "delete") {
            QVERIFY(QFile::remove(file));
        } else if (change == "touch") {
            // Only the modification time changes, by an hour into the past; the bytes stay the
            // same. setFileTime needs an open file, and ReadWrite opens it without emptying it.
            QFile touched(file);
            QVERIFY(touched.open(QIODevice::ReadWrite));
            QVERIFY(
                touched.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        const QList<Net::NetRequest::Ptr> again = downloadsOf(library);
        // The first fetch has already happened, so the second plan holds one download less than
        // the row's total: none as recorded, one after a change.
        QCOMPARE(again.size(), requests - 1);
        if (!again.isEmpty())
            QVERIFY(runOnly(again));
        QCOMPARE(readFile(file), QByteArray("jar bytes"));
        QCOMPARE(m_net->server()->requestCount("/maven/g/a/1/a-1.jar"), requests);
    }

    void artifactWithoutChecksumTakesAnyBody()
    {
        m_net->server()->route("GET", "/a.jar", Response::ok("whatever"));
        auto downloads = std::make_shared<MojangLibraryDownloadInfo>();
        downloads->artifact = record(m_net->server()->url("/a.jar").toString());
        Library library("g:a:1");
        library.setMojangDownloads(downloads);
        QVERIFY(runOnly(downloadsOf(library)));
        QCOMPARE(readFile(libraries() + "/g/a/1/a-1.jar"), QByteArray("whatever"));
    }

    void alwaysStaleFetchesEveryTime()
    {
        // The server gives these answers one after another, so the third fetch meets the error
        // while the second body is already on disk.
        m_net->server()->routeSequence("GET", "/maven/g/a/1/a-1.jar",
                                       {Response::ok("first"), Response::ok("second"), Response::withStatus(500)});
        Library library = served("g:a:1");
        // With this hint the library is planned again even though its file is present and as
        // recorded.
        library.setHint("always-stale");
        const QString file = libraries() + "/g/a/1/a-1.jar";

        QVERIFY(runOnly(downloadsOf(library)));
        QCOMPARE(readFile(file), QByteArray("first"));
        QVERIFY(runOnly(downloadsOf(library)));
        QCOMPARE(readFile(file), QByteArray("second"));
        // A failed fetch still counts while the file is there.
        QVERIFY(runOnly(downloadsOf(library)));
        QCOMPARE(readFile(file), QByteArray("second"));
        QCOMPARE(m_net->server()->requestCount("/maven/g/a/1/a-1.jar"), 3);
    }

    // The same status 500 that the hinted library above survives. Here there is neither the hint
    // nor an earlier file, so the request fails.
    void failedFetchWithoutHintFails()
    {
        m_net->server()->route("GET", "/maven/g/a/1/a-1.jar", Response::withStatus(500));
        QVERIFY(!runOnly(downloadsOf(served("g:a:1"))));
    }

    void localLibrariesAreNeverFetched()
    {
        const QString instanceLibraries = m_net->dir()->filePath("instance/libraries");
        Library missing("custom:customjar:1");
        missing.setHint("local");
        Library present("custom:present:1");
        present.setHint("local");
        // A local library lies directly in the override folder, without the folders made from its
        // coordinates.
        writeFile(instanceLibraries + "/present-1.jar", "x");

        QStringList failed;
        QVERIFY(downloadsOf(missing, &failed, instanceLibraries).isEmpty());
        QVERIFY(downloadsOf(present, &failed, instanceLibraries).isEmpty());
        // Both calls added to the same list, so one entry means that only the missing file was
        // reported, by its full path.
        QCOMPARE(failed, QStringList{instanceLibraries + "/customjar-1.jar"});
        QVERIFY(m_net->server()->requests().isEmpty());
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("repository");
        QTest::addColumn<QString>("absolute");
        QTest::addColumn<QString>("url");
        QTest::newRow("repository") << "https://repo.example/maven"
                                    << ""
                                    << "https://repo.example/maven/g/a/1/a-1.jar";
        // A slash at the end of the repository is not doubled; both spellings give the same
        // address.
        QTest::newRow("repository with slash") << "https://repo.example/maven/"
                                               << ""
                                               << "https://repo.example/maven/g/a/1/a-1.jar";
        QTest::newRow("absolute wins") << "https://repo.example/maven"
                                       << "https://files.example/x.jar"
                                       << "https://files.example/x.jar";
        // Without a repository the built-in base address is used. The path is appended here with
        // no slash between, so that constant has to end in one.
        QTest::newRow("default repository") << ""
                                            << "" << BuildConfig.librariesBaseUrl + "g/a/1/a-1.jar";
    }
    void addresses()
    {
        QFETCH(QString, repository);
        QFETCH(QString, absolute);
        QFETCH(QString, url);
        Library library("g:a:1");
        library.setRepositoryUrl(repository);
        library.setAbsoluteUrl(absolute);
        // The requests are planned and their addresses read, but they are not run, so the example
        // hosts are never contacted.
        const auto downloads = downloadsOf(library);
        QCOMPARE(downloads.size(), 1);
        QCOMPARE(downloads.first()->url().toString(), url);
    }

    void archNativesWithoutRecords()
    {
        m_net->server()->route("GET", "/maven/g/n/1/n-1-natives-linux-32.jar", Response::ok("32"));
        m_net->server()->route("GET", "/maven/g/n/1/n-1-natives-linux-64.jar", Response::ok("64"));
        Library library = served("g:n:1");
        // Without download records nothing tells which variants exist, so ${arch} is filled with
        // 32 and with 64 and both are requested, although the context is a 64-bit one.
        library.setNatives({{"linux", "natives-linux-${arch}"}});

        const auto downloads = downloadsOf(library);
        QCOMPARE(downloads.size(), 2);
        QCOMPARE(downloads[0]->url(), m_net->server()->url("/maven/g/n/1/n-1-natives-linux-32.jar"));
        QCOMPARE(downloads[1]->url(), m_net->server()->url("/maven/g/n/1/n-1-natives-linux-64.jar"));
        QVERIFY(runOnly({downloads[0]}));
        QVERIFY(runOnly({downloads[1]}));
        QCOMPARE(readFile(libraries() + "/g/n/1/n-1-natives-linux-32.jar"), QByteArray("32"));
        QCOMPARE(readFile(libraries() + "/g/n/1/n-1-natives-linux-64.jar"), QByteArray("64"));
    }

    void nativesFromRecords()
    {
        auto downloads = std::make_shared<MojangLibraryDownloadInfo>();
        // A library with natives takes its native records instead of the artifact, so main.jar
        // must not turn up in the requests below.
        downloads->artifact = record("https://repo.example/main.jar");
        downloads->classifiers.insert("natives-linux", record("https://repo.example/linux.jar"));
        downloads->classifiers.insert("arch-64", record("https://repo.example/arch-64.jar"));
        Library library("g:n:1");
        library.setMojangDownloads(downloads);

        library.setNatives({{"linux", "natives-linux"}});
        auto requests = downloadsOf(library);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first()->url().toString(), "https://repo.example/linux.jar");

        // Only the variants the records name are fetched.
        library.setNatives({{"linux", "arch-${arch}"}});
        requests = downloadsOf(library);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first()->url().toString(), "https://repo.example/arch-64.jar");
        // The lookup of arch-32, which has no record, must not leave an empty entry behind in the
        // shared map, as operator[] on a Qt container would.
        QCOMPARE(downloads->classifiers.size(), 2);

        // Natives for other systems only: nothing fits linux, and the main artifact does not step
        // in.
        library.setNatives({{"windows", "natives-windows"}});
        QVERIFY(downloadsOf(library).isEmpty());
    }

    void recordsWithoutArtifactGiveNothing()
    {
        Library library("g:a:1");
        // Empty records differ from no records. A library with none falls back to its repository
        // address, as in addresses, while this one has nothing to fetch.
        library.setMojangDownloads(std::make_shared<MojangLibraryDownloadInfo>());
        QVERIFY(downloadsOf(library).isEmpty());
    }

    void brokenLibrariesStayInsideTheLibraryFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("url");
        QTest::newRow("parent coordinate parts") << "x:..:.."
                                                 << ""
                                                 << "";
        QTest::newRow("stored file name") << "g:a:1"
                                          << "../evil.jar"
                                          << "";
        // The name is fine here; the address alone makes the library broken, because it is not a
        // web address.
        QTest::newRow("file address") << "g:a:1"
                                      << ""
                                      << "file:///etc/passwd";
    }
    void brokenLibrariesStayInsideTheLibraryFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, filename);
        QFETCH(QString, url);
        m_net->server()->route("GET", "/evil", Response::ok("evil"));
        Library library(name);
        library.setFilename(filename);
        // Rows without an address get one the server really answers. The empty request list below
        // then shows that the name stopped the download, not an unreachable address.
        library.setAbsoluteUrl(url.isEmpty() ? m_net->server()->url("/evil").toString() : url);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Not downloading broken library"));
        QVERIFY(downloadsOf(library).isEmpty());
        QVERIFY(m_net->server()->requests().isEmpty());
        QVERIFY(!QFileInfo::exists(m_net->dir()->filePath("evil.jar")));
    }
};

QUILL_TEST(LibraryDownloadsTest)
#include "LibraryDownloadsTest.moc"
