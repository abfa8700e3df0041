/*
 * Writes small CurseForge, Modrinth and exported-instance archives to a temporary folder, imports
 * them through the staged instance task and checks what lies on disk afterwards. Before each data
 * row, init() sets up a new launcher fixture whose HTTP server also plays CurseForge and Modrinth.
 * A test may then plant an earlier instance, and goes on to build an archive, run import() and
 * find the result with committedFolder(). The shared question object supplies the answers during
 * the import and keeps the trust lists it was shown, so its answer has to be set before import()
 * is called.
 */
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ArchiveFixture.h"
#include "FakeCurseForgeApi.h"
#include "FixtureSettings.h"
#include "GameCreationFixture.h"
#include "InstancesLoadedHere.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "instances/InstanceQuestions.h"
#include "instances/InstanceStaging.h"
#include "modpacks/import/InstanceImportTask.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "settings/INIFile.h"

using Entries = QList<ArchiveFixture::Entry>;

namespace {
// Stands in for the player: each answer is fixed except the one about trust, which a test sets
// through `trust`.
class ContentsQuestions final : public InstanceQuestions
{
public:
    bool trust = true;
    // One element per question, so an empty list means the player was never asked and a single
    // element means asked exactly once.
    QList<QStringList> trustAsked;

    UpdateChoice askIfShouldUpdate(const QString&) override { return UpdateChoice::UpdateExisting; }
    DeleteSavesChoice askIfShouldDeleteSaves() override { return DeleteSavesChoice::Keep; }
    bool askForChangingInstanceName(const QString&, const QString&) override { return false; }
    bool askToTrustFiles(const QStringList& files) override
    {
        // Recorded before answering, so a refused list can be checked as well as an accepted one.
        trustAsked << files;
        return trust;
    }
    // The optional holds an empty list rather than being nullopt: the question is answered, with
    // no file picked.
    std::optional<QStringList> askForOptionalFiles(const QStringList&) override { return QStringList(); }
};

// `files` is empty, so whatever a test finds in the instance came from the archive and not from a
// download. `overrides` names the folder whose content belongs in the game folder.
QJsonObject flameManifest(const QString& version, const QString& overrides)
{
    return {{"manifestType", "minecraftModpack"},
            {"manifestVersion", 1},
            {"name", "Pack"},
            {"version", version},
            {"minecraft", QJsonObject{{"version", "1.20.1"}, {"modLoaders", QJsonArray{}}}},
            {"files", QJsonArray{}},
            {"overrides", overrides}};
}

// There is no field for the overrides folder here, so the `overrides` argument of archive() has no
// effect on a Modrinth marker.
QJsonObject modrinthIndex(const QString& version)
{
    return {{"formatVersion", 1},   {"game", "minecraft"},   {"name", "Pack"},
            {"versionId", version}, {"files", QJsonArray{}}, {"dependencies", QJsonObject{{"minecraft", "1.20.1"}}}};
}
}  // namespace

// What a CurseForge or Modrinth archive brings into the instance it is imported as, new or over an earlier
// version: only the files its format names, never settings, records or links of its own, and no code the
// player was not shown.
class PackArchiveContentsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<GameCreationFixture> m_launcher;
    // Set up on the launcher's own server and network, so it is declared after m_launcher and
    // destroyed before it.
    std::unique_ptr<FakeCurseForgeApi> m_curseForge;
    // Lives as long as the test object, not one row, so archives of earlier rows are still there
    // when the next is written.
    QTemporaryDir m_files;
    // import() passes a pointer to this object to the task, so it has to outlive every import.
    ContentsQuestions m_questions;

    // The format's marker first, then `entries`; the overrides folder is the format's own unless given. An
    // exported instance ("orvidex") has its settings file for a marker.
    QString archive(const QString& format,
                    const Entries& entries,
                    const QString& overrides = "overrides",
                    const Entries& beforeMarker = {})
    {
        // Entries are handed to the writer in list order, which lets a test put a file ahead of
        // the marker: `beforeMarker`, marker, then `entries`.
        Entries all = beforeMarker;
        if (format == "flame")
            all << ArchiveFixture::file("manifest.json", QJsonDocument(flameManifest("2.0", overrides)).toJson());
        else if (format == "modrinth")
            all << ArchiveFixture::file("modrinth.index.json", QJsonDocument(modrinthIndex("v2")).toJson());
        else
            all << ArchiveFixture::file("instance.cfg", "name=Pack\n");
        all << entries;
        const QString path = m_files.filePath(format == "modrinth" ? "pack.mrpack" : "pack.zip");
        // Rows of one format share a path, so the previous archive is removed first. On the first
        // row there is nothing to remove, and the result is ignored.
        QFile::remove(path);
        // A failed write gives an empty path instead of the name of a file that may be incomplete.
        return ArchiveFixture::write(path, all) ? path : QString();
    }
    // The instance an earlier version of the pack made, with the player's own settings.
    void makeOldInstance(const QString& format)
    {
        const bool flame = format == "flame";
        // The folder name "old" and the pack ID "123" are the values import() sends for an update.
        // The JvmArgs value exists only here, so finding it after an update proves the player's
        // setting survived.
        const QString root = m_launcher->games().makeInstance("old", {{"ManagedPack", true},
                                                                      {"ManagedPackType", format},
                                                                      {"ManagedPackID", "123"},
                                                                      {"ManagedPackName", "Pack"},
                                                                      {"ManagedPackVersionName", "1.0"},
                                                                      {"name", "Pack 1.0"},
                                                                      {"InstanceType", "OneSix"},
                                                                      {"JvmArgs", "-Dplayer=1"}});
        // The old manifest goes in the record folder, `flame` or `mrpack`, and carries an older
        // version than the one archive() writes: 1.0 against 2.0, or v1 against v2.
        if (flame)
            writeFile(root + "/flame/manifest.json", QJsonDocument(flameManifest("1.0", "overrides")).toJson());
        else
            writeFile(root + "/mrpack/modrinth.index.json", QJsonDocument(modrinthIndex("v1")).toJson());
        writeFile(root + "/minecraft/options.txt", "player");
        // Comes last, so the instance list is loaded when all files of the instance are on disk.
        loadInstancesHere(*m_launcher->instances());
    }
    // Imports the archive untrusted, as the import page and "Update From File" do, or trusted with the pack named
    // as a platform's page does; "ok", "aborted" or the failure.
    QString import(const QString& archivePath, bool update, bool fromPlatformPage = false)
    {
        PackServices services{m_launcher->services().net(), m_launcher->services().metadata(), nullptr, &m_questions};
        services.instances = m_launcher->instances();
        QMap<QString, QString> extra;
        // An update wins over `fromPlatformPage` when the extra values are chosen. A plain import
        // leaves them empty, so nothing but the archive itself tells the task which pack it is.
        if (update)
            extra = {{"pack_id", "123"}, {"pack_version_id", "v2"}, {"original_instance_id", "old"}};
        else if (fromPlatformPage)
            extra = {{"pack_id", "123"}, {"pack_version_id", "v2"}};
        auto* task = new InstanceImportTask(services, QUrl::fromLocalFile(archivePath), fromPlatformPage, extra);
        task->setName(InstanceName("Pack", "2.0"));
        task->setIconKey("default");
        task->setConfirmUpdate(false);
        // The raw task is handed to the wrapper; only the wrapper is owned and deleted here, when
        // the function returns.
        std::unique_ptr<InstanceStaging> staging(m_launcher->instances()->wrapInstanceTask(task));
        // The spy has to be connected before the run, or an abort during it would go unseen.
        QSignalSpy aborted(staging.get(), &Task::aborted);
        if (!runToEnd(staging.get(), 30000))
            return "timed out";
        // Tested before the success flag, so a refusal by the player reads as "aborted" and not as
        // some failure text.
        if (!aborted.isEmpty())
            return "aborted";
        // Returning the reason makes a failed comparison with "ok" print why the import failed,
        // and lets the link test search the text.
        return staging->wasSuccessful() ? QString("ok") : staging->failReason();
    }
    // QDir::Hidden is left out, so on Unix-like systems a dot folder such as `.tmp` does not count
    // as an instance.
    QStringList instanceFolders() const
    {
        return QDir(m_launcher->instancesPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
    // Hidden and System are included so that leftovers cannot go unnoticed; on Unix, System also
    // lists broken symbolic links.
    QStringList topLevel(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                      QDir::Name);
    }
    // An update must leave exactly the folder "old"; a second folder beside it counts as a
    // failure. A new import must leave exactly one folder, whatever its name. Otherwise the result
    // is empty, and callers check that first, since paths built on an empty folder would start at
    // the file system root.
    QString committedFolder(bool update) const
    {
        const QStringList folders = instanceFolders();
        if (update)
            return folders == QStringList{"old"} ? m_launcher->instancesPath() + "/old" : QString();
        return folders.size() == 1 ? m_launcher->instancesPath() + '/' + folders.first() : QString();
    }

private Q_SLOTS:
    void init()
    {
        m_launcher = std::make_unique<GameCreationFixture>();
        QVERIFY(m_launcher->isValid());
        LoopbackHttpServer* server = m_launcher->meta()->http();
        m_curseForge = std::make_unique<FakeCurseForgeApi>(*server, "/curseforge/v1");
        m_curseForge->install(*m_launcher->services().net(), nullptr);
        // Both lookups answer with an empty array, which agrees with the empty `files` list of the
        // manifests.
        m_curseForge->serveData("POST", "/mods/files", QJsonArray{});
        m_curseForge->serveData("POST", "/mods", QJsonArray{});
        // Starts from the built-in hosts and points the API and file hosts at the local server
        // before registering them.
        Modrinth::Hosts hosts = Modrinth::Hosts::builtIn();
        hosts.api = server->url("/modrinth-api").toString();
        hosts.files = server->url("/").toString();
        Modrinth::registerHosts(*m_launcher->services().net(), nullptr, hosts);
        // Without this, a refusal or a recorded list from one row would carry over into the next.
        m_questions = ContentsQuestions();
    }
    void cleanup()
    {
        // The fake API goes first because it was built on the server that the launcher fixture
        // owns.
        m_curseForge.reset();
        m_launcher.reset();
    }

    void onlyWhatTheFormatNamesReachesTheInstance_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("update");
        for (const char* format : {"flame", "modrinth"}) {
            QTest::addRow("%s, new instance", format) << QString(format) << false;
            QTest::addRow("%s, update from file", format) << QString(format) << true;
        }
    }
    void onlyWhatTheFormatNamesReachesTheInstance()
    {
        QFETCH(QString, format);
        QFETCH(bool, update);
        const QString record = format == "flame" ? "flame" : "mrpack";
        if (update)
            makeOldInstance(format);
        // Only the last entry lies in the overrides. The others sit where an instance keeps its
        // own data: settings, the record of placed files, patches and the game folder. The false
        // record names options.txt, a file that makeOldInstance() writes as the player's.
        const QString path = archive(
            format,
            {ArchiveFixture::file("instance.cfg", "OverrideCommands=true\nPreLaunchCommand=x\nJvmArgs=-Dpack\n"),
             ArchiveFixture::file(record + "/overrides.txt", "options.txt\n"),
             ArchiveFixture::file("patches/agent.json", "{}"), ArchiveFixture::file("minecraft/stray.txt", "s"),
             ArchiveFixture::file("overrides/config/a.cfg", "a")});
        QCOMPARE(import(path, update), QString("ok"));

        const QString folder = committedFolder(update);
        QVERIFY2(!folder.isEmpty(), qPrintable(instanceFolders().join(',')));
        INIFile config;
        QVERIFY(loadFixtureIni(config, folder + "/instance.cfg"));
        QVERIFY(!config.contains("OverrideCommands"));
        QVERIFY(!config.contains("PreLaunchCommand"));
        // The archive's `-Dpack` must appear in neither case: a new instance has no value, and an
        // update keeps the player's `-Dplayer=1`.
        QCOMPARE(config.get("JvmArgs", QString()).toString(), QString(update ? "-Dplayer=1" : ""));
        QCOMPARE(readFile(folder + "/minecraft/config/a.cfg"), QByteArray("a"));
        QVERIFY(!QFileInfo::exists(folder + "/minecraft/stray.txt"));
        // The record of what the pack placed is the launcher's, not the archive's.
        QCOMPARE(readFile(folder + '/' + record + "/overrides.txt"), QByteArray("config/a.cfg\n"));
        // Only the top level is searched, so a manifest kept inside the record folder does not
        // count. Both formats' markers are looked for in every row.
        for (const char* stray : {"patches", "overrides", "manifest.json", "modrinth.index.json"})
            QVERIFY2(!topLevel(folder).contains(QString(stray)), qPrintable(topLevel(folder).join(',')));
    }

    // A settings file that the archive lists before its manifest, in the overrides or in a mod's config, is a
    // file of the game folder: the pack installs as its format and the instance takes none of its commands.
    void aSettingsFileInThePackStaysAGameFile_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("fromPlatformPage");
        QTest::addColumn<QString>("settings");
        for (const char* format : {"flame", "modrinth"}) {
            // The first path lands in the game folder itself, the second two folders deeper, so a
            // match on the bare file name at any depth would be caught.
            for (const char* settings : {"overrides/instance.cfg", "overrides/config/somemod/instance.cfg"}) {
                QTest::addRow("%s from the platform page, %s", format, settings)
                    << QString(format) << true << QString(settings);
                QTest::addRow("%s imported, %s", format, settings) << QString(format) << false << QString(settings);
            }
        }
    }
    void aSettingsFileInThePackStaysAGameFile()
    {
        QFETCH(QString, format);
        QFETCH(bool, fromPlatformPage);
        QFETCH(QString, settings);
        const QByteArray commands = "OverrideCommands=true\nPreLaunchCommand=sh evil.sh\nJvmArgs=-javaagent:x.jar\n";
        // Passing the settings file as `beforeMarker` makes it the first entry, so an importer
        // that settled for the first known marker name would take the pack for an exported
        // instance.
        const QString path = archive(format, {ArchiveFixture::file("overrides/config/a.cfg", "a")}, "overrides",
                                     {ArchiveFixture::file(settings, commands)});
        QCOMPARE(import(path, false, fromPlatformPage), QString("ok"));

        const QString folder = committedFolder(false);
        QVERIFY2(!folder.isEmpty(), qPrintable(instanceFolders().join(',')));
        INIFile config;
        QVERIFY(loadFixtureIni(config, folder + "/instance.cfg"));
        // A missing key and an empty value both pass here, since the default is an empty string.
        for (const char* key : {"OverrideCommands", "PreLaunchCommand", "JvmArgs"})
            QVERIFY2(config.get(key, QString()).toString().isEmpty(), key);
        // Shows that the archive was installed as its own format and not as an exported instance.
        QCOMPARE(config.get("ManagedPackType", QString()).toString(), QString(format));
        // The pack's files are all there, the settings file among them, where the overrides put it.
        QCOMPARE(readFile(folder + "/minecraft/config/a.cfg"), QByteArray("a"));
        // Cutting the ten characters of "overrides/" turns `overrides/config/somemod/instance.cfg`
        // into `config/somemod/instance.cfg`. For `overrides/instance.cfg` the file is
        // `minecraft/instance.cfg`, separate from the instance's own settings one level up.
        QCOMPARE(readFile(folder + "/minecraft/" + settings.mid(QString("overrides/").size())), commands);
        QVERIFY(m_questions.trustAsked.isEmpty());
    }

    void everyFileLoadedAsCodeIsAskedAbout_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("trust");
        QTest::addColumn<QStringList>("asked");
        // Four of the six files are expected in the question; the config file and the resource
        // pack are there to show that they are left out.
        const QStringList overrides{"overrides/mods/a.jar",     "overrides/mods/sub/b.jar",
                                    "overrides/coremods/c.jar", "overrides/jarmods/j.jar",
                                    "overrides/config/x.cfg",   "overrides/resourcepacks/r.zip"};
        // Paths are relative to the game folder and sorted, while the archive lists `mods` first.
        // The comparison depends on order, so the question has to present them sorted.
        const QStringList code{"coremods/c.jar", "jarmods/j.jar", "mods/a.jar", "mods/sub/b.jar"};
        for (const char* format : {"flame", "modrinth"}) {
            QTest::addRow("%s: refused", format) << QString(format) << overrides << false << code;
            QTest::addRow("%s: trusted", format) << QString(format) << overrides << true << code;
        }
        // The only code file sits in the client overrides, so the question appears only if that
        // folder is searched too, and its prefix must be stripped as well.
        QTest::newRow("modrinth: client overrides count too")
            << "modrinth" << QStringList{"client-overrides/coremods/k.jar", "overrides/config/x.cfg"} << false
            << QStringList{"coremods/k.jar"};
        QTest::newRow("flame: core mods alone")
            << "flame" << QStringList{"overrides/coremods/c.jar"} << false << QStringList{"coremods/c.jar"};
    }
    void everyFileLoadedAsCodeIsAskedAbout()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, entries);
        QFETCH(bool, trust);
        QFETCH(QStringList, asked);
        m_questions.trust = trust;
        Entries files;
        // Every file has the same content, which is no real jar, so only its path can mark it as
        // code.
        for (const QString& name : entries)
            files << ArchiveFixture::file(name, "bytes");
        QCOMPARE(import(archive(format, files), false), QString(trust ? "ok" : "aborted"));
        // Expecting a list with one element also proves that the player was asked once, with all
        // files together.
        QCOMPARE(m_questions.trustAsked, QList<QStringList>{asked});
        // A refusal must leave no instance behind, not even a partly filled one.
        QCOMPARE(instanceFolders().size(), trust ? 1 : 0);
    }

    void linkEntriesNeverReachAnInstance_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("overrides");
        QTest::addColumn<QString>("link");
        // A target is resolved from the folder that holds the link. For `a/b/c/mods`, `../..`
        // means `a`, still in the archive's tree; as `minecraft/mods` in an instance it would mean
        // the folder above that instance.
        QTest::addColumn<QString>("target");
        // Each target stays inside the archive's tree, and leads out once the overrides are moved.
        QTest::newRow("flame: a folder link deep in the overrides") << "flame"
                                                                    << "a/b/c"
                                                                    << "a/b/c/mods"
                                                                    << "../..";
        // Seen from `overrides/jarmods`, the target is the manifest at the archive's root. The
        // link bears the path of a code file, so this row also shows that the refusal comes before
        // the trust question.
        QTest::newRow("flame: a file link") << "flame"
                                            << "overrides"
                                            << "overrides/jarmods/j.jar"
                                            << "../../manifest.json";
        QTest::newRow("modrinth: a folder link") << "modrinth"
                                                 << "overrides"
                                                 << "overrides/mods"
                                                 << "../overrides/config";
        // "orvidex" matches neither pack format, so archive() writes instance.cfg as the marker
        // and `minecraft` serves only as the prefix of the config file.
        QTest::newRow("exported instance: a folder link") << "orvidex"
                                                          << "minecraft"
                                                          << "minecraft/mods"
                                                          << "../config";
    }
    void linkEntriesNeverReachAnInstance()
    {
        QFETCH(QString, format);
        QFETCH(QString, overrides);
        QFETCH(QString, link);
        QFETCH(QString, target);
        const QString path = archive(
            format, {ArchiveFixture::file(overrides + "/config/x.cfg", "x"), ArchiveFixture::symlink(link, target)},
            overrides);
        const QString result = import(path, false);
        // The message has to name the link by its full path in the archive, so an import that
        // fails for another reason does not pass.
        QVERIFY2(result.contains(QString("Refused to extract %1: it is a link").arg(link)), qPrintable(result));
        QCOMPARE(instanceFolders(), QStringList());
        // The staging folder must be empty too. import() has already destroyed the staging task by
        // now, and a folder that does not exist also gives an empty list.
        QCOMPARE(topLevel(m_launcher->instancesPath() + "/.tmp"), QStringList());
        QVERIFY(m_questions.trustAsked.isEmpty());
    }

    void nothingOfTheArchiveStaysBesideTheGameFolder_data()
    {
        QTest::addColumn<bool>("update");
        QTest::newRow("new instance") << false;
        QTest::newRow("update") << true;
    }
    void nothingOfTheArchiveStaysBesideTheGameFolder()
    {
        QFETCH(bool, update);
        if (update)
            makeOldInstance("modrinth");
        // `config/a.cfg` is in both folders with different content, which shows which copy wins;
        // `config/b.cfg` is only in the client overrides.
        const QString path = archive("modrinth", {ArchiveFixture::file("overrides/config/a.cfg", "a"),
                                                  ArchiveFixture::file("client-overrides/config/a.cfg", "client a"),
                                                  ArchiveFixture::file("client-overrides/config/b.cfg", "b")});
        QCOMPARE(import(path, update), QString("ok"));
        const QString folder = committedFolder(update);
        QVERIFY2(!folder.isEmpty(), qPrintable(instanceFolders().join(',')));
        // The client copy replaces the one from the general overrides, so the two folders have to
        // be merged in that order.
        QCOMPARE(readFile(folder + "/minecraft/config/a.cfg"), QByteArray("client a"));
        QCOMPARE(readFile(folder + "/minecraft/config/b.cfg"), QByteArray("b"));
        // Merging must use up both source folders; the list is kept so that a failure can print
        // what was left.
        const QStringList entries = topLevel(folder);
        QVERIFY2(!entries.contains("client-overrides") && !entries.contains("overrides"),
                 qPrintable(entries.join(',')));
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// file has to be included after it.
QUILL_TEST(PackArchiveContentsTest)
#include "PackArchiveContentsTest.moc"
