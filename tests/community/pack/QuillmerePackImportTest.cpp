#include <QSignalSpy>
#include <QTest>

#include "ArchiveFixture.h"
#include "FakePackwizInstaller.h"
#include "GameInstanceFixture.h"
#include "InstancesLoadedHere.h"
#include "NetTestFixture.h"
#include "PackFixture.h"
#include "TestRegistry.h"
#include "modpacks/import/InstanceImportTask.h"

using namespace PackFixture;
using Response = LoopbackHttpServer::Response;

class QuillmerePackImportTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void installFromNothing()
    {
        FakePackwizInstaller fake;
        QVERIFY2(fake.isValid(), qPrintable(fake.error()));
        NetTestFixture net;
        QVERIFY(net.start());
        net.useCache();
        net.cache()->addBase("general", net.dir()->filePath("cache/general"));
        GameFixture games;
        SettingsObject* settings = games.globalSettings();
        for (const char* key : {"QuillmereInstanceId", "QuillmerePackVersion", "QuillmerePackHash"})
            settings->getOrRegisterSetting(key, QString());
        settings->getOrRegisterSetting("Language", QString("en"));
        settings->set("JavaPath", fake.java());
        InstanceList instances(settings, games.instancesPath());
        loadInstancesHere(instances);

        // The base archive brings the installer jars (and, here, what the fake installer is to do).
        const QByteArray bootstrap = FS::read(fake.path());
        const QString record = QString::fromUtf8(
            QJsonDocument(PackFixture::record(sha256(manifest), verifiedFiles())).toJson(QJsonDocument::Compact));
        const QString archive = net.dir()->filePath("quillmere-tavro.zip");
        QVERIFY(ArchiveFixture::write(
            archive,
            {ArchiveFixture::file("instance.cfg", "InstanceType=OneSix\nname=Tavro\n"),
             ArchiveFixture::file("packwiz-installer-bootstrap.jar", bootstrap),
             ArchiveFixture::file("packwiz-installer.jar", "main jar"),
             ArchiveFixture::file(
                 FakePackwizInstaller::scenarioFile,
                 ("write mods/quillmere.jar community mod\nwrite packwiz.json " + record + "\nexit 0").toUtf8())}));
        LoopbackHttpServer* site = net.server();
        site->route("GET", "/downloads/quillmere-tavro.zip", Response::ok(FS::read(archive)));
        site->route("GET", "/distribution/packwiz/stable/pack.toml",
                    Response::withStatus(302).header("Location", immutablePath.toLatin1()));
        site->route("GET", immutablePath, Response::ok(manifest));

        const PackServices services{net.context(), &games.metadata(), nullptr, nullptr};
        const QUrl origin(QString("http://127.0.0.1:%1").arg(site->port()));
        QuillmerePack pack(
            {settings,
             net.network(),
             &instances,
             origin,
             [] { return true; },
             [services](const QUrl& url) -> InstanceTask* { return new InstanceImportTask(services, url, true); },
             {sha256(bootstrap), sha256("main jar")}},
            nullptr);
        QSignalSpy ready(&pack, &QuillmerePack::instanceReady);
        pack.installOrUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(!pack.isBusy(), 60000);
        QCOMPARE(pack.statusText(), QString("Official pack verified · beta.042"));
        QCOMPARE(ready.count(), 2);  // once imported, once verified

        BaseInstance* imported = pack.instance();
        QVERIFY(imported);
        QCOMPARE(imported->name(), QString("Quillmere Beta"));
        QCOMPARE(instances.getInstanceGroup(imported->id()), QString("Quillmere"));
        QCOMPARE(settings->get("QuillmerePackHash").toString(), sha256(manifest));
        QCOMPARE(settings->get("QuillmerePackVersion").toString(), QString("beta.042"));
        const QStringList arguments =
            QString::fromUtf8(FS::read(QDir(imported->gameRoot()).filePath(FakePackwizInstaller::argumentsFile)))
                .split('\n');
        QCOMPARE(arguments.size(), 13);
        QCOMPARE(arguments.last(), origin.toString() + immutablePath);
    }
};

QUILL_TEST(QuillmerePackImportTest)
#include "QuillmerePackImportTest.moc"
