/*
 * Builds a small Fabric instance on disk, exports it with a real export task while fake platform
 * APIs answer on a loopback server, then imports the resulting archive and compares the two game
 * folders by digest. Each test gets a fresh launcher fixture and source; the export helpers must
 * run before the import, because they both write the archive and register the files the importer
 * downloads. Request counts on the server then tell whether a file travelled as a download or
 * inside the archive. The server belongs to the launcher fixture, so whatever uses it is released
 * first.
 */
#include <QCryptographicHash>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ArchiveFixture.h"
#include "CurseForgeFixtures.h"
#include "FakeCurseForgeApi.h"
#include "FakeModrinthApi.h"
#include "FixtureModIndex.h"
#include "FixtureSettings.h"
#include "GameCreationFixture.h"
#include "ModrinthFixtures.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "archive/ArchiveReader.h"
#include "archive/Hashing.h"
#include "export/FlamePackExportTask.h"
#include "export/ModrinthPackExportTask.h"
#include "instances/InstanceQuestions.h"
#include "instances/InstanceStaging.h"
#include "minecraft/MinecraftInstance.h"
#include "modpacks/import/InstanceImportTask.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "modplatform/packwiz/Packwiz.h"
#include "settings/INISettingsObject.h"
#include "util/MainThreadCheck.h"

namespace {
using Response = LoopbackHttpServer::Response;

// A resource pack archive, as the CurseForge installer recognises one before it moves it to its folder.
QByteArray roundTripResourcePack(const QString& scratch)
{
    // The fixture writes to a path, so the archive goes through a scratch file and is read back as
    // bytes. Callers keep that one result and use it for the source file, the hosted file and the
    // hashes, which must all agree.
    const QString path = scratch + "/r.zip";
    ArchiveFixture::write(path,
                          {ArchiveFixture::file("pack.mcmeta", R"({"pack":{"pack_format":15,"description":"r"}})")});
    return readFile(path);
}

// The player trusts the pack's files and chooses none of its optional ones.
class TrustingAnswers final : public InstanceQuestions
{
public:
    UpdateChoice askIfShouldUpdate(const QString&) override { return UpdateChoice::CreateNew; }
    DeleteSavesChoice askIfShouldDeleteSaves() override { return DeleteSavesChoice::Keep; }
    bool askForChangingInstanceName(const QString&, const QString&) override { return false; }
    bool askToTrustFiles(const QStringList&) override { return true; }
    // This is an optional that holds an empty list, so the question counts as answered with no
    // file picked. The tests still expect c.jar to come back under its .disabled name with this
    // answer.
    std::optional<QStringList> askForOptionalFiles(const QStringList&) override { return QStringList(); }
};

// Gives lowercase hex. The same form serves the folder comparison and the hash fields of the faked
// metadata, so the two stay comparable.
QString roundTripDigest(const QByteArray& bytes, QCryptographicHash::Algorithm algorithm)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, algorithm).toHex());
}

// Every file of a game folder by its relative path, with its SHA-512; the metadata index is left out, as
// the importer writes its own.
QMap<QString, QString> gameFolderDigests(const QString& gameRoot)
{
    // A sorted map keyed by path makes two folders comparable with one equality check, whatever
    // order the file system lists them in.
    QMap<QString, QString> digests;
    const QDir root(gameRoot);
    // Hidden files are included so that a stray dot file would show up as a difference. Without
    // the FollowSymlinks flag a linked directory is not entered, so nothing below it is listed,
    // whereas a link to a file is listed and digested by its target's content.
    QDirIterator it(gameRoot, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = root.relativeFilePath(it.next());
        if (!relative.startsWith("mods/.index/"))
            digests.insert(relative, roundTripDigest(readFile(it.filePath()), QCryptographicHash::Sha512));
    }
    return digests;
}
}  // namespace

// An instance exported as a Modrinth or CurseForge pack and imported again comes back with the same
// components and the same files at the same paths, disabled ones still disabled.
class PackRoundTripTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<GameCreationFixture> m_launcher;
    // One directory serves the whole test object, so it outlives each single test. The source
    // folder is removed in cleanup, while the packs keep their names and are written again by the
    // next export.
    QTemporaryDir m_work;
    // Built on references to the services of m_launcher, so it must be destroyed before the
    // launcher is.
    std::unique_ptr<MinecraftInstance> m_source;
    TrustingAnswers m_answers;
    QByteArray m_resourcePack;
    std::unique_ptr<FakeModrinthApi> m_modrinth;
    std::unique_ptr<FakeCurseForgeApi> m_curseForge;
    // The files the platforms host, by the path the loopback server serves them at.
    QMap<QString, QByteArray> m_hosted;

    // Borrowed from the launcher fixture, hence usable only between init and cleanup.
    LoopbackHttpServer* server() { return m_launcher->meta()->http(); }

    // A Fabric instance with jars that metadata, a hash look-up or nothing vouches for, a disabled jar, a
    // resource pack and a config file; outside the instances folder.
    void makeSource(const QByteArray& resourcePack)
    {
        const QString root = m_work.filePath("source");
        // The component list and the settings file have to exist before the instance is
        // constructed on this folder.
        writeFile(root + "/ovx-pack.json",
                  "{\"formatVersion\": 1, \"components\": ["
                  "{\"uid\": \"net.minecraft\", \"version\": \"1.20.1\", \"cachedVersion\": \"1.20.1\", "
                  "\"important\": true},"
                  "{\"uid\": \"net.fabricmc.fabric-loader\", \"version\": \"0.14.21\", \"cachedVersion\": "
                  "\"0.14.21\"}]}");
        writeFile(root + "/instance.cfg", "[General]\nInstanceType=OneSix\nname=Source\n");
        m_source = std::make_unique<MinecraftInstance>(
            m_launcher->globalSettings(), fixtureSettings(root + "/instance.cfg"), root, *m_launcher->services().net(),
            *m_launcher->services().metadata(), m_launcher->services().platforms());
        InstanceFixture::takeFolderLook(*m_source);
        const QString game = m_source->gameRoot();
        // Each file has different content, so a swapped or misplaced file changes the digest map.
        // The disabled jar holds "charlie", which the platforms host as plain c.jar: the exporter
        // has to match it by bytes, and the importer has to put the suffix back.
        const QMap<QString, QByteArray> files{{"mods/a.jar", "alpha"},
                                              {"mods/b.jar", "bravo"},
                                              {"mods/c.jar.disabled", "charlie"},
                                              {"mods/u.jar", "unknown"},
                                              {"resourcepacks/r.zip", resourcePack},
                                              {"config/x.cfg", "setting=1"}};
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            writeFile(game + '/' + it.key(), it.value());
    }

    // Imports the archive as a pack from outside the platforms; "ok" or the failure.
    QString import(const QString& archive)
    {
        const PackServices services{
            m_launcher->services().net(), m_launcher->services().metadata(), nullptr, &m_answers, nullptr,
            m_launcher->instances()};
        // The name is set before the task is wrapped. From then on it is run through the staging
        // object, which reports the outcome for both.
        auto* task = new InstanceImportTask(services, QUrl::fromLocalFile(archive));
        task->setName(InstanceName("Imported", QString()));
        task->setIconKey("default");
        std::unique_ptr<InstanceStaging> staging(m_launcher->instances()->wrapInstanceTask(task));
        // A timeout gives its own text, so a hanging import can be told from one that ended with a
        // failure reason.
        if (!runToEnd(staging.get(), 30000))
            return "timed out";
        return staging->wasSuccessful() ? QString("ok") : staging->failReason();
    }
    QString importedFolder() const
    {
        // The source lies outside this directory, so after one import exactly one folder is
        // expected. With none, or with two or more, the result is a null string, which
        // compareWithSource turns into a test failure.
        const QStringList folders = QDir(m_launcher->instancesPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return folders.size() == 1 ? m_launcher->instancesPath() + '/' + folders.first() : QString();
    }
    void compareWithSource()
    {
        const QString folder = importedFolder();
        QVERIFY(!folder.isEmpty());
        QCOMPARE(packComponents(folder), packComponents(m_source->instanceRoot()));
        // The import is expected to name its game folder "minecraft", so that path is spelled out,
        // while the source is asked for its own. Digests cover paths as well as content:
        // "mods/c.jar" instead of "mods/c.jar.disabled" would fail here.
        QCOMPARE(gameFolderDigests(folder + "/minecraft"), gameFolderDigests(m_source->gameRoot()));
    }

    // Exports the source as a Modrinth pack to "pack.mrpack": a.jar vouched for by its metadata; b.jar, c.jar and
    // r.zip known to the look-up by their bytes; u.jar unknown.
    void exportAsModrinthPack(QStringList* warnings = nullptr)
    {
        m_modrinth = std::make_unique<FakeModrinthApi>(*server());
        // The fake's own host serves the files, trusted by the exporter as Modrinth's file host is.
        Modrinth::registerHosts(*m_launcher->services().net(), nullptr,
                                {m_modrinth->baseUrl(), "https://staging.invalid", server()->url("/").toString()});
        // The keys double as the list of paths whose request counts the test checks later.
        m_hosted = {{"/data/alpha/a.jar", "alpha"},
                    {"/data/b.jar", "bravo"},
                    {"/data/c.jar", "charlie"},
                    {"/data/r.zip", m_resourcePack}};
        for (auto it = m_hosted.cbegin(); it != m_hosted.cend(); ++it)
            server()->route("GET", it.key(), Response::ok(it.value()));

        Packwiz::V1::Mod alpha;
        alpha.slug = "alpha";
        alpha.name = "Alpha";
        alpha.filename = "a.jar";
        alpha.mode = "url";
        alpha.url = server()->url("/data/alpha/a.jar");
        alpha.hashFormat = "sha512";
        // This is the hash of the hosted bytes, not of whatever mods/a.jar holds now. The two
        // agree unless a test rewrote the jar before exporting, in which case the record is stale.
        alpha.hash = roundTripDigest("alpha", QCryptographicHash::Sha512);
        alpha.projectId = "alpha";
        alpha.fileId = "A1";
        QVERIFY(writeFixtureModIndex(QDir(m_source->gameRoot() + "/mods/.index"), alpha,
                                     ModPlatform::PlatformRegistry::builtIn()));
        // The look-up reply maps a SHA-512 to a version. a.jar is left out on purpose, so that
        // only its metadata record can vouch for it; u.jar has no entry and no record, so it has
        // to travel in the archive.
        QJsonObject known;
        for (const auto& [path, bytes] : {std::pair<QString, QByteArray>{"/data/b.jar", "bravo"},
                                          {"/data/c.jar", "charlie"},
                                          {"/data/r.zip", m_resourcePack}}) {
            QJsonObject file = ModrinthFixtures::file(path.section('/', -1), true, server()->url(path).toString());
            file.insert("hashes", QJsonObject{{"sha512", roundTripDigest(bytes, QCryptographicHash::Sha512)},
                                              {"sha1", roundTripDigest(bytes, QCryptographicHash::Sha1)}});
            file.insert("size", double(bytes.size()));
            // For "/data/b.jar" the last path section is "b.jar", giving version id "vb.jar" and
            // project id "pb.jar", so each file gets its own pair.
            known.insert(roundTripDigest(bytes, QCryptographicHash::Sha512),
                         ModrinthFixtures::version("v" + path.section('/', -1), "p" + path.section('/', -1),
                                                   "2024-01-10", {file}));
        }
        m_modrinth->serveJson("POST", "/version_files", QJsonDocument(known).toJson());

        // The filter returns true for what is to be left out: here the metadata index, which the
        // exporter reads but the pack does not carry.
        ModrinthPackExportTask exporter(
            "Pack", "1.0.0", QString(), true, m_source.get(), m_work.filePath("pack.mrpack"),
            [](const QFileInfo& file) { return file.absoluteFilePath().contains("/.index/"); },
            *m_launcher->services().net());
        QVERIFY(runToEnd(&exporter, 20000));
        QVERIFY2(exporter.wasSuccessful(), qPrintable(exporter.failReason()));
        // Filled only after a successful export. If a check above fails, the helper returns early
        // and the caller's list stays as it was.
        if (warnings)
            *warnings = exporter.warnings();
    }

    // Exports the source as a CurseForge pack to "pack.zip": CurseForge hosts a.jar (known from its metadata)
    // and, known by fingerprint, b.jar, c.jar and r.zip.
    void exportAsCurseForgePack(QStringList* warnings = nullptr)
    {
        m_curseForge = std::make_unique<FakeCurseForgeApi>(*server(), "/curseforge/v1");
        m_curseForge->install(*m_launcher->services().net(), nullptr);
        // The Modrinth fake is installed here too, though no hosted file is listed with it, so the
        // CurseForge fake alone can identify the files.
        m_modrinth = std::make_unique<FakeModrinthApi>(*server());
        m_modrinth->install(*m_launcher->services().net(), nullptr);

        Packwiz::V1::Mod alpha;
        alpha.slug = "alpha";
        alpha.name = "Alpha";
        alpha.filename = "a.jar";
        alpha.mode = "metadata:curseforge";
        alpha.hashFormat = "sha1";
        alpha.hash = roundTripDigest("alpha", QCryptographicHash::Sha1);
        alpha.provider = ModPlatform::ResourceProvider::FLAME;
        alpha.projectId = 123;
        alpha.fileId = 456;
        // The record names project 123 and file 456, the same pair as the first hosted entry
        // below; the two must be changed together.
        QVERIFY(writeFixtureModIndex(QDir(m_source->gameRoot() + "/mods/.index"), alpha,
                                     ModPlatform::PlatformRegistry::builtIn()));

        struct Hosted
        {
            int project;
            int file;
            QString name;
            QByteArray bytes;
            int classId;
        };
        // The jars carry class 6 and the resource pack 12, which lets the importer put r.zip in a
        // folder other than mods. c.jar is hosted without the .disabled suffix it has in the
        // source.
        const QList<Hosted> hosted{{123, 456, "a.jar", "alpha", 6},
                                   {7, 70, "b.jar", "bravo", 6},
                                   {8, 80, "c.jar", "charlie", 6},
                                   {9, 90, "r.zip", m_resourcePack, 12}};
        QJsonArray matches;
        QJsonArray records;
        QJsonArray projects;
        m_hosted.clear();
        for (const Hosted& file : hosted) {
            // A 32-bit unsigned hash can exceed the range of int, so the value is kept in 64 bits
            // on its way into the JSON.
            const qint64 fingerprint = Hashing::hash(file.bytes, Hashing::Murmur2).toLongLong();
            // Project 123 is a.jar. Keeping it out of the fingerprint matches means that only its
            // metadata can identify it, yet its file and project records are still served below
            // because the import needs them.
            if (file.project != 123)
                matches.append(QJsonObject{{"id", file.file},
                                           {"file", QJsonObject{{"id", file.file},
                                                                {"modId", file.project},
                                                                {"fileFingerprint", fingerprint},
                                                                {"isAvailable", true}}}});
            // For a.jar this gives "/dl/456/a.jar", the path the stale-record test counts requests
            // for.
            const QString path = QString("/dl/%1/%2").arg(file.file).arg(file.name);
            server()->route("GET", path, Response::ok(file.bytes));
            m_hosted.insert(path, file.bytes);
            QJsonObject record =
                CurseForgeFixtures::file(file.file, file.project, "2024-01-10", {"1.20.1", "Fabric"}, file.name);
            record.insert("downloadUrl", server()->url(path).toString());
            record.insert(
                "hashes",
                QJsonArray{QJsonObject{{"value", roundTripDigest(file.bytes, QCryptographicHash::Sha1)}, {"algo", 1}}});
            records.append(record);
            QJsonObject project = CurseForgeFixtures::project(file.project, file.name, file.name);
            project.insert("classId", file.classId);
            projects.append(project);
        }
        // These three replies are fixed and do not depend on the request body: fingerprints list
        // three files, the other two list all four.
        m_curseForge->serveData("POST", "/fingerprints", QJsonObject{{"exactMatches", matches}});
        m_curseForge->serveData("POST", "/mods", projects);
        m_curseForge->serveData("POST", "/mods/files", records);

        FlamePackExportOptions options;
        options.name = "Pack";
        options.version = "1.0.0";
        options.author = "Me";
        options.instance = m_source.get();
        options.output = m_work.filePath("pack.zip");
        options.filter = [](const QFileInfo& file) { return file.absoluteFilePath().contains("/.index/"); };
        // The options are moved into the task, so they must not be read after this line.
        FlamePackExportTask exporter(std::move(options), *m_launcher->services().net());
        QVERIFY(runToEnd(&exporter, 20000));
        QVERIFY2(exporter.wasSuccessful(), qPrintable(exporter.failReason()));
        if (warnings)
            *warnings = exporter.warnings();
    }

private Q_SLOTS:
    // Qt Test calls init and cleanup around each test function and around each data row, so both
    // rows of the data-driven test start from a new source and a new server with zeroed request
    // counts.
    void init()
    {
        QVERIFY(m_work.isValid());
        m_launcher = std::make_unique<GameCreationFixture>();
        QVERIFY(m_launcher->isValid());
        m_resourcePack = roundTripResourcePack(m_work.path());
        makeSource(m_resourcePack);
    }
    void cleanup()
    {
        // The order matters: the instance refers to the launcher's services and the fakes to its
        // HTTP server, so all of them go before the launcher.
        m_source.reset();
        // Links are removed, not followed.
        QDir(m_work.filePath("source")).removeRecursively();
        m_curseForge.reset();
        m_modrinth.reset();
        m_hosted.clear();
        m_launcher.reset();
    }

    void aModrinthPackComesBackAsItWent()
    {
        exportAsModrinthPack();
        // A failed QVERIFY inside a helper returns from the helper alone. Without this check the
        // test would go on to import a pack that is missing or left over from an earlier test.
        if (QTest::currentTestFailed())
            return;
        // Comparing with "ok" rather than testing a flag puts the import's failure reason into the
        // test output.
        QCOMPARE(import(m_work.filePath("pack.mrpack")), QString("ok"));
        compareWithSource();
        // The vouched-for files came from the host, not from the archive.
        for (const QString& path : m_hosted.keys())
            QCOMPARE(server()->requestCount(path), 1);
    }

    void aCurseForgePackComesBackAsItWent()
    {
        exportAsCurseForgePack();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(import(m_work.filePath("pack.zip")), QString("ok"));
        compareWithSource();
        // The count spans export and import together: one request per path means the exporter
        // recognised the file without downloading it and the importer fetched it once.
        for (const QString& path : m_hosted.keys())
            QCOMPARE(server()->requestCount(path), 1);
    }

    void aJarReplacedByHandAndLinksOutComeBackAsThePlayerHasThem_data()
    {
        QTest::addColumn<bool>("modrinth");
        QTest::newRow("Modrinth pack") << true;
        QTest::newRow("CurseForge pack") << false;
    }
    void aJarReplacedByHandAndLinksOutComeBackAsThePlayerHasThem()
    {
        QFETCH(bool, modrinth);
        const QString game = m_source->gameRoot();
        const QString outside = m_work.filePath("outside");
        writeFile(outside + "/Pictures/shot.png", "a private picture");
        writeFile(outside + "/secret.txt", "a private file");
        // This links a whole directory, so the export should give one warning for "screenshots"
        // and none for the picture below it.
        QVERIFY(QFile::link(outside + "/Pictures", game + "/screenshots"));
        QVERIFY(QFile::link(outside + "/secret.txt", game + "/config/private.txt"));
        // The relative target resolves from the link's own folder, to config/x.cfg. It stays
        // inside the instance, so it is packed and no warning is expected for it.
        QVERIFY(QFile::link("x.cfg", game + "/config/inside.cfg"));
        // Its record still names the file the platform hosts.
        writeFile(game + "/mods/a.jar", "alpha, rebuilt by the player");

        QStringList warnings;
        modrinth ? exportAsModrinthPack(&warnings) : exportAsCurseForgePack(&warnings);
        if (QTest::currentTestFailed())
            return;
        // Other warnings are not judged here, so the list is narrowed to the link ones and sorted
        // to make the comparison independent of the order in which the exporter met them.
        QStringList linkWarnings = warnings.filter("links to a place outside the instance");
        linkWarnings.sort();
        QCOMPARE(linkWarnings,
                 (QStringList{"config/private.txt links to a place outside the instance; it was left out of the pack.",
                              "screenshots links to a place outside the instance; it was left out of the pack."}));

        const QString archive = m_work.filePath(modrinth ? "pack.mrpack" : "pack.zip");
        OvxZip::ArchiveReader reader(archive);
        {
            // The permission object lives in its own block, so it covers reading the archive's
            // file list and ends before the import starts.
            const MainThreadCheck::AllowedHere allowed;
            QVERIFY(reader.collectFiles());
        }
        QStringList overrides = reader.getFiles().filter(QRegularExpression("^overrides/"));
        overrides.sort();
        // Both formats use the same overrides folder, so one list fits both rows. The rebuilt
        // a.jar is here because its bytes no longer match its record, and u.jar because nothing
        // knows it; b.jar, c.jar and r.zip are absent because they are downloaded.
        QCOMPARE(overrides, (QStringList{"overrides/config/inside.cfg", "overrides/config/x.cfg",
                                         "overrides/mods/a.jar", "overrides/mods/u.jar"}));

        QCOMPARE(import(archive), QString("ok"));
        QMap<QString, QString> expected = gameFolderDigests(game);
        // Only the file link has to be taken out: it was digested through its target, while the
        // linked screenshots directory was never entered. inside.cfg stays, as its content must
        // come back under its own path.
        expected.remove("config/private.txt");
        QCOMPARE(gameFolderDigests(importedFolder() + "/minecraft"), expected);
        // The hosted file of the stale record is not what the player has.
        QCOMPARE(server()->requestCount(modrinth ? "/data/alpha/a.jar" : "/dl/456/a.jar"), 0);
    }
};

// The moc include below is needed because the class with Q_OBJECT is declared in a source file
// rather than in a header.
QUILL_TEST(PackRoundTripTest)
#include "PackRoundTripTest.moc"
