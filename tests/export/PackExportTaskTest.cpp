/*
 * Runs the Modrinth and CurseForge pack exports against a loopback server and reads back the zip
 * they write. ExportFixture supplies the network, the instance and its game folder; a test adds
 * files, sets the replies the fake platforms give, runs the task and compares the archive's
 * entries. Two tests skip the task and feed a reply straight to the static functions that read it.
 * A fixture has to be started before its members are used, the fake hosts are registered before
 * the task starts, and the fixture must outlive the task, which gets a bare instance pointer.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>

#include "CurseForgeFixtures.h"
#include "FakeCurseForgeApi.h"
#include "FakeModrinthApi.h"
#include "FixtureModIndex.h"
#include "FixtureSettings.h"
#include "GameInstanceFixture.h"
#include "NetTestFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "archive/ArchiveReader.h"
#include "archive/Hashing.h"
#include "export/FlamePackExportTask.h"
#include "export/ModrinthPackExportTask.h"
#include "filesystem/PathUtils.h"
#include "minecraft/MinecraftInstance.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "modplatform/packwiz/Packwiz.h"
#include "settings/INISettingsObject.h"
#include "util/MainThreadCheck.h"

namespace {
using Response = LoopbackHttpServer::Response;

// Maps each file entry's name to its bytes and leaves folder entries out. QMap sorts its keys, so
// tests can compare keys() with a fixed list whatever order the task wrote in. The order is by
// character code, which puts "A.JAR" before "u.jar".
QMap<QString, QByteArray> zipEntries(const QString& path)
{
    // The test reads what was written itself, on the test thread.
    const MainThreadCheck::AllowedHere allowed;
    QMap<QString, QByteArray> entries;
    OvxZip::ArchiveReader reader(path);
    reader.parse([&entries](OvxZip::ArchiveReader::File* file) {
        if (file->isFile())
            entries.insert(file->filename(), file->readAll());
        return true;
    });
    return entries;
}

// Gives the digest as lower-case hex, the form in which the tests write hashes into mod metadata
// and use them as keys of a Modrinth reply.
QString sha(const QByteArray& data, QCryptographicHash::Algorithm algorithm)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, algorithm).toHex());
}

// An instance of the game 1.20.1 with a loader, and a few files in its game folder.
struct ExportFixture
{
    // Members are destroyed from the last to the first, so the instance goes before the game
    // fixture that opened it and before the network. Keep this order when adding members.
    NetTestFixture net;
    GameFixture game;
    // Owned here, while the tasks get just the bare pointer. Tests use this to delete the instance
    // in mid-export or to swap in another one.
    std::unique_ptr<MinecraftInstance> instance;
    // A copy taken in start(). It keeps naming the same folder after the instance is deleted or
    // replaced, so file() does not depend on the instance.
    QString gameRoot;

    // Must succeed before anything else in the fixture is used. The component file is written
    // before the instance is opened, so the game and loader versions are on disk by then. The
    // result is false when the network does not start or the folders cannot be made.
    bool start(const QString& loaderUid, const QString& loaderVersion)
    {
        if (!net.start())
            return false;
        const QString root = game.makeInstance("pack", {{"InstanceType", "OneSix"}, {"name", "Pack"}});
        writeFile(root + "/ovx-pack.json",
                  QString("{\"formatVersion\": 1, \"components\": ["
                          "{\"uid\": \"net.minecraft\", \"version\": \"1.20.1\", \"cachedVersion\": \"1.20.1\", "
                          "\"important\": true},"
                          "{\"uid\": \"%1\", \"version\": \"%2\", \"cachedVersion\": \"%2\"}]}")
                      .arg(loaderUid, loaderVersion)
                      .toUtf8());
        instance = game.open("pack", {{"InstanceType", "OneSix"}, {"name", "Pack"}});
        gameRoot = instance->gameRoot();
        // mkpath creates the missing parents too, so the game folder and its mods folder exist
        // even for a test that adds no file.
        return QDir().mkpath(gameRoot + "/mods/.index");
    }
    void file(const QString& relative, const QByteArray& data) { writeFile(gameRoot + "/" + relative, data); }
    QString output() { return QDir(net.dir()->path()).filePath("out.zip"); }
    QDir modsIndex() const { return QDir(gameRoot + "/mods/.index"); }
};

// Tells whether the task ended in time, not whether it succeeded; callers check wasSuccessful() or
// failReason() themselves.
bool run(Task& task, int timeoutMs = 20000)
{
    // The spy has to exist before start(). A task that finishes inside start() is then already
    // counted, and wait(), which looks for a further signal, is skipped.
    QSignalSpy finished(&task, &Task::finished);
    task.start();
    return !finished.isEmpty() || finished.wait(timeoutMs);
}

// The game folder's own metadata index is no part of a pack.
bool notIndexFile(const QFileInfo& file)
{
    // True means "leave this file out": the export filters name what to drop, not what to keep.
    return file.absoluteFilePath().contains("/.index/");
}

// A column "flame" with a row for each pack format.
void addPackFormatRows()
{
    // Tests that share these rows run the same body once for each format and hand the flag to
    // packExport().
    QTest::addColumn<bool>("flame");
    QTest::newRow("modrinth") << false;
    QTest::newRow("curseforge") << true;
}

// A Fabric instance whose game folder holds a setting and a log.
bool startWithAConfigAndALog(ExportFixture& fixture)
{
    if (!fixture.start("net.fabricmc.fabric-loader", "0.15.0"))
        return false;
    fixture.file("config/x.cfg", "setting=1");
    fixture.file("logs/l.log", "log");
    return true;
}

// A CurseForge or a Modrinth export of the fixture's instance named "Pack", version "1".
std::unique_ptr<Task> packExport(bool flame, ExportFixture& fixture, std::function<bool(const QFileInfo&)> filter)
{
    // The two tasks are built differently, one from an options struct and one from a list of
    // arguments. The filter is moved into whichever is made, and may be empty.
    if (flame) {
        FlamePackExportOptions options;
        options.name = "Pack";
        options.version = "1";
        options.instance = fixture.instance.get();
        options.output = fixture.output();
        options.filter = std::move(filter);
        return std::make_unique<FlamePackExportTask>(std::move(options), *fixture.net.context());
    }
    return std::make_unique<ModrinthPackExportTask>("Pack", "1", "About", false, fixture.instance.get(),
                                                    fixture.output(), std::move(filter), *fixture.net.context());
}
}  // namespace

Q_DECLARE_METATYPE(LoopbackHttpServer::Response)

class PackExportTaskTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void modrinthPackListsVouchedFilesAndKeepsTheRest()
    {
        ExportFixture fixture;
        QVERIFY(fixture.start("net.fabricmc.fabric-loader", "0.15.0"));
        LoopbackHttpServer* server = fixture.net.server();
        FakeModrinthApi modrinth(*server);
        // The fake's own host serves the files, so the task trusts it as it trusts Modrinth's file host.
        Modrinth::registerHosts(*fixture.net.context(), nullptr,
                                {modrinth.baseUrl(), "https://staging.invalid", server->url("/").toString()});

        // Each file stands for one case. a.jar has its own metadata, b.jar and the disabled c.jar
        // are known to the server, u.jar and r.zip get replies that cannot be used, and the
        // upper-case A.JAR and the jar under config are not looked up at all.
        fixture.file("mods/a.jar", "alpha");
        fixture.file("mods/b.jar", "bravo");
        fixture.file("mods/c.jar.disabled", "charlie");
        fixture.file("mods/u.jar", "unknown");
        fixture.file("mods/A.JAR", "upper");
        fixture.file("resourcepacks/r.zip", "pack");
        fixture.file("config/x.cfg", "setting=1");
        fixture.file("config/a.jar", "not a mod");
        // This record already holds an address and a sha512, so a.jar can be listed without asking
        // the server. Its client side later shows up as "required" for the client and
        // "unsupported" for the server.
        Packwiz::V1::Mod a;
        a.slug = "alpha";
        a.name = "Alpha";
        a.filename = "a.jar";
        a.side = ModPlatform::Side::Client;
        a.mode = "url";
        a.url = server->url("/data/alpha/a.jar");
        a.hashFormat = "sha512";
        a.hash = sha("alpha", QCryptographicHash::Sha512);
        a.projectId = "alpha";
        a.fileId = "A1";
        QVERIFY(writeFixtureModIndex(fixture.modsIndex(), a, ModPlatform::PlatformRegistry::builtIn()));

        // Builds a version with a single file. The sha1 is passed as a JSON value rather than a
        // string so that one reply can hold null.
        const auto fileOf = [&](const QByteArray& data, const QString& url, const QJsonValue& sha1, qint64 size) {
            return QJsonObject{
                {"files",
                 QJsonArray{QJsonObject{
                     {"hashes", QJsonObject{{"sha512", sha(data, QCryptographicHash::Sha512)}, {"sha1", sha1}}},
                     {"url", url},
                     {"size", double(size)}}}}};
        };
        // The reply is keyed by the sha512 of the file's content, which is how an answer finds its
        // way back to a local path.
        QJsonObject reply;
        reply[sha("bravo", QCryptographicHash::Sha512)] =
            fileOf("bravo", server->url("/data/b.jar").toString(), sha("bravo", QCryptographicHash::Sha1), 5);
        reply[sha("charlie", QCryptographicHash::Sha512)] =
            fileOf("charlie", server->url("/data/c.jar").toString(), sha("charlie", QCryptographicHash::Sha1), 7);
        // A file: address is no download for others, so r.zip is expected among the overrides
        // although its hash was found.
        reply[sha("pack", QCryptographicHash::Sha512)] = fileOf("pack", "file:///etc/passwd", QString(40, 'a'), 4);
        // With a null sha1 the index entry could not be completed, so u.jar is packed as an
        // override too.
        reply[sha("unknown", QCryptographicHash::Sha512)] =
            fileOf("unknown", server->url("/data/u.jar").toString(), QJsonValue(), 7);
        modrinth.serveJson("POST", "/version_files", QJsonDocument(reply).toJson());

        ModrinthPackExportTask task("Pack", "1.0.0", QString(), true, fixture.instance.get(), fixture.output(),
                                    notIndexFile, *fixture.net.context());
        QVERIFY(run(task));
        QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));

        const QJsonObject body = QJsonDocument::fromJson(modrinth.lastRequest().body).object();
        QCOMPARE(body.value("algorithm").toString(), QString("sha512"));
        // The four are b.jar, c.jar.disabled, u.jar and r.zip. A fifth would mean that a.jar was
        // asked for despite its metadata, or that A.JAR or config/a.jar was taken for a hosted
        // file.
        QCOMPARE(body.value("hashes").toArray().size(), 4);

        const QMap<QString, QByteArray> entries = zipEntries(fixture.output());
        // a.jar, b.jar and c.jar are missing here on purpose: a file listed in the index must not
        // be packed a second time.
        QCOMPARE(QStringList(entries.keys()),
                 (QStringList{"modrinth.index.json", "overrides/config/a.jar", "overrides/config/x.cfg",
                              "overrides/mods/A.JAR", "overrides/mods/u.jar", "overrides/resourcepacks/r.zip"}));
        QCOMPARE(entries.value("overrides/config/x.cfg"), QByteArray("setting=1"));
        const QByteArray indexBytes = entries.value("modrinth.index.json");
        // The index is written as compact JSON, without line breaks.
        QVERIFY(!indexBytes.contains('\n'));
        const QJsonObject index = QJsonDocument::fromJson(indexBytes).object();
        QCOMPARE(index.value("formatVersion"), QJsonValue(1));
        QCOMPARE(index.value("game").toString(), QString("minecraft"));
        // The summary given to the task was a null string, and the key is then left out rather
        // than written empty.
        QVERIFY(!index.contains("summary"));
        QCOMPARE(index.value("dependencies").toObject(),
                 (QJsonObject{{"minecraft", "1.20.1"}, {"fabric-loader", "0.15.0"}}));
        const QJsonArray files = index.value("files").toArray();
        QCOMPARE(files.size(), 3);
        const QJsonObject alpha = files[0].toObject();
        QCOMPARE(alpha.value("path").toString(), QString("mods/a.jar"));
        QCOMPARE(alpha.value("downloads").toArray().first().toString(), server->url("/data/alpha/a.jar").toString());
        // The metadata gave just a sha512, so the sha1 must come from the file itself. The same
        // goes for the size: "alpha" has 5 bytes.
        QCOMPARE(alpha.value("hashes").toObject().value("sha1").toString(), sha("alpha", QCryptographicHash::Sha1));
        QCOMPARE(alpha.value("env").toObject(), (QJsonObject{{"client", "required"}, {"server", "unsupported"}}));
        QCOMPARE(alpha.value("fileSize").toInteger(), 5);
        QCOMPARE(files[1].toObject().value("path").toString(), QString("mods/b.jar"));
        // The disabled jar is listed without its ".disabled" ending. Its state survives as
        // "optional" on both sides, in an export made with the optional files flag set to true.
        const QJsonObject charlie = files[2].toObject();
        QCOMPARE(charlie.value("path").toString(), QString("mods/c.jar"));
        QCOMPARE(charlie.value("env").toObject(), (QJsonObject{{"client", "optional"}, {"server", "optional"}}));
    }

    void modrinthReplyEntries_data()
    {
        QTest::addColumn<QJsonValue>("url");
        QTest::addColumn<QJsonValue>("sha1");
        QTest::addColumn<QJsonValue>("size");
        QTest::addColumn<bool>("resolved");
        const QJsonValue sha1(QString(40, 'a'));
        // 5000000000 is above 4294967295, the largest unsigned 32-bit value. Cut to 32 bits it
        // would come back as 705032704, and the size comparison would fail.
        QTest::newRow("trusted, beyond 32 bits")
            << QJsonValue("https://cdn.modrinth.com/a.jar") << sha1 << QJsonValue(5000000000.0) << true;
        QTest::newRow("local file") << QJsonValue("file:///etc/passwd") << sha1 << QJsonValue(1) << false;
        QTest::newRow("other host") << QJsonValue("https://evil.invalid/a.jar") << sha1 << QJsonValue(1) << false;
        QTest::newRow("plain http on a trusted host")
            << QJsonValue("http://cdn.modrinth.com/a.jar") << sha1 << QJsonValue(1) << true;
        // A null column value means that the key is absent from the reply, not that it is present
        // and null.
        QTest::newRow("no sha1") << QJsonValue("https://cdn.modrinth.com/a.jar") << QJsonValue() << QJsonValue(1)
                                 << false;
        QTest::newRow("short sha1") << QJsonValue("https://cdn.modrinth.com/a.jar") << QJsonValue("abc")
                                    << QJsonValue(1) << false;
        QTest::newRow("no size") << QJsonValue("https://cdn.modrinth.com/a.jar") << sha1 << QJsonValue() << false;
        QTest::newRow("negative size") << QJsonValue("https://cdn.modrinth.com/a.jar") << sha1 << QJsonValue(-4)
                                       << false;
        // JSON numbers may have a fraction but a byte count may not, so 1.5 must be refused rather
        // than rounded.
        QTest::newRow("fractional size") << QJsonValue("https://cdn.modrinth.com/a.jar") << sha1 << QJsonValue(1.5)
                                         << false;
    }
    // An index entry needs a download an importer can trust and check.
    void modrinthReplyEntries()
    {
        QFETCH(QJsonValue, url);
        QFETCH(QJsonValue, sha1);
        QFETCH(QJsonValue, size);
        QFETCH(bool, resolved);
        const QString sha512 = sha("x", QCryptographicHash::Sha512);
        QJsonObject hashes{{"sha512", sha512}};
        // Assigning null would still create the key. Skipping the assignment is what makes the "no
        // sha1" row a missing value; the size below is handled alike.
        if (!sha1.isNull())
            hashes["sha1"] = sha1;
        QJsonObject file{{"hashes", hashes}, {"url", url}};
        if (!size.isNull())
            file["size"] = size;
        const QJsonObject reply{{sha512, QJsonObject{{"files", QJsonArray{file}}}}};
        // The arguments are the reply, the sha512 wanted for each path, and the hosts a download
        // may come from. The result is keyed by path, so a refused entry shows as a missing key.
        const auto found =
            ModrinthPackExportTask::readVersionFiles(reply, {{"mods/x.jar", sha512}}, {"cdn.modrinth.com"});
        QCOMPARE(found.contains("mods/x.jar"), resolved);
        // Compared as double because the column holds a JSON number; whole numbers of this size
        // are exact in a double.
        if (resolved)
            QCOMPARE(double(found.value("mods/x.jar").size), size.toDouble());
    }

    void curseForgeMatchesNeedPositiveIds()
    {
        // Pending files are keyed by their fingerprint as text, while the result is keyed by the
        // path in the second field.
        const QMap<QString, FlamePackExportTask::HashInfo> pending{{"11", {"a", "/g/a.jar", true, true}},
                                                                   {"22", {"b", "/g/b.jar", false, true}},
                                                                   {"33", {"c", "/g/c.jar", true, true}}};
        const auto match = [](qint64 fingerprint, int project, int file, bool available) {
            return QJsonObject{{"file", QJsonObject{{"id", file},
                                                    {"modId", project},
                                                    {"fileFingerprint", double(fingerprint)},
                                                    {"isAvailable", available}}}};
        };
        // Just the first match may pass. 22 has the project id 0, 33 is marked as not available,
        // and 44 is a fingerprint nobody asked about.
        const QJsonDocument reply(QJsonObject{
            {"data", QJsonObject{{"exactMatches", QJsonArray{match(11, 7, 70, true), match(22, 0, 80, true),
                                                             match(33, 9, 90, false), match(44, 5, 50, true)}}}}});
        const auto found = FlamePackExportTask::matchedFiles(reply, pending);
        QCOMPARE(QStringList(found.keys()), QStringList{"/g/a.jar"});
        QCOMPARE(found.value("/g/a.jar").projectId, 7);
        QCOMPARE(found.value("/g/a.jar").fileId, 70);
    }

    // A reply that is no JSON fails the export in the player's words, not the parser's, and writes nothing.
    void aReplyThatIsNoJsonIsRefused_data()
    {
        QTest::addColumn<bool>("flame");
        QTest::addColumn<QString>("reason");
        // The two reasons differ in form: Modrinth's carries a prefix that names the step,
        // CurseForge's is the bare sentence.
        QTest::newRow("modrinth") << false
                                  << "Failed to parse versions response: Modrinth answered with something unreadable.";
        QTest::newRow("curseforge") << true << "CurseForge answered with something unreadable.";
    }
    void aReplyThatIsNoJsonIsRefused()
    {
        QFETCH(bool, flame);
        QFETCH(QString, reason);
        ExportFixture fixture;
        QVERIFY(fixture.start("net.fabricmc.fabric-loader", "0.15.0"));
        fixture.file("mods/b.jar", "bravo");
        FakeModrinthApi modrinth(*fixture.net.server());
        modrinth.install(*fixture.net.context(), nullptr);
        FakeCurseForgeApi curseForge(*fixture.net.server());
        curseForge.install(*fixture.net.context(), nullptr);
        std::unique_ptr<Task> task;
        if (flame) {
            // The body comes with a success status, so the failure has to arise from reading the
            // reply and not from the request. A failed fingerprint request would let the
            // CurseForge export go on, as a later test shows.
            curseForge.serve("POST", "/fingerprints", Response::ok("<html>"));
            FlamePackExportOptions options;
            options.instance = fixture.instance.get();
            options.output = fixture.output();
            options.filter = notIndexFile;
            task = std::make_unique<FlamePackExportTask>(std::move(options), *fixture.net.context());
        } else {
            modrinth.serve("POST", "/version_files", Response::ok("<html>"));
            task = std::make_unique<ModrinthPackExportTask>("Pack", "1", "About", false, fixture.instance.get(),
                                                            fixture.output(), notIndexFile, *fixture.net.context());
        }
        QVERIFY(run(*task, 60000));
        QVERIFY(!task->wasSuccessful());
        QCOMPARE(task->failReason(), reason);
        // The reply is read before the archive is written, so a refused one leaves no file at the
        // output path.
        QVERIFY(!QFile::exists(fixture.output()));
    }

    // The instance goes while the platform's answer is awaited: the export fails with the reason and writes
    // nothing.
    void anInstanceThatGoesEndsTheExport_data() { addPackFormatRows(); }
    void anInstanceThatGoesEndsTheExport()
    {
        QFETCH(bool, flame);
        ExportFixture fixture;
        QVERIFY(fixture.start("net.fabricmc.fabric-loader", "0.15.0"));
        FakeModrinthApi modrinth(*fixture.net.server());
        modrinth.install(*fixture.net.context(), nullptr);
        FakeCurseForgeApi curseForge(*fixture.net.server());
        curseForge.install(*fixture.net.context(), nullptr);
        fixture.file("mods/b.jar", "bravo");
        // Deletes the instance inside the reply handler, so it disappears after the request was
        // sent and before the answer arrives. The answer itself is valid JSON, which keeps the
        // failure apart from that of an unreadable reply.
        const auto goes = [&fixture](const LoopbackHttpServer::Request&) {
            fixture.instance.reset();
            return Response::ok("{}");
        };
        // Both platforms get the handler, so the setup is the same for either row; the format
        // under test decides which route is called.
        fixture.net.server()->route("POST", QUrl(modrinth.baseUrl()).path() + "/version_files", goes);
        fixture.net.server()->route("POST", QUrl(curseForge.baseUrl()).path() + "/fingerprints", goes);
        const std::unique_ptr<Task> task = packExport(flame, fixture, notIndexFile);
        QVERIFY(run(*task));
        // Shows that the handler ran. Without this check, an export that failed before its request
        // would reach the next line unnoticed.
        QVERIFY(!fixture.instance);
        QCOMPARE(task->failReason(), "The instance was deleted during the export.");
        // Whatever was still running ends without writing.
        QTest::qWait(100);
        QVERIFY(!QFile::exists(fixture.output()));
    }

    void curseForgePackReferencesHostedFiles()
    {
        ExportFixture fixture;
        QVERIFY(fixture.start("net.neoforged", "47.1.100"));
        FakeCurseForgeApi curseForge(*fixture.net.server());
        curseForge.install(*fixture.net.context(), nullptr);

        fixture.file("mods/a.jar", "alpha");
        fixture.file("mods/b.jar", "bravo");
        fixture.file("mods/off.jar.disabled", "off");
        fixture.file("resourcepacks/r.zip", "pack");
        fixture.file("config/x.cfg", "setting=1");
        fixture.file("logs/l.log", "log");
        // The record names the project 123 and the file 456 itself, so a.jar needs no fingerprint
        // lookup. It has no authors, which is why its line in the mod list ends after the name.
        Packwiz::V1::Mod a;
        a.slug = "alpha";
        a.name = "A & B";
        a.filename = "a.jar";
        a.mode = "metadata:curseforge";
        a.hashFormat = "sha1";
        a.hash = sha("alpha", QCryptographicHash::Sha1);
        a.provider = ModPlatform::ResourceProvider::FLAME;
        a.projectId = 123;
        a.fileId = 456;
        QVERIFY(writeFixtureModIndex(fixture.modsIndex(), a, ModPlatform::PlatformRegistry::builtIn()));

        // The hash comes back as text, but the reply holds fingerprints as numbers, hence the
        // conversion.
        const auto fingerprint = [](const QByteArray& data) {
            return Hashing::hash(data, Hashing::Murmur2).toLongLong();
        };
        const auto match = [&](const QByteArray& data, int project, int file, bool available) {
            return QJsonObject{{"id", file},
                               {"file", QJsonObject{{"id", file},
                                                    {"modId", project},
                                                    {"fileFingerprint", fingerprint(data)},
                                                    {"isAvailable", available}}}};
        };
        curseForge.serveData(
            "POST", "/fingerprints",
            QJsonObject{{"exactMatches", QJsonArray{match("bravo", 7, 70, true), match("off", 8, 80, true),
                                                    match("pack", 9, 90, true)}}});
        // The name holds angle brackets to show that the mod list escapes them, and two authors
        // show how they are joined: "(by X, Y)".
        QJsonObject bravo = CurseForgeFixtures::project(7, "bravo", "Bravo <2>");
        bravo["authors"] = QJsonArray{QJsonObject{{"name", "X"}, {"url", "https://a.invalid"}},
                                      QJsonObject{{"name", "Y"}, {"url", "https://b.invalid"}}};
        curseForge.serveData("POST", "/mods",
                             QJsonArray{bravo, CurseForgeFixtures::project(8, "off", "Off"),
                                        CurseForgeFixtures::project(9, "pack", "Pack")});

        FlamePackExportOptions options;
        options.name = "Pack";
        options.version = "1.0.0";
        options.author = "Me";
        options.optionalFiles = true;
        options.instance = fixture.instance.get();
        options.output = fixture.output();
        // Adds the logs to what is left out, so l.log must not turn up among the entries below.
        options.filter = [](const QFileInfo& file) {
            return notIndexFile(file) || file.absoluteFilePath().contains("/logs/");
        };
        options.recommendedRAM = 4096;
        FlamePackExportTask task(std::move(options), *fixture.net.context());
        QVERIFY(run(task));
        QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));

        const QMap<QString, QByteArray> entries = zipEntries(fixture.output());
        // The four hosted files are referenced in the manifest instead of being packed, which
        // leaves the config file as the single override.
        QCOMPARE(QStringList(entries.keys()), (QStringList{"manifest.json", "modlist.html", "overrides/config/x.cfg"}));
        const QByteArray manifestBytes = entries.value("manifest.json");
        // QJsonObject keeps its keys sorted, so "author" comes first, and the compact form has no
        // spaces. The bytes can therefore be compared directly.
        QVERIFY(manifestBytes.startsWith("{\"author\":\"Me\",\"files\":["));
        const QJsonObject manifest = QJsonDocument::fromJson(manifestBytes).object();
        // For NeoForge on 1.20.1 the loader id carries the game version as well:
        // "neoforge-1.20.1-47.1.100". Fabric's id in the next test has just the loader version.
        QCOMPARE(
            manifest.value("minecraft").toObject(),
            (QJsonObject{{"version", "1.20.1"},
                         {"modLoaders", QJsonArray{QJsonObject{{"id", "neoforge-1.20.1-47.1.100"}, {"primary", true}}}},
                         {"recommendedRam", 4096}}));
        const QJsonArray files = manifest.value("files").toArray();
        // The mod with its own metadata comes first, followed by the three matched by fingerprint,
        // among them the resource pack.
        QCOMPARE(files.size(), 4);
        QCOMPARE(files[0].toObject(), (QJsonObject{{"projectID", 123}, {"fileID", 456}, {"required", true}}));
        // off.jar is disabled and optionalFiles is set, so the entry is marked as not required.
        QCOMPARE(files[2].toObject(), (QJsonObject{{"projectID", 8}, {"fileID", 80}, {"required", false}}));
        // The resource pack, project 9, is in the manifest but not here: the list names mods
        // alone.
        QCOMPARE(entries.value("modlist.html"),
                 QByteArray("<ul><li><a href=\"https://www.curseforge.com/projects/123\">A &amp; B</a></li>\n"
                            "<li><a href=\"https://www.curseforge.com/projects/7\">Bravo &lt;2&gt; (by X, Y)</a></li>\n"
                            "<li><a href=\"https://www.curseforge.com/projects/8\">Off (by Author)</a></li>\n</ul>"));

        // The fingerprints of the three files without CurseForge metadata went in one request.
        bool sawFingerprints = false;
        for (const auto& request : curseForge.requests()) {
            if (request.path.endsWith("/fingerprints")) {
                sawFingerprints = true;
                QCOMPARE(QJsonDocument::fromJson(request.body).object().value("fingerprints").toArray().size(), 3);
            }
        }
        QVERIFY(sawFingerprints);
    }

    void curseForgeGoesOnWhenFingerprintsFail()
    {
        ExportFixture fixture;
        QVERIFY(fixture.start("net.fabricmc.fabric-loader", "0.15.0"));
        FakeCurseForgeApi curseForge(*fixture.net.server());
        curseForge.install(*fixture.net.context(), nullptr);
        fixture.file("mods/b.jar", "bravo");
        // Unlike an unreadable reply, a failed lookup does not end the export. The jar can then
        // not be referenced, so it has to be packed as an override, and the mod list stays empty.
        curseForge.serve("POST", "/fingerprints", Response::withStatus(500));
        FlamePackExportOptions options;
        options.instance = fixture.instance.get();
        options.output = fixture.output();
        options.filter = notIndexFile;
        FlamePackExportTask task(std::move(options), *fixture.net.context());
        QVERIFY(run(task, 60000));
        QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));
        const QMap<QString, QByteArray> entries = zipEntries(fixture.output());
        QVERIFY(entries.contains("overrides/mods/b.jar"));
        QCOMPARE(entries.value("modlist.html"), QByteArray("<ul></ul>"));
        const QJsonObject minecraft =
            QJsonDocument::fromJson(entries.value("manifest.json")).object().value("minecraft").toObject();
        QCOMPARE(minecraft.value("modLoaders").toArray().first().toObject().value("id").toString(),
                 QString("fabric-0.15.0"));
        // recommendedRAM was left at its default, and the manifest then omits the key.
        QVERIFY(!minecraft.contains("recommendedRam"));
    }

    // The game folder is searched on the pool: start() returns before the search has looked at a file, and the
    // export still ends with the files the filter keeps.
    void searchesTheGameFolderOffTheCallingThread_data() { addPackFormatRows(); }
    void searchesTheGameFolderOffTheCallingThread()
    {
        QFETCH(bool, flame);
        ExportFixture fixture;
        QVERIFY(startWithAConfigAndALog(fixture));

        // The filter runs on another thread, so what it shares with the test is a semaphore and
        // atomics. It captures them by reference; they are declared before the task and so are
        // destroyed after it.
        QSemaphore startReturned;
        std::atomic<int> calls{0};
        std::atomic<bool> sawStartReturn{false};
        std::atomic<bool> onCallingThread{false};
        QThread* const callingThread = QThread::currentThread();
        const auto filter = [&](const QFileInfo& file) {
            // Bounded: a search inside start() would wait it out and see no release.
            if (calls++ == 0)
                sawStartReturn = startReturned.tryAcquire(1, 5000);
            if (QThread::currentThread() == callingThread)
                onCallingThread = true;
            return notIndexFile(file) || file.absoluteFilePath().contains("/logs/");
        };
        const std::unique_ptr<Task> task = packExport(flame, fixture, filter);
        QSignalSpy finished(task.get(), &Task::finished);
        task->start();
        // Has to follow start() directly, as it marks the moment at which start() has returned.
        startReturned.release();
        QVERIFY(!finished.isEmpty() || finished.wait(20000));
        QVERIFY2(task->wasSuccessful(), qPrintable(task->failReason()));
        QVERIFY(sawStartReturn);
        QVERIFY(!onCallingThread);
        const QMap<QString, QByteArray> entries = zipEntries(fixture.output());
        QCOMPARE(entries.value("overrides/config/x.cfg"), QByteArray("setting=1"));
        QVERIFY(!entries.contains("overrides/logs/l.log"));
    }

    // An export given no filter keeps every file of the game folder.
    void anExportWithoutAFilterKeepsEveryFile_data() { addPackFormatRows(); }
    void anExportWithoutAFilterKeepsEveryFile()
    {
        QFETCH(bool, flame);
        ExportFixture fixture;
        QVERIFY(startWithAConfigAndALog(fixture));
        // The empty braces make an empty std::function, which cannot be called. The task has to
        // treat it as "leave nothing out", and the log file is the proof, since the other tests
        // drop it.
        const std::unique_ptr<Task> task = packExport(flame, fixture, {});
        QVERIFY(runToEnd(task.get(), 20000));
        QVERIFY2(task->wasSuccessful(), qPrintable(task->failReason()));
        const QMap<QString, QByteArray> entries = zipEntries(fixture.output());
        QCOMPARE(entries.value("overrides/config/x.cfg"), QByteArray("setting=1"));
        QCOMPARE(entries.value("overrides/logs/l.log"), QByteArray("log"));
    }

    // The mod list and the file search may spell one path differently (here the instance is opened through a
    // relative path, and the search walks the absolute one): the mod's own record still describes its file.
    void aModReachedThroughAnotherSpellingOfItsPathKeepsItsRecord_data() { addPackFormatRows(); }
    void aModReachedThroughAnotherSpellingOfItsPathKeepsItsRecord()
    {
        QFETCH(bool, flame);
        ExportFixture fixture;
        QVERIFY(fixture.start("net.fabricmc.fabric-loader", "0.15.0"));
        LoopbackHttpServer* server = fixture.net.server();
        FakeModrinthApi modrinth(*server);
        Modrinth::registerHosts(*fixture.net.context(), nullptr,
                                {modrinth.baseUrl(), "https://staging.invalid", server->url("/").toString()});
        // The platforms know nothing about the jar, so its metadata is the one source left. If the
        // record were not matched to the file, a.jar would end up under the overrides.
        modrinth.serveJson("POST", "/version_files", "{}");
        FakeCurseForgeApi curseForge(*server);
        curseForge.install(*fixture.net.context(), nullptr);
        curseForge.serveData("POST", "/fingerprints", QJsonObject{{"exactMatches", QJsonArray{}}});
        curseForge.serveData("POST", "/mods", QJsonArray{});

        fixture.file("mods/a.jar", "alpha");
        Packwiz::V1::Mod a;
        a.slug = "alpha";
        a.name = "Alpha";
        a.filename = "a.jar";
        // From here the record takes the shape of the format under test, because each export can
        // reference just the files its own platform hosts.
        a.mode = flame ? "metadata:curseforge" : "url";
        a.url = server->url("/data/alpha/a.jar");
        a.hashFormat = flame ? "sha1" : "sha512";
        a.hash = sha("alpha", flame ? QCryptographicHash::Sha1 : QCryptographicHash::Sha512);
        a.provider = flame ? ModPlatform::ResourceProvider::FLAME : ModPlatform::ResourceProvider::MODRINTH;
        // Both branches are wrapped in QVariant because a conditional expression needs one common
        // type, and the ids are numbers on one platform and text on the other.
        a.projectId = flame ? QVariant(123) : QVariant("alpha");
        a.fileId = flame ? QVariant(456) : QVariant("A1");
        QVERIFY(writeFixtureModIndex(fixture.modsIndex(), a, ModPlatform::PlatformRegistry::builtIn()));

        const QString relativeRoot = QDir::current().relativeFilePath(fixture.instance->instanceRoot());
        // relativeFilePath() gives back an absolute path when the two lie on different drives. The
        // test would then prove nothing, so it stops here.
        QVERIFY(QDir(relativeRoot).isRelative());
        // The new instance is built while the old one still exists, and the assignment then
        // deletes the old one. Both name the same folder on disk, so the files and metadata
        // written above remain in place.
        fixture.instance = std::make_unique<MinecraftInstance>(
            fixture.game.globalSettings(), fixtureSettings(FS::PathCombine(relativeRoot, "instance.cfg")), relativeRoot,
            fixture.game.net(), fixture.game.metadata(), &fixture.game.platforms());
        InstanceFixture::takeFolderLook(*fixture.instance);
        QVERIFY(QDir(fixture.instance->gameRoot()).isRelative());

        const std::unique_ptr<Task> task = packExport(flame, fixture, notIndexFile);
        QVERIFY(run(*task));
        QVERIFY2(task->wasSuccessful(), qPrintable(task->failReason()));
        const QMap<QString, QByteArray> entries = zipEntries(fixture.output());
        // A record found for the file means a reference and no packed copy. The branches below
        // check that the reference holds the record's own ids or address.
        QVERIFY(!entries.contains("overrides/mods/a.jar"));
        if (flame) {
            const QJsonArray files =
                QJsonDocument::fromJson(entries.value("manifest.json")).object().value("files").toArray();
            QCOMPARE(files, (QJsonArray{QJsonObject{{"projectID", 123}, {"fileID", 456}, {"required", true}}}));
        } else {
            const QJsonArray files =
                QJsonDocument::fromJson(entries.value("modrinth.index.json")).object().value("files").toArray();
            QCOMPARE(files.size(), 1);
            QCOMPARE(files[0].toObject().value("path").toString(), QString("mods/a.jar"));
            QCOMPARE(files[0].toObject().value("downloads").toArray().first().toString(),
                     server->url("/data/alpha/a.jar").toString());
        }
    }

    void missingGameFolderFails()
    {
        ExportFixture fixture;
        QVERIFY(fixture.start("net.fabricmc.fabric-loader", "0.15.0"));
        // Removes the folder that start() made, after the instance was opened, so the search finds
        // no folder to walk.
        QVERIFY(QDir(fixture.gameRoot).removeRecursively());
        FlamePackExportOptions options;
        options.instance = fixture.instance.get();
        options.output = fixture.output();
        FlamePackExportTask flame(std::move(options), *fixture.net.context());
        // run() is true for a failed task as well, so this checks that the export ends rather than
        // waits; the reason is compared next.
        QVERIFY(run(flame));
        QCOMPARE(flame.failReason(), QString("Could not search for files"));
        // The same missing folder must give the same words in both exports. Neither gets a filter
        // here, so no filter can be the cause of the failure.
        ModrinthPackExportTask modrinth("P", "1", {}, true, fixture.instance.get(), fixture.output(), {},
                                        *fixture.net.context());
        QVERIFY(run(modrinth));
        QCOMPARE(modrinth.failReason(), QString("Could not search for files"));
    }
};

QUILL_TEST(PackExportTaskTest)
#include "PackExportTaskTest.moc"
