/*
 * Installs a made-up FTB modpack version end to end and checks the resulting instance folder, its
 * configuration, the warnings and the HTTP traffic. The helpers build manifest JSON, the test
 * class routes it on a loopback server, and install() wraps an FTB::PackInstallTask in the
 * instance list's staging task and runs it to its end. The FTB, CurseForge and Modrinth answers
 * and the mod files share that one server, so its request log gives the order of everything
 * fetched. Routes have to be registered before the install starts. init() rebuilds the fixtures
 * and clears the recorded results before each test or data row.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "CurseForgeFixtures.h"
#include "FakeCurseForgeApi.h"
#include "FakeModrinthApi.h"
#include "FixtureSettings.h"
#include "GameCreationFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "instances/InstanceStaging.h"
#include "modpacks/BlockedMod.h"
#include "modpacks/ftb/FTBPackInstallTask.h"
#include "modpacks/ftb/FTBUrls.h"
#include "platform/WorkPool.h"
#include "settings/INIFile.h"

using Response = LoopbackHttpServer::Response;

namespace {
QString ftbSha1(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

// Versions 12 and 13 share the name "1.2" on purpose. The tests route only version 12's manifest
// and expect ManagedPackVersionID 12, so a look-up by name has to settle on the first match.
FTB::Modpack ftbInstallablePack()
{
    FTB::Modpack pack;
    pack.id = 5;
    pack.name = "Sky Odyssey";
    for (const auto& [id, name] : {std::pair{11, "1.1"}, std::pair{12, "1.2"}, std::pair{13, "1.2"}}) {
        FTB::VersionInfo info;
        info.id = id;
        info.name = name;
        pack.versions.append(info);
    }
    return pack;
}

// Makes one manifest entry with both side flags and the optional flag off; tests overwrite those
// keys afterwards. An empty sha1 is still written as an empty string, which is how a file without
// a digest is expressed.
QJsonObject ftbManifestFile(const QString& path, const QString& name, const QString& url, const QString& sha1)
{
    QJsonObject file{{"id", 1},           {"type", "mod"}, {"path", path},        {"name", name},
                     {"version", "1"},    {"sha1", sha1},  {"clientonly", false}, {"serveronly", false},
                     {"optional", false}, {"updated", 1}};
    // The key is left out rather than written empty, so an entry without an address looks like one
    // that must be resolved elsewhere.
    if (!url.isEmpty())
        file["url"] = url;
    return file;
}

// The ids match ftbInstallablePack(): parent 5 and version 12. The Minecraft 1.20.1 target always
// comes first, and the given loaders follow in their order.
QJsonObject ftbManifest(const QJsonArray& files, const QJsonArray& targets = {})
{
    QJsonArray allTargets{
        QJsonObject{{"id", 1}, {"type", "game"}, {"name", "minecraft"}, {"version", "1.20.1"}, {"updated", 1}}};
    for (const QJsonValue& target : targets)
        allTargets.append(target);
    return QJsonObject{{"id", 12},
                       {"parent", 5},
                       {"name", "1.2"},
                       {"type", "release"},
                       {"installs", 0},
                       {"plays", 0},
                       {"updated", 1},
                       {"specs", QJsonObject{{"id", 1}, {"minimum", 1}, {"recommended", 1}}},
                       {"targets", allTargets},
                       {"files", files}};
}

// Supplies the files it knows by name; accepts or refuses.
struct FtbBlockedPrompt final : BlockedModsPrompt
{
    bool accept = true;
    // Maps a blocked file's name to the local path handed back for it. A name that is absent
    // yields an empty path, so the mod stays unmatched, as if the player had skipped it.
    QMap<QString, QString> files;
    // Holds the list from the latest call only, copied after the paths were filled in.
    QList<BlockedMod> asked;
    // Runs before any mod is matched, which lets a test change the disk while the install waits
    // for an answer. Left empty, it is skipped.
    std::function<void()> whileAsked;
    bool supplyBlockedMods(const QString&, const QString&, QList<BlockedMod>& mods, const QString& hashType) override
    {
        if (whileAsked)
            whileAsked();
        for (BlockedMod& mod : mods) {
            mod.localPath = files.value(mod.name);
            mod.matched = !mod.localPath.isEmpty();
        }
        asked = mods;
        // A request for any hash type other than sha1 counts as a refusal, so a changed digest
        // type would surface as an aborted install.
        return accept && hashType == "sha1";
    }
};

// Refers to its file only by project and file id. With no url and no digest, the install has to
// ask CurseForge where the bytes are.
QJsonObject ftbCurseForgeFile(const QString& name, int project, int file)
{
    QJsonObject entry = ftbManifestFile("./mods/", name, QString(), "");
    entry["curseforge"] = QJsonObject{{"project", project}, {"file", file}};
    return entry;
}

// A CurseForge mod project as the file resolution reads it.
QJsonObject ftbCurseForgeProject(int id, const QString& slug)
{
    QJsonObject project = CurseForgeFixtures::project(id, slug, slug.toUpper());
    project.insert("classId", 6);
    return project;
}

// The name goes in exactly as given, so a test can pass "forge" and "Forge" as two separate
// targets.
QJsonObject ftbLoader(const QString& name, const QString& version)
{
    return QJsonObject{{"id", 2}, {"type", "modloader"}, {"name", name}, {"version", version}, {"updated", 1}};
}
}  // namespace

// One FTB pack version installed through the instance list's staging, against a fake FTB API and file host
// on 127.0.0.1.
class FTBPackInstallTaskTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<GameCreationFixture> m_launcher;
    // The two API fakes keep answering through this server, so it has to outlive them.
    std::unique_ptr<LoopbackHttpServer> m_host;
    std::unique_ptr<FakeCurseForgeApi> m_curseForge;
    std::unique_ptr<FakeModrinthApi> m_modrinth;
    FtbBlockedPrompt m_blocked;
    // Folder of the instance the list last asked to select. A failed, aborted or timed-out install
    // leaves it as it was, which is empty at the start of a test.
    QString m_lastInstance;
    QStringList m_warnings;

    // The path is fixed to pack 5, version 12; an install that picked another version would find
    // no manifest here.
    void serveManifest(const QJsonObject& manifest)
    {
        m_host->route("GET", "/ftb/modpack/5/12", Response::ok(QJsonDocument(manifest).toJson()));
    }
    // Registers the body and returns the address to put in the manifest. The route exists from
    // then on, whether or not the install is expected to ask for it.
    QString serveFile(const QString& name, const QByteArray& bytes)
    {
        // Slow enough that two downloads at once would overlap.
        m_host->route("GET", "/files/" + name, Response::ok(bytes).delayed(30));
        return m_host->url("/files/" + name).toString();
    }
    // Counts downloads only: each comparison adds 1 for a path under /files/ and 0 for manifest
    // and API requests.
    int fileRequests() const
    {
        int count = 0;
        for (const LoopbackHttpServer::Request& request : m_host->requests())
            count += request.path.startsWith("/files/");
        return count;
    }
    // "ok" or the fail reason.
    QString install(const QString& version = "1.2", BlockedModsPrompt* prompt = nullptr)
    {
        PackServices services;
        services.net = m_launcher->services().net();
        services.metadata = m_launcher->services().metadata();
        auto* task =
            new FTB::PackInstallTask(services, prompt, m_launcher->globalSettings(), ftbInstallablePack(), version);
        // Name and icon are set before the task is wrapped, as they end up in instance.cfg.
        task->setName(InstanceName("Sky Odyssey", version));
        task->setIconKey("ftb_skyodyssey.png");
        std::unique_ptr<InstanceStaging> staging(m_launcher->instances()->wrapInstanceTask(task));
        // Both spies are attached before the run, because signals emitted earlier than a spy
        // exists are lost to it.
        QSignalSpy selected(m_launcher->instances(), &InstanceList::instanceSelectRequest);
        QSignalSpy aborted(staging.get(), &Task::aborted);
        if (!runToEnd(staging.get(), 20000))
            return "timed out";
        // An abort is told apart from a failure before wasSuccessful() is read. This path and the
        // timeout return early, so m_warnings keeps the empty list from init().
        if (!aborted.isEmpty())
            return "aborted";
        // The signal's first argument is the instance id, used here as the folder name below the
        // instances path.
        if (!selected.isEmpty())
            m_lastInstance = m_launcher->instancesPath() + '/' + selected.first().first().toString();
        m_warnings = staging->warnings();
        return staging->wasSuccessful() ? QString("ok") : staging->failReason();
    }
    QString game(const QString& relative) const { return m_lastInstance + "/.minecraft/" + relative; }

private Q_SLOTS:
    void init()
    {
        m_launcher = std::make_unique<GameCreationFixture>();
        QVERIFY(m_launcher->isValid());
        m_host = std::make_unique<LoopbackHttpServer>();
        QVERIFY(m_host->start());
        SettingsObject* settings = m_launcher->globalSettings();
        // Registration is skipped when the settings object already has the key; the value is then
        // set either way, since the server's address is known only once it has started.
        if (!settings->contains(FTB::apiUrlOverride.name()))
            FTB::apiUrlOverride.registerOn(*settings);
        FTB::apiUrlOverride.set(*settings, m_host->url("/ftb").toString());
        m_curseForge = std::make_unique<FakeCurseForgeApi>(*m_host);
        m_curseForge->install(*m_launcher->services().net(), nullptr);
        m_modrinth = std::make_unique<FakeModrinthApi>(*m_host);
        m_modrinth->install(*m_launcher->services().net(), nullptr);
        // An empty object is an answer without any match, so a Modrinth look-up of file hashes
        // succeeds but finds nothing.
        m_modrinth->serveJson("POST", "/version_files", "{}");
        // The test object is shared by all the tests, so a prompt set up by one row, including its
        // whileAsked callback, has to be replaced here before the next.
        m_blocked = FtbBlockedPrompt();
        m_lastInstance.clear();
        m_warnings.clear();
    }
    // Users go before what they use: the fakes were built on the server and installed into the
    // launcher's network, so the server is destroyed last.
    void cleanup()
    {
        m_modrinth.reset();
        m_curseForge.reset();
        m_launcher.reset();
        m_host.reset();
    }

    void installsFilesOneAtATimeIntoTheGameFolder()
    {
        const QByteArray checked = "checked mod";
        const QByteArray unchecked = "unchecked config";
        // Has a working address but no digest. Being server-only, it must be neither requested nor
        // warned about.
        QJsonObject serverOnly = ftbManifestFile("./mods/", "server.jar", serveFile("server.jar", "s"), "");
        serverOnly["serveronly"] = true;
        // The folder lacks the trailing slash that the other mods entries have, and both spellings
        // must lead to the same place. The optional flag does not keep the file out.
        QJsonObject clientOnly = ftbManifestFile("./mods", "client.jar", serveFile("client.jar", "c"), ftbSha1("c"));
        clientOnly["clientonly"] = true;
        clientOnly["optional"] = true;
        serveManifest(ftbManifest(
            {ftbManifestFile("./mods/", "checked.jar", serveFile("checked.jar", checked), ftbSha1(checked)), serverOnly,
             clientOnly, ftbManifestFile("config/deep", "a.toml", serveFile("a.toml", unchecked), "")},
            {ftbLoader("forge", "47.2.0"), ftbLoader("fabric", "0.15.3"), ftbLoader("Forge", "1")}));

        QCOMPARE(install(), QString("ok"));
        QCOMPARE(m_host->requests().first().path, QString("/ftb/modpack/5/12"));
        // Four files are routed with a 30 ms delay and three are fetched, so overlapping transfers
        // would push this above 1.
        QCOMPARE(m_host->maxConcurrentRequests(), 1);
        QCOMPARE(m_host->requestCount("/files/server.jar"), 0);
        QCOMPARE(readFile(game("mods/checked.jar")), checked);
        QCOMPARE(readFile(game("mods/client.jar")), QByteArray("c"));
        QCOMPARE(readFile(game("config/deep/a.toml")), unchecked);
        QVERIFY(!QFileInfo::exists(game("mods/server.jar")));

        INIFile cfg;
        QVERIFY(loadFixtureIni(cfg, m_lastInstance + "/instance.cfg"));
        QCOMPARE(cfg.get("ManagedPack", false).toBool(), true);
        QCOMPARE(cfg.get("ManagedPackType", {}).toString(), QString("ftb"));
        QCOMPARE(cfg.get("ManagedPackID", {}).toString(), QString("5"));
        QCOMPARE(cfg.get("ManagedPackName", {}).toString(), QString("Sky Odyssey"));
        QCOMPARE(cfg.get("ManagedPackVersionID", {}).toString(), QString("12"));
        QCOMPARE(cfg.get("ManagedPackVersionName", {}).toString(), QString("1.2"));
        QCOMPARE(cfg.get("name", {}).toString(), QString("Sky Odyssey 1.2"));
        QCOMPARE(cfg.get("iconKey", {}).toString(), QString("ftb_skyodyssey.png"));
        // Three loaders are listed but two arrive: the later "Forge" 1 repeats forge under another
        // case and the first entry, 47.2.0, stands. Only Minecraft itself is marked important.
        QCOMPARE(packComponents(m_lastInstance),
                 (QStringList{"net.minecraft 1.20.1 important", "net.minecraftforge 47.2.0",
                              "net.fabricmc.fabric-loader 0.15.3"}));
        // Only the file without a digest is named.
        QCOMPARE(m_warnings.size(), 1);
        QVERIFY2(m_warnings.first().contains("a.toml"), qPrintable(m_warnings.first()));
    }

    void curseForgeFilesAreLookedUpAfterTheManifest()
    {
        const QByteArray checked = "checked";
        const QByteArray hosted = "hosted on curseforge";
        // Its ids, 8 and 80, must not turn up in the look-up body, because server-only entries are
        // dropped before CurseForge is asked.
        QJsonObject serverOnly = ftbCurseForgeFile("server.jar", 8, 80);
        serverOnly["serveronly"] = true;
        serveManifest(ftbManifest({ftbManifestFile("mods", "a.jar", serveFile("a.jar", checked), ftbSha1(checked)),
                                   serverOnly, ftbCurseForgeFile("c.jar", 3, 30),
                                   ftbManifestFile("config", "d.cfg", serveFile("d.cfg", "d"), "")}));
        // The record names the file c-1.0.jar while the manifest says c.jar, so the install has
        // two names to choose from.
        QJsonObject record = CurseForgeFixtures::file(30, 3, "2024-01-30", {}, "c-1.0.jar");
        record["downloadUrl"] = serveFile("c-1.0.jar", hosted);
        m_curseForge->serveData("POST", "/mods/files", QJsonArray{record});
        m_curseForge->serveData("POST", "/mods", QJsonArray{ftbCurseForgeProject(3, "c")});

        QCOMPARE(install(), QString("ok"));
        QStringList order;
        for (const LoopbackHttpServer::Request& request : m_host->requests())
            order << QString(request.method) + ' ' + request.path;
        QCOMPARE(order.first(), QString("GET /ftb/modpack/5/12"));
        // The two look-ups run side by side; every download comes after them.
        QStringList lookUps = order.mid(1, 2);
        // The look-ups may arrive in either order, so they are sorted before the comparison.
        lookUps.sort();
        QCOMPARE(lookUps, (QStringList{"POST /v1/mods", "POST /v1/mods/files"}));
        for (const QString& download : order.mid(3))
            QVERIFY2(download.startsWith("GET /files/"), qPrintable(download));
        for (const LoopbackHttpServer::Request& request : m_curseForge->requests()) {
            // Only file 30 is asked for, and the id travels as a string.
            if (request.path.endsWith("/mods/files"))
                QCOMPARE(QJsonDocument::fromJson(request.body).object(), (QJsonObject{{"fileIds", QJsonArray{"30"}}}));
        }
        // The manifest's name and folder, not CurseForge's file name.
        QCOMPARE(readFile(game("mods/c.jar")), hosted);
        QCOMPARE(readFile(game("mods/a.jar")), checked);
        QCOMPARE(readFile(game("config/d.cfg")), QByteArray("d"));
        QVERIFY(!QFileInfo::exists(game("mods/server.jar")));
        // One warning each for c.jar and d.cfg, whose manifest entries have no digest. a.jar has
        // one, and server.jar is never installed.
        QCOMPARE(m_warnings.size(), 2);
    }

    // The player's file lands only where it belongs, a record the dialog cannot match says so, and whatever is
    // left out is named.
    void blockedFilesAreAskedFor_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("supplied");
        QTest::addColumn<QJsonArray>("hashes");
        QTest::addColumn<bool>("modsLinkedOut");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("copied");
        QTest::addColumn<QString>("warning");
        // The "algo" value marks the digest kind: 1 for SHA-1, 2 for MD5.
        const QJsonArray sha1{QJsonObject{{"value", "0123456789abcdef0123456789abcdef01234567"}, {"algo", 1}}};
        const QJsonArray md5{QJsonObject{{"value", "0123456789abcdef0123456789abcdef"}, {"algo", 2}}};
        QTest::newRow("supplied") << true << true << sha1 << false << "ok" << true << "";
        QTest::newRow("skipped") << true << false << sha1 << false << "ok" << false
                                 << "The blocked file blocked-1.0.jar was not supplied and is missing from the "
                                    "instance.";
        // The file is on offer here, but the prompt returns false, and that aborts the whole
        // install instead of skipping one file.
        QTest::newRow("cancelled") << false << true << sha1 << false << "aborted" << false << "";
        QTest::newRow("only an MD5 digest")
            << true << true << md5 << false << "ok" << false
            << "CurseForge gives no SHA-1 digest for the blocked file blocked-1.0.jar, so no local file can be "
               "matched to it.";
        QTest::newRow("no digest") << true << true << QJsonArray() << false << "ok" << false
                                   << "CurseForge gives no SHA-1 digest for the blocked file blocked-1.0.jar";
        // The player supplies a matching file, yet the copy is refused because the target folder
        // has become a link. The install still succeeds, with a warning.
        QTest::newRow("the mods folder links out")
            << true << true << sha1 << true << "ok" << false
            << "One of the files has a path that leads to an arbitrary location (mods/blocked-1.0.jar).";
    }
    void blockedFilesAreAskedFor()
    {
        QFETCH(bool, accept);
        QFETCH(bool, supplied);
        QFETCH(QJsonArray, hashes);
        QFETCH(bool, modsLinkedOut);
        QFETCH(QString, result);
        QFETCH(bool, copied);
        QFETCH(QString, warning);
        // Two entries of one withheld file are one question.
        serveManifest(ftbManifest({ftbCurseForgeFile("b.jar", 4, 40), ftbCurseForgeFile("b-again.jar", 4, 40)}));
        QJsonObject record = CurseForgeFixtures::file(40, 4, "2024-01-30", {}, "blocked-1.0.jar");
        // A null address is what makes the file blocked: CurseForge knows it but gives no place to
        // download it from.
        record["downloadUrl"] = QJsonValue::Null;
        record["hashes"] = hashes;
        m_curseForge->serveData("POST", "/mods/files", QJsonArray{record});
        m_curseForge->serveData("POST", "/mods", QJsonArray{ftbCurseForgeProject(4, "blocked")});
        QTemporaryDir downloads;
        writeFile(downloads.filePath("blocked-1.0.jar"), "by hand");
        if (supplied)
            m_blocked.files.insert("blocked-1.0.jar", downloads.filePath("blocked-1.0.jar"));
        m_blocked.accept = accept;
        QTemporaryDir outside;
        if (modsLinkedOut) {
            // While the player is asked, the staged game folder's mods folder comes to lead out of it.
            m_blocked.whileAsked = [this, &outside] {
                // The staged instance's folder name is not known in advance, so every folder under
                // .tmp gets the link.
                const QDir staging(m_launcher->instancesPath() + "/.tmp");
                for (const QString& folder : staging.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                    const QString mods = staging.filePath(folder + "/.minecraft/mods");
                    // The parent has to exist before a link can be made in it, and nothing says
                    // .minecraft is there yet.
                    QDir().mkpath(QFileInfo(mods).absolutePath());
                    // QFile::link does not replace an existing entry, so a mods folder already
                    // staged has to go first.
                    QDir(mods).removeRecursively();
                    QFile::link(outside.path(), mods);
                }
            };
        }

        QCOMPARE(install("1.2", &m_blocked), result);
        QCOMPARE(m_blocked.asked.size(), 1);
        const BlockedMod asked = m_blocked.asked.first();
        QCOMPARE(asked.name, QString("blocked-1.0.jar"));
        QCOMPARE(asked.websiteUrl, QString("https://www.curseforge.invalid/minecraft/mc-mods/blocked/download/40"));
        // Only a SHA-1 digest reaches the dialog, which matches by it.
        const bool sha1 = !hashes.isEmpty() && hashes.first()["algo"] == 1;
        // With only an MD5 digest or none, the mod is still listed, but with an empty hash.
        QCOMPARE(asked.hash, sha1 ? hashes.first()["value"].toString() : QString());
        QCOMPARE(asked.targetFolder, QString("mods"));
        // Nothing may be written through the link. In the rows without a link the folder is simply
        // unused.
        QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        if (result == "ok")
            QCOMPARE(QFileInfo(game("mods/blocked-1.0.jar")).isFile(), copied);
        else
            QCOMPARE(m_launcher->instances()->count(), 0);
        // A supplied file gives no warning even though its manifest digest is empty. In the
        // cancelled row the list is just as init() left it.
        if (warning.isEmpty()) {
            QCOMPARE(m_warnings, QStringList());
        } else {
            QVERIFY2(std::any_of(m_warnings.begin(), m_warnings.end(),
                                 [&warning](const QString& line) { return line.contains(warning); }),
                     qPrintable(m_warnings.join('\n')));
        }
        // The player's download stays where it was.
        QCOMPARE(readFile(downloads.filePath("blocked-1.0.jar")), QByteArray("by hand"));
    }

    void aPackWithoutFilesStillMakesTheInstance()
    {
        serveManifest(ftbManifest({}));
        QCOMPARE(install(), QString("ok"));
        QVERIFY(QFileInfo(m_lastInstance + "/.minecraft").isDir());
        QCOMPARE(packComponents(m_lastInstance), QStringList{"net.minecraft 1.20.1 important"});
    }

    void refusedBeforeAnyDownload_data()
    {
        QTest::addColumn<QJsonObject>("file");
        QTest::addColumn<QString>("reason");
        // Well-formed but pointing at a port the test does not serve, so each row is refused for
        // its one bad part and not for the address.
        const QString good = "https://127.0.0.1:1/files/x.jar";
        QTest::newRow("a path that climbs out")
            << ftbManifestFile("../../../evil", "x.jar", good, "")
            << "One of the files has a path that leads to an arbitrary location (../../../evil/x.jar). This is a "
               "security risk and isn't allowed.";
        QTest::newRow("an absolute path") << ftbManifestFile("/etc", "x.jar", good, "") << "arbitrary location";
        QTest::newRow("a name with a separator")
            << ftbManifestFile("mods", "../x.jar", good, "") << "arbitrary location";
        QTest::newRow("a local file address")
            << ftbManifestFile("mods", "x.jar", "file:///etc/hostname", "") << "file:///etc/hostname";
        // A SHA-1 digest is 40 hexadecimal digits, so "abc" is turned down as malformed instead of
        // being treated as absent.
        QTest::newRow("a digest that is none") << ftbManifestFile("mods", "x.jar", good, "abc") << "abc";
        // The empty address drops the url key, and no curseforge key is added, which leaves no
        // source at all.
        QTest::newRow("neither address nor CurseForge file")
            << ftbManifestFile("mods", "x.jar", "", "")
            << "Invalid manifest: There's no information available to download the file 'x.jar'!";
    }
    void refusedBeforeAnyDownload()
    {
        QFETCH(QJsonObject, file);
        QFETCH(QString, reason);
        // The valid file stands first in the manifest. If entries were checked one by one while
        // downloading, it would be fetched before the bad one was found; zero file requests show
        // that the whole list is checked first.
        const QJsonObject fine = ftbManifestFile("mods", "fine.jar", serveFile("fine.jar", "f"), "");
        serveManifest(ftbManifest({fine, file}));
        const QString result = install();
        QVERIFY2(result.contains(reason), qPrintable(result));
        QCOMPARE(fileRequests(), 0);
        QCOMPARE(m_launcher->instances()->count(), 0);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("requests");
        // The name is looked up in the pack's own version list, so the failure comes with no
        // request sent. The other rows need exactly one, for the manifest.
        QTest::newRow("an unknown version") << "9.9" << QByteArray() << "Failed to find pack version 9.9" << 0;
        QTest::newRow("not JSON") << "1.2" << QByteArray("{\"id\":")
                                  << "Could not understand pack manifest:\nFTB answered with something unreadable."
                                  << 1;
        QTest::newRow("a required key missing")
            << "1.2" << QByteArray("{\"id\":12}") << "Could not understand pack manifest:\n'parent'" << 1;
        QTest::newRow("an array") << "1.2" << QByteArray("[]") << "Could not understand pack manifest:\nDocument" << 1;
    }
    void failures()
    {
        QFETCH(QString, version);
        QFETCH(QByteArray, manifest);
        QFETCH(QString, reason);
        QFETCH(int, requests);
        m_host->route("GET", "/ftb/modpack/5/12", Response::ok(manifest));
        const QString result = install(version);
        // Only the start is compared, so a reason may carry further detail after the expected
        // text.
        QVERIFY2(result.startsWith(reason), qPrintable(result));
        QCOMPARE(m_host->requests().size(), requests);
        QCOMPARE(m_launcher->instances()->count(), 0);
    }

    // A manifest of hundreds of files is read off the window's thread: a parse of its size there fails the test.
    void aLargeManifestIsReadOnThePool_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("curseForge");
        QTest::newRow("400 files with addresses") << 400 << false;
        QTest::newRow("300 CurseForge files") << 300 << true;
    }
    void aLargeManifestIsReadOnThePool()
    {
        QFETCH(int, files);
        QFETCH(bool, curseForge);
        QJsonArray entries;
        QJsonArray records;
        QJsonArray projects;
        for (int i = 0; i < files; ++i) {
            const QString name = QString("mod-%1.jar").arg(i);
            const QByteArray bytes = name.toUtf8();
            // Routed directly instead of through serveFile(): with files fetched one at a time,
            // 400 delays of 30 ms would use 12 of the 20 seconds install() allows.
            m_host->route("GET", "/files/" + name, Response::ok(bytes));
            const QString url = m_host->url("/files/" + name).toString();
            if (!curseForge) {
                entries.append(ftbManifestFile("./mods/", name, url, ftbSha1(bytes)));
                continue;
            }
            // Project and file ids come from separate ranges, 1000 to 1299 and 2000 to 2299 for
            // 300 files, so mixing up the two kinds would not go unnoticed.
            entries.append(ftbCurseForgeFile(name, 1000 + i, 2000 + i));
            QJsonObject record = CurseForgeFixtures::file(2000 + i, 1000 + i, "2024-01-30", {}, name);
            record["downloadUrl"] = url;
            records.append(record);
            projects.append(ftbCurseForgeProject(1000 + i, QString("p%1").arg(i)));
        }
        const QJsonObject manifest = ftbManifest(entries);
        // Makes sure the manifest really exceeds 65536 bytes; a smaller one would let the test
        // pass without exercising the large case.
        QVERIFY(QJsonDocument(manifest).toJson().size() > 64 * 1024);
        serveManifest(manifest);
        m_curseForge->serveData("POST", "/mods/files", records);
        m_curseForge->serveData("POST", "/mods", projects);

        QCOMPARE(install(), QString("ok"));
        QCOMPARE(fileRequests(), files);
        QCOMPARE(QDir(game("mods")).entryList(QDir::Files).size(), files);
        // Each body is the file's own name, so mod-399.jar, or mod-299.jar in the second row, also
        // shows that contents were not swapped.
        QCOMPARE(readFile(game(QString("mods/mod-%1.jar").arg(files - 1))),
                 QString("mod-%1.jar").arg(files - 1).toUtf8());
    }

    // An abort while the manifest is read ends the install once, aborted, and what the read found goes nowhere.
    void anAbortWhileReadingEndsOnce()
    {
        // 2000 entries keep the read busy for a while, so the abort has something to interrupt. No
        // CurseForge answers are set up, since none should be requested.
        QJsonArray entries;
        for (int i = 0; i < 2000; ++i)
            entries.append(ftbCurseForgeFile(QString("mod-%1.jar").arg(i), 1000 + i, 2000 + i));
        serveManifest(ftbManifest(entries));
        PackServices services;
        services.net = m_launcher->services().net();
        services.metadata = m_launcher->services().metadata();
        // Built by hand rather than through install(), because the test needs the inner task
        // itself to watch its status and abort it midway.
        auto* task =
            new FTB::PackInstallTask(services, nullptr, m_launcher->globalSettings(), ftbInstallablePack(), "1.2");
        task->setName(InstanceName("Sky Odyssey", "1.2"));
        std::unique_ptr<InstanceStaging> staging(m_launcher->instances()->wrapInstanceTask(task));
        QSignalSpy finished(staging.get(), &Task::finished);
        QSignalSpy aborted(staging.get(), &Task::aborted);
        QStringList statuses;
        connect(task, &Task::status, this, [&statuses, task](const QString& text) {
            statuses << text;
            // From the event loop, once the read has gone to the pool.
            if (text == "Reading the manifest...")
                QTimer::singleShot(0, task, [task] { QVERIFY(task->abort()); });
        });
        staging->start();
        QVERIFY(finished.wait(10000));
        // Lets the interrupted read finish on its worker thread. The short wait after it delivers
        // whatever the read posted back, so a second ending would be counted below.
        QVERIFY(Platform::workPool()->waitForDone(10000));
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(aborted.count(), 1);
        // Shows that the reading step was reached; the abort is triggered from that status alone.
        QVERIFY2(statuses.contains("Reading the manifest..."), qPrintable(statuses.join('|')));
        // This status would mean that the result of the aborted read had still been taken up.
        QVERIFY2(!statuses.contains("Resolving mods..."), qPrintable(statuses.join('|')));
        QCOMPARE(m_curseForge->requests().size(), 0);
        QCOMPARE(m_launcher->instances()->count(), 0);
    }

    void wrongBytesFailTheInstall()
    {
        // The download itself succeeds, but the manifest carries the digest of different bytes, so
        // only the checksum comparison can reject it.
        const QString url = serveFile("bad.jar", "other bytes");
        serveManifest(ftbManifest({ftbManifestFile("mods", "bad.jar", url, ftbSha1("expected bytes"))}));
        m_launcher->services().net()->manualRetries = 0;
        const QString result = install();
        QVERIFY(result != "ok");
        // The failure must come with a reason, and the half-built instance must not appear in the
        // list.
        QVERIFY(!result.isEmpty());
        QCOMPARE(m_launcher->instances()->count(), 0);
    }
};

QUILL_TEST(FTBPackInstallTaskTest)
#include "FTBPackInstallTaskTest.moc"
