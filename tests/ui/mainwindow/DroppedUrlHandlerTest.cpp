/*
 * Drives MainWindow::processURLs() against a loopback HTTP server and checks the questions asked,
 * the requests sent, the boxes shown and the file handed to the import page. A fresh server,
 * metadata context and window host are built before a test and torn down in reverse order after
 * it, because the later ones refer to the earlier. Answers to modal dialogs are queued before the
 * links are processed, and the tests then poll until none is left. Error boxes are read afterwards
 * from the window's children.
 */
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTest>

#include "ArchiveFixture.h"
#include "CountingRetryPrompt.h"
#include "CurseForgeFixtures.h"
#include "InstancesLoadedHere.h"
#include "NetTestFixture.h"
#include "SettingsPagesFixture.h"
#include "TestFiles.h"
#include "TestMainWindowHost.h"
#include "TestRegistry.h"
#include "archive/OvxZip.h"
#include "meta/MetaContext.h"
#include "modpacks/PackFiles.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/flame/FlameHostRules.h"
#include "tasks/DurableWrites.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/newinstance/NewInstanceDialog.h"
#include "util/MainThreadCheck.h"

using Response = LoopbackHttpServer::Response;

// Files and links dropped on the launcher: questions, refusals, downloads and where the file goes.
class DroppedUrlHandlerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetTestFixture> m_net;
    // Built on the network context of m_net, so it has to be destroyed before it.
    std::unique_ptr<Meta::Context> m_metadata;
    std::unique_ptr<TestMainWindowHost> m_host;

    // Gives "title: text" for the message boxes below the window, visible or not, so that a test
    // can compare the whole list and notice a box too many.
    QStringList boxTexts(const MainWindow& window) const
    {
        QStringList texts;
        for (const QMessageBox* box : window.findChildren<QMessageBox*>())
            texts << box->windowTitle() + ": " + box->text();
        return texts;
    }
    // The link is built on request because the server's address is known once init() has started
    // it. Encoding keeps that address together as the single value of the url parameter.
    QString packLink() const
    {
        return "quillmere-launcher://import?url=" +
               QUrl::toPercentEncoding(m_net->server()->url("/packs/p.zip").toString());
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so requests, cache and
    // settings do not carry over from one row to the next.
    void init()
    {
        m_net = std::make_unique<NetTestFixture>();
        QVERIFY(m_net->start());
        m_net->useCache();
        // The import test looks for the downloaded archive under this folder, so the path here and
        // the one expected there must agree.
        m_net->cache()->addBase("general", m_net->dir()->filePath("cache/general"));
        m_metadata = std::make_unique<Meta::Context>(*m_net->context());
        m_host = std::make_unique<TestMainWindowHost>();
        m_host->netContext = m_net->context();
        m_host->settings()->registerSetting("NewInstanceGeometry", "");
        m_host->pages = NewInstancePages::standard(0, *m_net->context(), *m_metadata);
    }
    // The order matters: the host points at the network context and has pages made from the
    // metadata, and the metadata is built on the network context. Resetting m_net first would
    // leave both with dangling references.
    void cleanup()
    {
        m_host.reset();
        m_metadata.reset();
        m_net.reset();
    }

    // Sends the same link twice. The first time the question is answered with No and nothing may
    // reach the server; the second time it is answered with Yes and the new instance dialog must
    // open with the cached file filled in.
    void anImportLinkIsFetchedOnlyAfterThePlayerAgrees()
    {
        QTemporaryDir dir;
        // The archive holds a Modrinth index, so that it can be recognised as a modpack after the
        // download.
        QVERIFY(ArchiveFixture::write(dir.filePath("p.zip"), {ArchiveFixture::file("modrinth.index.json", "{}")}));
        m_net->server()->route("GET", "/packs/p.zip", Response::ok(readFile(dir.filePath("p.zip"))));
        MainWindow window(m_host.get());

        ModalAnswerer answerer;
        QString question;
        answerer.thenAnswer(QMessageBox::No, &question);
        window.processURLs({QUrl(packLink())});
        // The host line leaves out the port, while the URL below it shows the address in full.
        QCOMPARE(question, "Do you want to download and import a modpack from:\n127.0.0.1\n\nURL:\n" +
                               m_net->server()->url("/packs/p.zip").toString());
        QCOMPARE(m_net->server()->requests().size(), 0);

        QString importText;
        answerer.thenAnswer(QMessageBox::Yes);
        // Returns false for a modal of another type and true once the expected dialog has been
        // dealt with.
        answerer.then([&importText](QWidget* modal) {
            auto* dialog = qobject_cast<NewInstanceDialog*>(modal);
            if (!dialog)
                return false;
            // The text is copied before reject(), as the dialog and its line edit need not outlive
            // the closing.
            importText = dialog->findChild<QLineEdit*>("modpackEdit")->text();
            dialog->reject();
            return true;
        });
        window.processURLs({QUrl(packLink())});
        // The download is told apart from a resource on the pool before the import page opens.
        QTRY_COMPARE_WITH_TIMEOUT(answerer.remaining(), 0, 5000);
        // One request in all: none for the declined link and one for the accepted link.
        QCOMPARE(m_net->server()->requestCount("/packs/p.zip"), 1);
        // The cache names the file by a key made from the URL, and the edit shows it with the
        // platform's own separators, so the expected path goes through the same conversions.
        QCOMPARE(importText, QDir::toNativeSeparators(QDir::cleanPath(m_net->dir()->filePath(
                                 "cache/general/" + PackFiles::cacheKeyOf(m_net->server()->url("/packs/p.zip"))))));
    }

    // A dropped link whose download fails is told once: by the question whether to try again, or else by one box
    // naming the file and its host, without Qt's text or the address.
    void aFailedDownloadIsToldOnce_data()
    {
        QTest::addColumn<int>("status");
        // Whether a retry prompt is installed. With one, the question replaces the error box, so
        // the last row expects no boxes.
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QStringList>("boxes");
        const QString doing = "Error: Could not download p.zip: ";
        QTest::newRow("busy") << 503 << false
                              << QStringList{doing + "127.0.0.1 is busy or having trouble; try again later."};
        QTest::newRow("a bad request") << 400 << false << QStringList{doing + "127.0.0.1 refused the request."};
        QTest::newRow("busy, retry declined") << 503 << true << QStringList{};
    }
    void aFailedDownloadIsToldOnce()
    {
        QFETCH(int, status);
        QFETCH(bool, asked);
        QFETCH(QStringList, boxes);
        CountingRetryPrompt prompt;
        if (asked)
            m_net->context()->prompt = &prompt;
        // Declared after the prompt and therefore run before the prompt is destroyed, also when a
        // check returns early. The context never keeps a pointer to a dead object.
        const auto forget = qScopeGuard([this] { m_net->context()->prompt = nullptr; });
        // The HTML body is there to show that the server's own text does not end up in the box.
        m_net->server()->route("GET", "/packs/p.zip", Response::withStatus(status, "<html>no</html>"));
        MainWindow window(m_host.get());
        ModalAnswerer answerer;
        answerer.thenAnswer(QMessageBox::Yes);
        window.processURLs({QUrl(packLink())});
        QTRY_COMPARE_WITH_TIMEOUT(answerer.remaining(), 0, 5000);
        // Asks for more than zero, not exactly one, so that a request repeated automatically is
        // also accepted.
        QVERIFY(m_net->server()->requestCount("/packs/p.zip") > 0);
        QCOMPARE(prompt.asked, asked ? 1 : 0);
        QCOMPARE(boxTexts(window), boxes);
    }

    // Two links that differ only in their query are two packs: a server answering "not modified" to the second
    // must not hand it the first one's archive.
    void linksThatDifferInTheirQueryKeepTheirOwnArchives()
    {
        QTemporaryDir dir;
        // Both queries get the same ETag, and a request that presents it gets 304 without a body.
        // If the second link reused the first one's cache entry, it would send that tag and end up
        // with the first archive. The index in the archive holds the query itself, so its content
        // tells which link it came from.
        m_net->server()->route("GET", "/get", [&dir](const LoopbackHttpServer::Request& request) {
            if (request.header("If-None-Match") == "\"one\"")
                return Response::withStatus(304).header("ETag", "\"one\"");
            const QString path = dir.filePath(request.query + ".zip");
            ArchiveFixture::write(path, {ArchiveFixture::file("modrinth.index.json", request.query.toUtf8())});
            return Response::ok(readFile(path)).header("ETag", "\"one\"");
        });
        MainWindow window(m_host.get());
        QStringList imported;
        for (const QString& query : {QString("id=1"), QString("id=2")}) {
            QUrl address = m_net->server()->url("/get");
            address.setQuery(query);
            ModalAnswerer answerer;
            answerer.thenAnswer(QMessageBox::Yes);
            answerer.then([&imported](QWidget* modal) {
                auto* dialog = qobject_cast<NewInstanceDialog*>(modal);
                if (!dialog)
                    return false;
                imported << dialog->findChild<QLineEdit*>("modpackEdit")->text();
                dialog->reject();
                return true;
            });
            // The address has a query of its own. Encoding turns its "?id=1" into "%3Fid%3D1",
            // which keeps it inside the url value and apart from the import link's query.
            window.processURLs(
                {QUrl("quillmere-launcher://import?url=" + QUrl::toPercentEncoding(address.toString()))});
            QTRY_COMPARE_WITH_TIMEOUT(answerer.remaining(), 0, 5000);
        }
        QCOMPARE(imported.size(), 2);
        QVERIFY(imported.first() != imported.last());
        // The second address has nothing cached yet, so its request must be unconditional.
        QCOMPARE(m_net->server()->requests().last().hasHeader("If-None-Match"), false);
        QTemporaryDir unpacked;
        // The archive is unpacked on the test's main thread, so the permission is held until the
        // test ends.
        const MainThreadCheck::AllowedHere allowed;
        // The line edit shows native separators, so the path is turned back before it is opened.
        QVERIFY(OvxZip::extractFile(QDir::fromNativeSeparators(imported.last()), "modrinth.index.json",
                                    unpacked.filePath("index.json")));
        QCOMPARE(readFile(unpacked.filePath("index.json")), QByteArray("id=2"));
    }

    void aCurseForgeLinkIsResolvedOnTheRegisteredCurseForge_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::newRow("CurseForge registered") << true;
        QTest::newRow("CurseForge not registered") << false;
    }
    void aCurseForgeLinkIsResolvedOnTheRegisteredCurseForge()
    {
        QFETCH(bool, registered);
        // Sends CurseForge API calls to the loopback server, where the route for mod 1, file 2
        // answers.
        m_net->context()->apiHosts().setBase(Flame::apiServiceName, m_net->server()->url("").toString());
        QJsonObject file = CurseForgeFixtures::file(2, 1, "2024-01-01", {}, "pack.zip");
        // Without a download address the file cannot be fetched, which leads to the box asking for
        // a manual download.
        file.remove("downloadUrl");
        m_net->server()->route("GET", "/mods/1/files/2",
                               Response::ok(QJsonDocument(QJsonObject{{"data", file}}).toJson()));
        const ModPlatform::PlatformRegistry builtIns = ModPlatform::PlatformRegistry::builtIn();
        // A second registry is filled from the built-in one, leaving CurseForge out in the
        // unregistered row. It is declared before the window and so outlives it.
        ModPlatform::PlatformRegistry platforms;
        for (const auto& platform : builtIns.all()) {
            if (registered || platform->provider() != ModPlatform::ResourceProvider::FLAME)
                QVERIFY(platforms.add(platform));
        }
        m_host->platformRegistry = &platforms;
        MainWindow window(m_host.get());

        window.processURLs({QUrl("curseforge://install?addonId=1&fileId=2")});
        // Checked without waiting: the lookup and its box must be finished when processURLs()
        // returns.
        QCOMPARE(m_net->server()->requestCount("/mods/1/files/2"), registered ? 1 : 0);
        // Without the platform the link is one the launcher cannot fetch, and says so.
        QCOMPARE(boxTexts(window),
                 registered ? QStringList{"Error: The modpack, mod, or resource pack.zip is blocked "
                                          "for third-parties! Please download it manually."}
                            : QStringList{"Error: Cannot import curseforge://install?addonId=1&fileId=2: only local "
                                          "files and http(s) addresses can be imported."});
    }

    // Hands over three links in one call. The two refused ones produce a box apiece, in the order
    // of the links, and the sign-in reply after them must still reach the host.
    void refusedLinksSayWhyAndTheOthersStillGo()
    {
        MainWindow window(m_host.get());
        window.processURLs(
            {QUrl("quillmere-launcher://import?url=" + QUrl::toPercentEncoding("ftp://example.org/p.zip")),
             QUrl("quillmere-launcher://import"), QUrl("quillmere-launcher://oauth?code=c")});
        QTRY_COMPARE_WITH_TIMEOUT(boxTexts(window).size(), 2, 2000);
        QCOMPARE(boxTexts(window), (QStringList{"Error: Invalid import link: URL must be http(s).",
                                                "Error: Invalid import link: missing 'url' parameter."}));
        QCOMPARE(m_host->signInReplies.size(), 1);
        QCOMPARE(m_net->server()->requests().size(), 0);
    }

    // Removes the host's two instances and reloads the list, so that a dropped mod has nowhere to
    // go.
    void aDroppedModNeedsAnInstance()
    {
        const QString jar = m_net->dir()->filePath("a.jar");
        QVERIFY(ArchiveFixture::write(
            jar, {ArchiveFixture::file("fabric.mod.json", "{\"schemaVersion\":1,\"id\":\"a\",\"version\":\"1\"}")}));
        // Loading the list gave the instances settings of their own, written on the pool.
        QVERIFY(DurableWrites::waitForAll(10000));
        for (const char* id : {"alpha", "beta"})
            QVERIFY(QDir(m_host->instancePath(id)).removeRecursively());
        loadInstancesHere(*m_host->instances());
        QCOMPARE(m_host->instances()->count(), 0);
        MainWindow window(m_host.get());
        // The second file does not exist. A single box is expected for the whole drop.
        window.processURLs({QUrl::fromLocalFile(jar), QUrl::fromLocalFile(m_net->dir()->filePath("missing.jar"))});
        QTRY_COMPARE_WITH_TIMEOUT(boxTexts(window).size(), 1, 2000);
        QCOMPARE(boxTexts(window).first(), QString("No instance!: No instance available to add the resource to.\n"
                                                   "Please create a new instance before attempting to install this "
                                                   "resource again."));
    }
};

QUILL_TEST(DroppedUrlHandlerTest)
#include "DroppedUrlHandlerTest.moc"
