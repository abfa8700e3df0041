#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "LogCapture.h"
#include "PackFixture.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "platform/WorkPool.h"

using namespace PackFixture;
using Response = LoopbackHttpServer::Response;

class QuillmerePackChannelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parseManifest_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QString>("version");  // empty: refused
        const QString site = "https://quillmere.net";
        const QString immutable = site + immutablePath;
        QTest::newRow("immutable") << immutable << manifest << "beta.042";
        QTest::newRow("blanks around") << immutable << QByteArray("a = 1\nversion\t=  \"beta.1234\"  \nb = 2")
                                       << "beta.1234";
        QTest::newRow("stable address") << site + "/distribution/packwiz/stable/pack.toml" << manifest << "";
        QTest::newRow("upper-case hex") << site + immutablePath.toUpper().replace("PACK.TOML", "pack.toml") << manifest
                                        << "";
        QTest::newRow("query") << immutable + "?x=1" << manifest << "";
        QTest::newRow("fragment") << immutable + "#x" << manifest << "";
        QTest::newRow("plain http") << "http://quillmere.net" + immutablePath << manifest << "";
        QTest::newRow("other host") << "https://quillmere.example" + immutablePath << manifest << "";
        QTest::newRow("explicit port") << "https://quillmere.net:443" + immutablePath << manifest << "";
        QTest::newRow("two digits") << immutable << QByteArray("version = \"beta.07\"\n") << "";
        QTest::newRow("trailing text") << immutable << QByteArray("version = \"beta.042\" # x\n") << "";
        QTest::newRow("one line is enough")
            << immutable << QByteArray("version = \"beta.7\"\nversion = \"beta.100\"\n") << "beta.100";
        QByteArray full = manifest;
        full.append(QByteArray(QuillmerePack::maxManifestSize - full.size(), '\n'));
        QTest::newRow("65536 bytes") << immutable << full << "beta.042";
        QTest::newRow("65537 bytes") << immutable << full + '\n' << "";
    }
    void parseManifest()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, manifest);
        QFETCH(QString, version);
        QString parsed = "untouched";
        QString error = "untouched";
        const bool accepted = QuillmerePack::parseManifest(manifest, QUrl(address), QUrl("https://quillmere.net"),
                                                           &parsed, &error, false);
        QCOMPARE(accepted, !version.isEmpty());
        QCOMPARE(parsed, accepted ? version : QString("untouched"));
        QCOMPARE(error, accepted
                            ? QString("untouched")
                            : QString("The Quillmere channel did not return a recognized immutable Beta manifest."));
    }

    void availableUpdate_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QVariant>("offer");  // invalid: no value
        const QString immutable = "https://quillmere.net" + immutablePath;
        QTest::newRow("nothing stored") << QByteArray() << immutable << QVariant();
        QTest::newRow("another hash") << sha256("old").toLatin1() << immutable << QVariant("beta.042");
        QTest::newRow("the same hash") << sha256(manifest).toLatin1() << immutable << QVariant("");
        QTest::newRow("refused address") << sha256("old").toLatin1()
                                         << "https://quillmere.net/distribution/packwiz/stable/pack.toml" << QVariant();
    }
    void availableUpdate()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, address);
        QFETCH(QVariant, offer);
        const auto result =
            QuillmerePack::availableUpdate(manifest, QUrl(address), QUrl("https://quillmere.net"), stored);
        QCOMPARE(result.has_value(), offer.isValid());
        if (result)
            QCOMPARE(*result, offer.toString());
    }

    // At start-up the pack may be made before the instances are listed: its check waits for them.
    void startupCheckVerifiesOnThePool_data()
    {
        QTest::addColumn<bool>("rowsLater");
        QTest::newRow("instances listed first") << false;
        QTest::newRow("instances listed after the pack") << true;
    }
    void startupCheckVerifiesOnThePool()
    {
        QFETCH(bool, rowsLater);
        Rig rig;
        QVERIFY(rig.start());
        QVERIFY(writeVerifiedPack(rig.gameFolder(), sha256(manifest)));
        rig.settings()->set("QuillmereInstanceId", "quillmere");
        rig.settings()->set("QuillmerePackHash", sha256(manifest));
        rig.settings()->set("QuillmerePackVersion", "beta.041");
        if (rowsLater)
            rig.instances = std::make_unique<InstanceList>(rig.settings(), rig.fixture.instancesPath());
        auto pack = rig.makePack();
        if (rowsLater)
            rig.instances->rescan();
        QVERIFY(!pack->isVerified());
        QCOMPARE(pack->statusText(), QString("Install the official pack from the Quillmere website"));
        QCOMPARE(pack->version(), QString("beta.041"));
        QSignalSpy changed(pack.get(), &QuillmerePack::changed);
        QVERIFY(changed.wait(10000));
        QVERIFY(pack->isVerified());
        QCOMPARE(pack->statusText(), QString("Pack verified locally"));
    }

    void aBuildWithoutDigestsSaysSoAndSyncsNothing_data()
    {
        QTest::addColumn<bool>("bootstrapKnown");
        QTest::addColumn<bool>("installerKnown");
        QTest::newRow("no digest at all") << false << false;
        QTest::newRow("no bootstrap digest") << false << true;
        QTest::newRow("no installer digest") << true << false;
    }
    void aBuildWithoutDigestsSaysSoAndSyncsNothing()
    {
        QFETCH(bool, bootstrapKnown);
        QFETCH(bool, installerKnown);
        Rig rig;
        QVERIFY(rig.start());
        QVERIFY(writeVerifiedPack(rig.gameFolder(), sha256(manifest)));
        rig.settings()->set("QuillmereInstanceId", "quillmere");
        rig.settings()->set("QuillmerePackHash", sha256(manifest));
        rig.serveChannel();
        if (!bootstrapKnown)
            rig.digests.bootstrap.clear();
        if (!installerKnown)
            rig.digests.installer.clear();
        LogCapture log;
        auto pack = rig.makePack();
        QCOMPARE(pack->statusText(), unverifiableBuild);
        // The screen has the player's words; the log names the build settings that would mend it.
        QVERIFY(!pack->statusText().contains("QUILL_"));
        QVERIFY(log.contains("QUILL_PACKWIZ_BOOTSTRAP_SHA256 and QUILL_PACKWIZ_INSTALLER_SHA256", QtWarningMsg));
        QSignalSpy changed(pack.get(), &QuillmerePack::changed);
        QVERIFY(changed.wait(10000));
        QCOMPARE(pack->statusText(), unverifiableBuild);
        QVERIFY(!pack->isVerified());

        pack->installOrUpdate();
        QVERIFY(!pack->isBusy());
        QCOMPARE(pack->statusText(), unverifiableBuild);
        QTest::qWait(100);
        QCOMPARE(rig.site.server().requests().size(), 0);
    }

    void closingDropsTheQueuedChecks()
    {
        Rig rig;
        QVERIFY(rig.start());
        QVERIFY(writeVerifiedPack(rig.gameFolder(), sha256(manifest)));
        rig.settings()->set("QuillmereInstanceId", "quillmere");
        rig.settings()->set("QuillmerePackHash", sha256(manifest));
        bool answered = false;
        {
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            // Two checks wait for the pool: the one of the start and Play's.
            auto pack = rig.makePack();
            pack->checkBeforePlay([&answered](const QString&) { answered = true; });
            pack.reset();
        }
        QVERIFY(Platform::workPool()->waitForDone(20000));
        QCoreApplication::sendPostedEvents();
        QVERIFY(!answered);
    }

    void closingOverARunningCheckReturnsAtOnce()
    {
        Rig rig;
        QVERIFY(rig.start());
        // The same large file named many times: hashing all of it takes seconds.
        const QByteArray large(4 * 1024 * 1024, 'q');
        QVERIFY(writeFile(rig.gameFile("mods/large.jar"), large));
        const QJsonObject largeEntry = entry("mods/large.jar", digest(large));
        QJsonObject files = verifiedFiles();
        for (int i = 0; i < 1000; ++i)
            files.insert(QString("mods/large-%1.pw.toml").arg(i), largeEntry);
        QVERIFY(writeVerifiedPack(rig.gameFolder(), sha256(manifest), files));
        rig.settings()->set("QuillmereInstanceId", "quillmere");
        rig.settings()->set("QuillmerePackHash", sha256(manifest));
        QThreadPool* pool = Platform::workPool();
        bool answered = false;
        auto pack = rig.makePack();
        pack->checkBeforePlay([&answered](const QString&) { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(pool->activeThreadCount() > 0, 10000);
        QElapsedTimer closing;
        closing.start();
        pack.reset();
        QCOMPARE_LT(closing.elapsed(), 1000);
        // The checks stop at their next file; what they answer lands nowhere.
        QVERIFY(pool->waitForDone(5000));
        QCoreApplication::sendPostedEvents();
        QVERIFY(!answered);
    }

    void startupCheckReportsWhatFailed()
    {
        Rig rig;
        QVERIFY(rig.start());
        QVERIFY(writeVerifiedPack(rig.gameFolder(), sha256(manifest)));
        QVERIFY(writeFile(rig.gameFile("mods/quillmere.jar"), "altered"));
        rig.settings()->set("QuillmereInstanceId", "quillmere");
        rig.settings()->set("QuillmerePackHash", sha256(manifest));
        auto pack = rig.makePack();
        QTRY_COMPARE_WITH_TIMEOUT(pack->statusText(), QString("Managed file missing or modified: mods/quillmere.jar"),
                                  10000);
        QVERIFY(!pack->isVerified());
        QCOMPARE(rig.site.server().requestCount("/distribution/packwiz/stable/pack.toml"), 0);
    }

    void updateCheck_data()
    {
        QTest::addColumn<QString>("served");  // how the channel answers
        QTest::addColumn<QString>("offer");
        QTest::newRow("redirect to an immutable address") << "redirect"
                                                          << "beta.042";
        QTest::newRow("relative Content-Location") << "content-location"
                                                   << "beta.042";
        QTest::newRow("stable answering directly") << "direct"
                                                   << "";
        QTest::newRow("65537 bytes") << "oversize"
                                     << "";
        QTest::newRow("status 500") << "error"
                                    << "";
    }
    void updateCheck()
    {
        QFETCH(QString, served);
        QFETCH(QString, offer);
        Rig rig;
        QVERIFY(rig.start());
        const QString stored = sha256("the manifest installed before");
        QVERIFY(writeVerifiedPack(rig.gameFolder(), stored));
        rig.settings()->set("QuillmereInstanceId", "quillmere");
        rig.settings()->set("QuillmerePackHash", stored);
        const QString stable = "/distribution/packwiz/stable/pack.toml";
        if (served == "redirect")
            rig.serveChannel();
        else if (served == "content-location")
            rig.site.server().route("GET", stable,
                                    Response::ok(manifest).header(
                                        "Content-Location", "../channels/" + immutablePath.section('/', 4).toLatin1()));
        else if (served == "direct")
            rig.site.server().route("GET", stable, Response::ok(manifest));
        else if (served == "oversize")
            rig.serveChannel(manifest + QByteArray(QuillmerePack::maxManifestSize + 1 - manifest.size(), '\n'));
        else
            rig.site.server().route("GET", stable, Response::withStatus(500, manifest));

        auto pack = rig.makePack();
        QTRY_VERIFY_WITH_TIMEOUT(pack->isVerified(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.site.server().requestCount(stable), 1, 10000);
        const auto request = rig.site.server().requests().first();
        QCOMPARE(request.header("Cache-Control"), QByteArray("no-cache"));
        if (!offer.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(pack->updateVersion(), offer, 10000);
        } else {
            QTest::qWait(100);
            QCOMPARE(pack->updateVersion(), QString());
        }
        QVERIFY(pack->isVerified());
        QCOMPARE(pack->statusText(), QString("Pack verified locally"));
    }

    void sameHashClearsAnOfferOnce()
    {
        Rig rig;
        QVERIFY(rig.start());
        const QByteArray installed = "version = \"beta.041\"\n";
        const QString stored = sha256(installed);
        QVERIFY(writeVerifiedPack(rig.gameFolder(), stored));
        rig.settings()->set("QuillmereInstanceId", "quillmere");
        rig.settings()->set("QuillmerePackHash", stored);
        rig.serveChannel("version = \"beta.050\"\n");
        auto pack = rig.makePack({50, 5000});
        QTRY_COMPARE_WITH_TIMEOUT(pack->updateVersion(), QString("beta.050"), 10000);

        // The channel now serves what is installed: the offer goes, with one change, and stays gone.
        rig.serveChannel(installed);
        QSignalSpy changed(pack.get(), &QuillmerePack::changed);
        QTRY_COMPARE_WITH_TIMEOUT(pack->updateVersion(), QString(), 10000);
        const int requests = rig.site.server().requestCount(immutablePath);
        QTRY_VERIFY_WITH_TIMEOUT(rig.site.server().requestCount(immutablePath) >= requests + 2, 10000);
        QCOMPARE(changed.count(), 1);
    }

    void noStoredHashNeverOffers()
    {
        Rig rig;
        QVERIFY(rig.start());
        QVERIFY(writeVerifiedPack(rig.gameFolder(), sha256(manifest)));
        rig.settings()->set("QuillmereInstanceId", "quillmere");
        rig.serveChannel();
        auto pack = rig.makePack({20, 5000});
        QTest::qWait(150);
        QVERIFY(!pack->isVerified());
        QCOMPARE(pack->updateVersion(), QString());
        QCOMPARE(rig.site.server().requests().size(), 0);
    }
};

QUILL_TEST(QuillmerePackChannelTest)
#include "QuillmerePackChannelTest.moc"
