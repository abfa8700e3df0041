/*
 * Installs CurseForge packs from end to end against fake CurseForge and Modrinth servers on the
 * loopback, then looks at the files, the settings and the requests made. addFile and m_projects
 * describe what CurseForge knows, serveApi publishes it, and create runs FlameCreationTask over a
 * staging folder holding the manifest. Tests that need an archive, a commit or the removal of the
 * staging folder wrap their task in InstanceStaging instead. FlameQuestions and FlameBlockedPrompt
 * give the player's answers and record what was asked. init rebuilds this state before each row,
 * except for the scratch folder.
 */
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <optional>

#include <sys/stat.h>

#include "ArchiveFixture.h"
#include "CurseForgeFixtures.h"
#include "FakeCurseForgeApi.h"
#include "FakeModrinthApi.h"
#include "FixtureSettings.h"
#include "FolderSnapshot.h"
#include "GameCreationFixture.h"
#include "GameVersionsMeta.h"
#include "InstancesLoadedHere.h"
#include "LogCapture.h"
#include "PackSyncProbe.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "WorldFixture.h"
#include "filesystem/FileIO.h"
#include "instances/InstanceQuestions.h"
#include "instances/InstanceStaging.h"
#include "modpacks/BlockedMod.h"
#include "modpacks/curseforge/FlameCreationTask.h"
#include "modpacks/import/InstanceImportTask.h"
#include "settings/INIFile.h"
#include "tasks/DurableWrites.h"
#include "util/MainThreadCheck.h"

using Response = LoopbackHttpServer::Response;

namespace {
// What the commit of `task` was left to put on disk and placed in the instance at `instanceRoot`, relative to the
// staging folder, sorted: looked at once the commit ran, which takes the launcher's own writes in last.
QStringList committedUnsynced(const InstanceTask& task, const QString& instanceRoot)
{
    // Stays in force until the function returns, so it stands before the file look-ups below,
    // which run on the test's own thread.
    const MainThreadCheck::AllowedHere looking;
    QStringList left;
    // A staged path is turned into a relative one and looked up under the instance root. One
    // without a counterpart there was not placed in the instance and is left out.
    for (const QString& path : task.unsyncedStagedFiles()) {
        const QString relative = QDir(task.stagingPath()).relativeFilePath(path);
        if (QFileInfo::exists(instanceRoot + '/' + relative))
            left << relative;
    }
    // Sorted so that callers can compare with a fixed list, whatever order the task reports its
    // files in.
    left.sort();
    return left;
}

// Answers from fields a test sets before the run, and keeps the lists it was asked about in the
// order they came. By default files are trusted, and the optional files are answered with an empty
// list, meaning none was chosen. std::nullopt is a different answer: the player refused, and the
// install ends as aborted.
class FlameQuestions final : public InstanceQuestions
{
public:
    bool trust = true;
    std::optional<QStringList> optionalAnswer = QStringList();
    QList<QStringList> trustAsked;
    QList<QStringList> optionalAsked;
    // Runs while a question is open, as the window's own events do under a dialog.
    std::function<void()> whileAsked;

    // CreateNew would turn an update into a second instance. The update tests therefore name the
    // old instance when they build the task and call setConfirmUpdate(false).
    UpdateChoice askIfShouldUpdate(const QString&) override { return UpdateChoice::CreateNew; }
    DeleteSavesChoice askIfShouldDeleteSaves() override { return DeleteSavesChoice::Keep; }
    bool askForChangingInstanceName(const QString&, const QString&) override { return false; }
    bool askToTrustFiles(const QStringList& files) override
    {
        trustAsked << files;
        // Runs after the list is recorded and before the answer is given, so an abort made in the
        // callback reaches the install while it still waits for this question.
        if (whileAsked)
            whileAsked();
        return trust;
    }
    std::optional<QStringList> askForOptionalFiles(const QStringList& files) override
    {
        optionalAsked << files;
        if (whileAsked)
            whileAsked();
        return optionalAnswer;
    }
};

// Supplies each blocked file from `localFiles` by name, as the player would through the dialog.
class FlameBlockedPrompt final : public BlockedModsPrompt
{
public:
    bool accept = true;
    // Passed on with each file supplied. When true, the player's own file is to go once the
    // instance is committed; when false, it stays where it is.
    bool move = false;
    QMap<QString, QString> localFiles;
    QList<BlockedMod> shown;
    QString title;
    std::function<void()> whileShown;

    // The result goes back through mods, which is changed in place. A name without an entry in
    // localFiles stays unmatched, as if the player had skipped it. The key is the name the pack
    // gives, in exact case: "Foo.jar" may well lead to a local file called foo.jar.
    bool supplyBlockedMods(const QString& dialogTitle, const QString&, QList<BlockedMod>& mods, const QString&) override
    {
        title = dialogTitle;
        for (BlockedMod& mod : mods) {
            if (localFiles.contains(mod.name)) {
                mod.matched = true;
                mod.localPath = localFiles.value(mod.name);
                mod.move = move;
            }
        }
        // Copied after the loop, so a test sees the matches as well as what the install asked for.
        shown = mods;
        if (whileShown)
            whileShown();
        return accept;
    }
};

// The hex digits are lower case. The same text goes into a file record and is compared with the
// hash shown for a blocked file.
QString sha1Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

QJsonObject projectOfClass(int id, const QString& slug, int classId)
{
    // The name is the slug in upper case, which keeps the two apart: metadata files are named
    // after the slug, as in a-mod.pw.toml.
    QJsonObject project = CurseForgeFixtures::project(id, slug, slug.toUpper());
    project.insert("classId", classId);
    return project;
}

// A resource pack archive: it is identified as one, whatever folder the pack gives it.
QByteArray resourcePackBytes(const QString& scratch)
{
    const QString path = scratch + "/rp.zip";
    // Both entries count. pack.mcmeta stands at the root of data packs too, while an assets folder
    // beside it marks a resource pack.
    ArchiveFixture::write(path,
                          {ArchiveFixture::file("pack.mcmeta", R"({"pack":{"pack_format":15,"description":"x"}})"),
                           ArchiveFixture::file("assets/minecraft/lang/x.json", "{}")});
    return readFile(path);
}
}  // namespace

// CurseForge packs made into instances: the manifest's components, memory, icon and managed-pack data, the
// overrides, and the file stage (optional, blocked, checked downloads, re-homing, metadata).
class FlameCreationTaskTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<GameCreationFixture> m_launcher;
    // Both fakes are built on the HTTP server that m_launcher owns. Members are destroyed in
    // reverse order, so declaring the fakes after it lets them go first, in the same order as in
    // cleanup.
    std::unique_ptr<FakeCurseForgeApi> m_curseForge;
    std::unique_ptr<FakeModrinthApi> m_modrinth;
    std::unique_ptr<QTemporaryDir> m_staging;
    // Lives as long as the test object, not for one row. Files written here are still there in
    // later tests, which overwrite them or use a subfolder of their own.
    QTemporaryDir m_scratch;
    FlameQuestions m_questions;
    FlameBlockedPrompt m_blocked;
    // In MiB. services() hands out a function that reads this field when the task asks, so it has
    // to be set before the run.
    quint64 m_ram = 16384;
    // The two answers an install gets from CurseForge: the file records here and the projects
    // below. Changing the arrays does not reach the server until serveApi is called.
    QJsonArray m_fileRecords;
    QJsonArray m_projects;

    LoopbackHttpServer* server() { return m_launcher->meta()->http(); }

    // The prompts are passed as pointers to members and the memory function captures this, so a
    // task must not outlive the test object. Tests that update an instance, or compare with an
    // update, set the instance list on the copy they get.
    PackServices services()
    {
        PackServices services{m_launcher->services().net(), m_launcher->services().metadata(), nullptr, &m_questions,
                              &m_blocked};
        services.totalRamMiB = [this] { return m_ram; };
        services.platforms = m_launcher->services().platforms();
        return services;
    }

    // A file CurseForge serves from the loopback server, with the SHA-1 of `bytes`.
    void addFile(int fileId, int projectId, const QString& name, const QByteArray& bytes, bool blocked = false)
    {
        QJsonObject record = CurseForgeFixtures::file(fileId, projectId, "2024-01-10", {"1.20.1", "Forge"}, name);
        record.insert("fileName", name);
        // Slashes become underscores in the address alone. "../../evil.jar" as file 10 is served
        // at /dl/10/.._.._evil.jar, while the record keeps the name as given.
        const QString path = QString("/dl/%1/%2").arg(fileId).arg(QString(name).replace('/', '_'));
        // A null address in the record is what makes the file blocked. The route further down is
        // set either way, so a request made in spite of it would still be answered and counted.
        if (blocked)
            record.insert("downloadUrl", QJsonValue::Null);
        else
            record.insert("downloadUrl", server()->url(path).toString());
        // Here algo 1 goes with a SHA-1; suppliedBlockedFilesGoOnlyWithTheCommit pairs 2 with an
        // MD5.
        record.insert("hashes", QJsonArray{QJsonObject{{"value", sha1Hex(bytes)}, {"algo", 1}}});
        server()->route("GET", path, Response::ok(bytes));
        m_fileRecords.append(record);
    }
    // Hands over the arrays as they are at this moment. create calls it by itself; a test that
    // builds its own task calls it after the last addFile and before the task starts, or
    // CurseForge would answer without the files.
    void serveApi()
    {
        m_curseForge->serveData("POST", "/mods/files", m_fileRecords);
        m_curseForge->serveData("POST", "/mods", m_projects);
    }

    static QJsonObject manifest(const QJsonObject& minecraft, const QJsonArray& files, const QJsonObject& extra = {})
    {
        QJsonObject root{{"manifestType", "minecraftModpack"},
                         {"manifestVersion", 1},
                         {"minecraft", minecraft},
                         {"name", "Pack"},
                         {"version", "1.0"},
                         {"files", files}};
        // Merged last, so a key in extra replaces the default: {"version": "0.9"} makes the older
        // pack the update tests start from, and {"name": ...} renames the pack for the icon tests.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            root.insert(it.key(), it.value());
        return root;
    }
    static QJsonObject fileEntry(int projectId, int fileId, bool required = true)
    {
        return {{"projectID", projectId}, {"fileID", fileId}, {"required", required}};
    }

    // Runs the installer over the staging folder holding `root` as its manifest; "ok" or the failure.
    QString create(const QJsonObject& root,
                   bool trusted = true,
                   const QString& managedId = {},
                   QStringList* warnings = nullptr,
                   const QString& iconKey = "default")
    {
        // FlameCreationTask takes the manifest from the staging folder and not from an archive, so
        // the file has to be there before the task runs.
        writeFile(m_staging->filePath("manifest.json"), QJsonDocument(root).toJson());
        serveApi();
        // The version id goes along with a pack id. Without a managed id both stay empty, as for a
        // pack the player brought as a file.
        auto task = makeShared<FlameCreationTask>(services(), m_staging->path(), m_launcher->globalSettings(), trusted,
                                                  managedId, managedId.isEmpty() ? QString() : "v1");
        task->setName(InstanceName("Pack", "1.0"));
        task->setIconKey(iconKey);
        QSignalSpy aborted(task.get(), &Task::aborted);
        // The limit of 30 seconds gives a hanging task a result of its own, "timed out", instead
        // of blocking the run.
        if (!runToEnd(task.get(), 30000))
            return "timed out";
        if (warnings)
            *warnings = task->warnings();
        // An abort is known by its signal and is asked about before success, so it is not mistaken
        // for a failure with some reason text.
        if (!aborted.isEmpty())
            return "aborted";
        return task->wasSuccessful() ? QString("ok") : task->failReason();
    }
    QString staged(const QString& path) const { return m_staging->filePath(path); }
    // CurseForge serving that one mod with `bytes`.
    void serveOneMod(const QByteArray& bytes = "a")
    {
        addFile(10, 1, "a.jar", bytes);
        m_projects = {projectOfClass(1, "a", 6)};
        serveApi();
    }
    // The manifest of a pack of one mod, file 10 of project 1.
    static QByteArray oneModManifest(const QJsonObject& extra = {})
    {
        return QJsonDocument(manifest({{"version", "1.20.1"}}, {fileEntry(1, 10)}, extra)).toJson();
    }
    // The import of a pack archive holding `entries`, named as the pack pages name it; null when the archive
    // could not be written. The staging task that wraps it owns it.
    InstanceImportTask* importOf(const QList<ArchiveFixture::Entry>& entries,
                                 const PackServices& packServices,
                                 const QMap<QString, QString>& extra = {})
    {
        // The archive has a fixed name, so a later import in the same run overwrites the earlier
        // one. Any content a test needs has to be passed in entries.
        const QString archive = m_scratch.filePath("pack.zip");
        if (!ArchiveFixture::write(archive, entries))
            return nullptr;
        // Passed as trusted, so no question about the pack's own jars comes up. Tests about that
        // question build the import task themselves and pass false.
        auto* task = new InstanceImportTask(packServices, QUrl::fromLocalFile(archive), true, extra);
        task->setName(InstanceName("Pack", "1.0"));
        task->setIconKey("default");
        return task;
    }
    // The import of a pack of one mod, served, whose archive holds `other` beside the manifest.
    InstanceImportTask* importOfServedMod(const ArchiveFixture::Entry& other)
    {
        // The records are served before the task exists, because the import asks CurseForge while
        // the archive is still being extracted.
        serveOneMod();
        return importOf({ArchiveFixture::file("manifest.json", oneModManifest()), other}, services());
    }
    // Every path below the staging folder, sorted.
    QStringList stagingContents() const
    {
        const MainThreadCheck::AllowedHere looking;
        return folderSnapshot(m_staging->path()).keys();
    }
    // Gives an invalid QVariant when the key is absent, and the text "no instance.cfg" when the
    // file cannot be loaded. memoryFollowsTheMachine depends on the first to tell a setting that
    // was not written from one that is 0.
    QVariant instanceSetting(const QString& key) const
    {
        // The staged settings are written on the pool.
        DurableWrites::waitForAll(10000);
        INIFile config;
        if (!loadFixtureIni(config, staged("instance.cfg")))
            return "no instance.cfg";
        return config.get(key, QVariant());
    }

private Q_SLOTS:
    // The order counts: the launcher fixture comes first, since both fakes are built on its server
    // and installed on its network object. Qt Test calls this before each row of a table too, so
    // no row sees the files or answers of the one before.
    void init()
    {
        m_launcher = std::make_unique<GameCreationFixture>();
        QVERIFY(m_launcher->isValid());
        // Added to the versions the fixture brings and published with them. It does not change
        // what "recommended" means for Forge, which still gives 47.1.0 in
        // loadersChooseTheComponents.
        m_launcher->meta()->addVersion("net.minecraftforge",
                                       {"47.2.0", "release", "2023-09-01T00:00:00+00:00", false,
                                        GameVersionsMeta::madeFor("1.20.1"), QJsonObject{{"name", "Forge"}}});
        m_launcher->meta()->publish();
        m_curseForge = std::make_unique<FakeCurseForgeApi>(*server(), "/curseforge/v1");
        m_curseForge->install(*m_launcher->services().net(), nullptr);
        m_modrinth = std::make_unique<FakeModrinthApi>(*server());
        m_modrinth->install(*m_launcher->services().net(), nullptr);
        m_staging = std::make_unique<QTemporaryDir>();
        // Fresh objects also drop the callbacks an earlier test left behind. Those captured that
        // test's locals by reference and would be run on dead variables.
        m_questions = FlameQuestions();
        m_blocked = FlameBlockedPrompt();
        m_ram = 16384;
        m_fileRecords = {};
        m_projects = {};
    }
    // The reverse of init: the staging folder and the fakes go before the launcher, whose server
    // the fakes were built on.
    void cleanup()
    {
        m_staging.reset();
        m_modrinth.reset();
        m_curseForge.reset();
        m_launcher.reset();
    }

    // The broad case: overrides, a loader, a memory recommendation, a mod, a resource pack and an
    // optional file in one pack. The tests after it take up single rules, so a failure here
    // together with one of them points at that rule.
    void aForgePackBecomesAnInstance()
    {
        // 90% of 8000 MiB is 7200, which is less than the 8192 the manifest recommends. The limit
        // and its warning therefore both come into play.
        m_ram = 8000;
        writeFile(staged("overrides/config/a.cfg"), "setting");
        const QByteArray jar = "mod jar";
        addFile(10, 1, "a.jar", jar);
        addFile(20, 2, "look.zip", resourcePackBytes(m_scratch.path()));
        addFile(30, 3, "extra.jar", "optional jar");
        m_projects = {projectOfClass(1, "a-mod", 6), projectOfClass(2, "a-look", 12), projectOfClass(3, "extra", 6)};
        QStringList warnings;
        const QString result =
            create(manifest({{"version", "1.20.1"},
                             {"recommendedRam", 8192},
                             {"modLoaders", QJsonArray{QJsonObject{{"id", "forge-47.2.0"}, {"primary", true}}}}},
                            {fileEntry(1, 10), fileEntry(2, 20), fileEntry(3, 30, false)}),
                   true, "123", &warnings);
        QCOMPARE(result, QString("ok"));

        // The manifest is moved out of the root into flame/, the place where the update tests put
        // the one of the installed version.
        QVERIFY(QFileInfo::exists(staged("flame/manifest.json")));
        QVERIFY(!QFileInfo::exists(staged("manifest.json")));
        QCOMPARE(readFile(staged("minecraft/config/a.cfg")), QByteArray("setting"));
        // Lists the files that came from the overrides, one per line, relative to the game folder
        // and not to the staging folder.
        QCOMPARE(readFile(staged("flame/overrides.txt")), QByteArray("config/a.cfg\n"));
        QCOMPARE(packComponents(m_staging->path()),
                 (QStringList{"net.minecraft 1.20.1 important", "net.minecraftforge 47.2.0"}));
        QCOMPARE(instanceSetting("OverrideMemory").toBool(), true);
        QCOMPARE(instanceSetting("MaxMemAlloc").toInt(), 7200);
        QVERIFY(
            warnings.contains("The recommended memory of the modpack exceeds 90% of your system RAM—reducing it "
                              "from 8192 MiB to 7200 MiB!"));
        QCOMPARE(instanceSetting("ManagedPackType").toString(), QString("flame"));
        QCOMPARE(instanceSetting("ManagedPackID").toString(), QString("123"));
        // "v1" is the version id create sends along with a pack id, while the version name is the
        // manifest's own "1.0".
        QCOMPARE(instanceSetting("ManagedPackVersionID").toString(), QString("v1"));
        QCOMPARE(instanceSetting("ManagedPackVersionName").toString(), QString("1.0"));
        // create passes the icon key "default", which leaves the choice to the task. The name
        // "Pack" matches no special icon, so the platform's own is used.
        QCOMPARE(instanceSetting("iconKey").toString(), QString("flame"));

        QCOMPARE(readFile(staged("minecraft/mods/a.jar")), jar);
        QVERIFY(QFileInfo::exists(staged("minecraft/mods/.index/a-mod.pw.toml")));
        // A resource pack the pack put among the mods goes where it belongs, without mod metadata.
        QVERIFY(!QFileInfo::exists(staged("minecraft/mods/look.zip")));
        QVERIFY(QFileInfo::exists(staged("minecraft/resourcepacks/look.zip")));
        QVERIFY(!QFileInfo::exists(staged("minecraft/mods/.index/a-look.pw.toml")));
        // The optional file nobody chose is there, disabled, and still described.
        QCOMPARE(m_questions.optionalAsked, QList<QStringList>{QStringList{"mods/extra.jar"}});
        QCOMPARE(readFile(staged("minecraft/mods/extra.jar.disabled")), QByteArray("optional jar"));
        QVERIFY(QFileInfo::exists(staged("minecraft/mods/.index/extra.pw.toml")));
        // Two API requests and no Modrinth look-up: nothing was blocked.
        QCOMPARE(m_curseForge->requestCount(), 2);
        QCOMPARE(m_modrinth->requestCount(), 0);
        QVERIFY(m_blocked.title.isEmpty());
    }

    // A world the pack ships as an archive is unpacked into saves/ before the task ends.
    void worldArchivesAreUnpackedIntoSaves()
    {
        const QString worldZip = m_scratch.filePath("world.zip");
        const QByteArray level = WorldFixture::levelDat(WorldFixture::dataMembers("Island"));
        ArchiveFixture::write(worldZip, {ArchiveFixture::file("Island/level.dat", level),
                                         ArchiveFixture::file("Island/region/r.0.0.mca", QByteArray(4096, 'r'))});
        addFile(10, 1, "Island.zip", readFile(worldZip));
        m_projects = {projectOfClass(1, "island", 17)};
        QStringList warnings;
        // Starts before the run, so a warning about disk work on the main thread would be held
        // when the log is looked at. Unpacking a world is such work and has to stay on the pool.
        LogCapture log;
        const QString result = create(manifest({{"version", "1.20.1"}}, {fileEntry(1, 10)}), true, {}, &warnings);
        QCOMPARE(result, QString("ok"));
        QVERIFY(!log.contains(MainThreadCheck::warning));
        QCOMPARE(readFile(staged("minecraft/saves/Island/level.dat")), level);
        QCOMPARE(readFile(staged("minecraft/saves/Island/region/r.0.0.mca")), QByteArray(4096, 'r'));
        QVERIFY(!warnings.join('\n').contains("could not be installed"));
    }

    // The overrides text comes from the manifest, so it may name any path. One that climbs out, or
    // that names the staging folder itself, ends creation with an error. An absent folder gives a
    // warning and creation goes on, and an empty text is skipped in silence.
    void overridesMustStayInsideTheStagingFolder_data()
    {
        QTest::addColumn<QJsonValue>("overrides");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("warning");
        const QString arbitrary =
            "Error while creating new instance:\nThe overrides has a path that leads to an "
            "arbitrary location (%1). This is a security risk and isn't allowed.";
        QTest::newRow("climbing") << QJsonValue("../x") << arbitrary.arg("../x") << "";
        QTest::newRow("the staging folder itself") << QJsonValue(".") << arbitrary.arg(".") << "";
        QTest::newRow("absent folder") << QJsonValue("gone") << "ok"
                                       << "The specified overrides folder (gone) is missing. Maybe the modpack was "
                                          "already used before?";
        QTest::newRow("empty: skipped") << QJsonValue("") << "ok"
                                        << "";
    }
    void overridesMustStayInsideTheStagingFolder()
    {
        QFETCH(QJsonValue, overrides);
        QFETCH(QString, result);
        QFETCH(QString, warning);
        QStringList warnings;
        QCOMPARE(create(manifest({{"version", "1.20.1"}}, {}, {{"overrides", overrides}}), true, {}, &warnings),
                 result);
        if (!warning.isEmpty())
            QVERIFY2(warnings.contains(warning), qPrintable(warnings.join('\n')));
        // True for all four rows: the list of override files is written when overrides were taken
        // over, and here none were.
        QVERIFY(!QFileInfo::exists(staged("flame/overrides.txt")));
    }

    // The prefix picks the component and the rest is the version. For neoforge a game version in
    // between is cut out: "neoforge-1.20.1-47.1.100" gives 47.1.100, while "neoforge-20.4.80" has
    // none and stays 20.4.80. A bare prefix is still a known loader with an empty version, which
    // loadersChooseTheComponents expects to end creation. The prefix is matched by exact case.
    void loaderIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("version");
        QTest::newRow("forge") << "forge-47.2.0" << true << "net.minecraftforge"
                               << "47.2.0";
        QTest::newRow("neoforge with the game version") << "neoforge-1.20.1-47.1.100" << true << "net.neoforged"
                                                        << "47.1.100";
        QTest::newRow("neoforge") << "neoforge-20.4.80" << true << "net.neoforged"
                                  << "20.4.80";
        QTest::newRow("fabric") << "fabric-0.15.3" << true << "net.fabricmc.fabric-loader"
                                << "0.15.3";
        QTest::newRow("quilt") << "quilt-0.20.0" << true << "org.quiltmc.quilt-loader"
                               << "0.20.0";
        QTest::newRow("bare prefix") << "forge-" << true << "net.minecraftforge"
                                     << "";
        QTest::newRow("unknown") << "liteloader-1.0" << false << ""
                                 << "";
        QTest::newRow("prefix in other case") << "Forge-1" << false << ""
                                              << "";
    }
    void loaderIds()
    {
        QFETCH(QString, id);
        QFETCH(bool, known);
        QFETCH(QString, uid);
        QFETCH(QString, version);
        const std::optional<FlameCreationTask::Loader> loader = FlameCreationTask::loaderFromId(id);
        QCOMPARE(loader.has_value(), known);
        // An unknown id gives an empty optional, which must not be read; leaving here keeps the
        // next lines from doing so.
        if (!known)
            return;
        QCOMPARE(loader->uid, uid);
        QCOMPARE(loader->version, version);
    }

    // An empty components column means the components are not compared, as in the row where
    // creation fails before there is a finished instance. An unknown loader is no failure: it is
    // named in a warning and the instance has Minecraft alone.
    void loadersChooseTheComponents_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("components");
        QTest::addColumn<QString>("warning");
        QTest::newRow("an unknown loader is left out")
            << QStringList{"liteloader-1.0"} << "ok" << QStringList{"net.minecraft 1.20.1 important"}
            << "Unknown mod loader in manifest: liteloader-1.0";
        QTest::newRow("the last known loader wins")
            << QStringList{"fabric-0.14.20", "forge-47.2.0"} << "ok"
            << QStringList{"net.minecraft 1.20.1 important", "net.minecraftforge 47.2.0"} << "";
        // "recommended" is no version but a question to the loader's version list. Fabric takes
        // the first recommended entry, 0.14.21, whatever the game version, while Forge in the next
        // row takes the one for 1.20.1, which is 47.1.0.
        QTest::newRow("recommended fabric: first recommended")
            << QStringList{"fabric-recommended"} << "ok"
            << QStringList{"net.minecraft 1.20.1 important", "net.fabricmc.fabric-loader 0.14.21"} << "";
        QTest::newRow("recommended forge: for the game version")
            << QStringList{"forge-recommended"} << "ok"
            << QStringList{"net.minecraft 1.20.1 important", "net.minecraftforge 47.1.0"} << "";
        QTest::newRow("no loader version")
            << QStringList{"forge-"} << "No loader version set for modpack!" << QStringList{} << "";
    }
    void loadersChooseTheComponents()
    {
        QFETCH(QStringList, ids);
        QFETCH(QString, result);
        QFETCH(QStringList, components);
        QFETCH(QString, warning);
        QJsonArray loaders;
        for (const QString& id : ids)
            loaders.append(QJsonObject{{"id", id}});
        QStringList warnings;
        QCOMPARE(create(manifest({{"version", "1.20.1"}, {"modLoaders", loaders}}, {}), true, {}, &warnings), result);
        if (!components.isEmpty())
            QCOMPARE(packComponents(m_staging->path()), components);
        if (!warning.isEmpty())
            QVERIFY2(warnings.contains(warning), qPrintable(warnings.join('\n')));
    }

    // The limit is 90% of the machine's memory, cut to whole MiB: 8000 gives 7200, and 16384 gives
    // 14745.6 and so 14745. A machine size of 0 means unknown and leaves the recommendation as it
    // is. A recommendation of 0 writes no setting, which the invalid QVariant stands for.
    void memoryFollowsTheMachine_data()
    {
        QTest::addColumn<int>("recommended");
        QTest::addColumn<quint64>("ram");
        QTest::addColumn<QVariant>("maxMem");
        QTest::addColumn<bool>("warned");
        QTest::newRow("above the cap") << 8192 << quint64(8000) << QVariant(7200) << true;
        QTest::newRow("cap truncated") << 16000 << quint64(16384) << QVariant(14745) << true;
        QTest::newRow("below the cap") << 4096 << quint64(8000) << QVariant(4096) << false;
        QTest::newRow("machine size unknown: no cap") << 8192 << quint64(0) << QVariant(8192) << false;
        QTest::newRow("no recommendation") << 0 << quint64(8000) << QVariant() << false;
    }
    void memoryFollowsTheMachine()
    {
        QFETCH(int, recommended);
        QFETCH(quint64, ram);
        QFETCH(QVariant, maxMem);
        QFETCH(bool, warned);
        m_ram = ram;
        QStringList warnings;
        QCOMPARE(create(manifest({{"version", "1.20.1"}, {"recommendedRam", recommended}}, {}), true, {}, &warnings),
                 QString("ok"));
        // A value from an INI file may come back as text, so it is turned into an int to compare
        // like with like. An absent key is kept invalid and not turned into 0.
        QCOMPARE(
            instanceSetting("MaxMemAlloc").isValid() ? QVariant(instanceSetting("MaxMemAlloc").toInt()) : QVariant(),
            maxMem);
        // The switch is written together with the limit: without a limit the switch must be absent
        // too, or the instance would override the global memory setting with nothing.
        QCOMPARE(instanceSetting("OverrideMemory").isValid(), maxMem.isValid());
        const bool anyMemoryWarning =
            std::any_of(warnings.cbegin(), warnings.cend(), [](const QString& w) { return w.contains("90%"); });
        QCOMPARE(anyMemoryWarning, warned);
    }

    // The name is matched by case, so "FTB" gives the logo and "ftb" does not; a name without a
    // match gets the platform's icon. A key other than "default" is the player's choice and is not
    // replaced.
    void iconsFollowTheName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("iconKey");
        QTest::addColumn<QString>("icon");
        QTest::newRow("the community's packs") << "Halvercrest Pack"
                                               << "default"
                                               << "steve";
        QTest::newRow("FTB") << "FTB Revelation"
                             << "default"
                             << "ftb_logo";
        QTest::newRow("lower-case ftb") << "my ftb pack"
                                        << "default"
                                        << "flame";
        QTest::newRow("a chosen icon wins") << "FTB Revelation"
                                            << "grass"
                                            << "grass";
    }
    void iconsFollowTheName()
    {
        QFETCH(QString, name);
        QFETCH(QString, iconKey);
        QFETCH(QString, icon);
        // The game version ends in two dots here, and the component checked below is still 1.20.1:
        // dots at the end are removed before the version is used.
        QCOMPARE(create(manifest({{"version", "1.20.1.."}}, {}, {{"name", name}}), true, {}, nullptr, iconKey),
                 QString("ok"));
        QCOMPARE(instanceSetting("iconKey").toString(), icon);
        QCOMPARE(packComponents(m_staging->path()), QStringList{"net.minecraft 1.20.1 important"});
        // Without a pack id, the managed-pack data name only the platform and the instance.
        QCOMPARE(instanceSetting("ManagedPackID").toString(), QString());
        QCOMPARE(instanceSetting("ManagedPackName").toString(), QString("Pack 1.0"));
    }

    // The second file is fine and is not requested either, which shows that the names of the whole
    // pack are checked before the first download begins.
    void aFileNameLeavingItsFolderFailsBeforeAnyDownload()
    {
        addFile(10, 1, "../../evil.jar", "x");
        addFile(20, 2, "fine.jar", "y");
        m_projects = {projectOfClass(1, "evil", 6), projectOfClass(2, "fine", 6)};
        const QString result = create(manifest({{"version", "1.20.1"}}, {fileEntry(1, 10), fileEntry(2, 20)}));
        QCOMPARE(result, QString("Error while creating new instance:\nOne of the files has a path that leads to an "
                                 "arbitrary location (../../evil.jar). This is a security risk and isn't allowed."));
        QCOMPARE(server()->requestCount("/dl/20/fine.jar"), 0);
        QCOMPARE(server()->requestCount("/dl/10/.._.._evil.jar"), 0);
    }

    // No link comes from an archive; one already in the staging folder still carries no write out of it.
    void aLinkLeadingOutCarriesNoWrite_data()
    {
        // What a link leads to depends on what it replaces. On the way to the mod itself it ends
        // creation with an error, since the pack would lack that mod. A linked metadata folder or
        // jar mod is passed over and creation goes on.
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("result");
        QTest::newRow("the mods folder") << "overrides/mods"
                                         << ""
                                         << "Error while creating new instance:\nOne of the files has a path that "
                                            "leads to an arbitrary location (mods/a.jar). This is a security risk and "
                                            "isn't allowed.";
        QTest::newRow("the mod itself") << "overrides/mods/a.jar"
                                        << "secret.jar"
                                        << "Error while creating new instance:\nOne of the files has a path that "
                                           "leads to an arbitrary location (mods/a.jar). This is a security risk and "
                                           "isn't allowed.";
        QTest::newRow("the metadata folder") << "overrides/mods/.index"
                                             << ""
                                             << "ok";
        QTest::newRow("a jar mod") << "overrides/jarmods/j.jar"
                                   << "secret.jar"
                                   << "ok";
    }
    void aLinkLeadingOutCarriesNoWrite()
    {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(QString, result);
        QTemporaryDir outside;
        writeFile(outside.filePath("secret.jar"), "secret");
        // The parent folder comes first because QFile::link makes none. The link is placed under
        // overrides, so it reaches the game folder together with the pack's own files.
        QVERIFY(QDir().mkpath(QFileInfo(staged(link)).absolutePath()));
        // An empty target links to the outside folder itself, any other to the file of that name
        // in it.
        QVERIFY(QFile::link(target.isEmpty() ? outside.path() : outside.filePath(target), staged(link)));
        addFile(10, 1, "a.jar", "a");
        m_projects = {projectOfClass(1, "a", 6)};
        QCOMPARE(create(manifest({{"version", "1.20.1"}}, {fileEntry(1, 10)})), result);
        // Hidden entries are listed too, or a metadata folder named .index written through the
        // link would go unseen. The secret file must be the sole entry in all four rows.
        QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"secret.jar"});
        // The linked jar mod is not copied into the instance. A folder that does not exist gives
        // an empty list as well, so this holds for the rows without a jar mod.
        QCOMPARE(QDir(staged("jarmods")).entryList(QDir::Files), QStringList());
    }

    // The overrides' jar mods become components of the instance, copied into it, and their folder goes.
    void aPacksJarModsBecomeComponents()
    {
        writeFile(staged("overrides/jarmods/patch.jar"), "jar mod");
        addFile(10, 1, "a.jar", "a");
        m_projects = {projectOfClass(1, "a", 6)};
        QCOMPARE(create(manifest({{"version", "1.20.1"}}, {fileEntry(1, 10)})), QString("ok"));
        const QStringList components = packComponents(m_staging->path());
        // Minecraft and the jar mod, as the manifest names no loader.
        QCOMPARE(components.size(), 2);
        // The test relies just on how the component's name begins. The copy's file name is
        // likewise read from the folder and not assumed to be patch.jar.
        QVERIFY2(components.last().startsWith("custom.jarmod."), qPrintable(components.join(", ")));
        const QStringList copies = QDir(staged("jarmods")).entryList(QDir::Files);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(readFile(staged("jarmods/" + copies.first())), QByteArray("jar mod"));
        QVERIFY(!QFileInfo::exists(staged("minecraft/jarmods")));
    }

    // std::nullopt is not the same as an empty list: the empty list installs the optional file
    // disabled, as aForgePackBecomesAnInstance shows, while this one ends the task. The required
    // a.jar is not fetched either, since the question comes before the downloads.
    void refusingTheOptionalFilesAbortsBeforeAnyDownload()
    {
        addFile(10, 1, "a.jar", "a");
        addFile(20, 2, "extra.jar", "b");
        m_projects = {projectOfClass(1, "a", 6), projectOfClass(2, "extra", 6)};
        m_questions.optionalAnswer = std::nullopt;
        QCOMPARE(create(manifest({{"version", "1.20.1"}}, {fileEntry(1, 10), fileEntry(2, 20, false)})),
                 QString("aborted"));
        QCOMPARE(m_questions.optionalAsked, QList<QStringList>{QStringList{"mods/extra.jar"}});
        QCOMPARE(server()->requestCount("/dl/10/a.jar"), 0);
    }

    void wrongBytesFailNamingTheFile()
    {
        addFile(10, 1, "a.jar", "right bytes");
        // Replaces the route addFile set, while the record keeps the SHA-1 of "right bytes". Both
        // texts are 11 bytes long, so the length would not give the change away and the digest has
        // to.
        server()->route("GET", "/dl/10/a.jar", Response::ok("wrong bytes"));
        m_projects = {projectOfClass(1, "a", 6)};
        const QString result = create(manifest({{"version", "1.20.1"}}, {fileEntry(1, 10)}));
        QVERIFY2(result.startsWith("Error while creating new instance:\nCould not download a.jar"), qPrintable(result));
        // Bytes that fail the check must not be left under the mod's final name.
        QVERIFY(!QFileInfo::exists(staged("minecraft/mods/a.jar")));
    }

    // The player is asked when two things meet: the file has no digest to check and the pack did
    // not come from the platform. An entry whose value is empty counts as no digest. The last
    // column is about the warning, which is given in all cases without a digest, even when the
    // player then refuses.
    void aFileWithoutADigestIsNamedAndAskedAbout_data()
    {
        QTest::addColumn<QJsonArray>("hashes");
        QTest::addColumn<bool>("trustedSource");
        QTest::addColumn<bool>("playerTrusts");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("unchecked");
        const QJsonArray digest{QJsonObject{{"value", sha1Hex("unchecked")}, {"algo", 1}}};
        const QJsonArray none;
        const QJsonArray empty{QJsonObject{{"value", ""}, {"algo", 1}}};
        QTest::newRow("a digest, from outside") << digest << false << false << "ok" << false;
        QTest::newRow("no digest, from the platform") << none << true << false << "ok" << true;
        QTest::newRow("no digest, from outside, trusted") << none << false << true << "ok" << true;
        QTest::newRow("no digest, from outside, refused") << none << false << false << "aborted" << true;
        QTest::newRow("an empty digest, from outside, refused") << empty << false << false << "aborted" << true;
    }
    void aFileWithoutADigestIsNamedAndAskedAbout()
    {
        QFETCH(QJsonArray, hashes);
        QFETCH(bool, trustedSource);
        QFETCH(bool, playerTrusts);
        QFETCH(QString, result);
        QFETCH(bool, unchecked);
        addFile(10, 1, "a.jar", "unchecked");
        // toObject() gives a copy, so the changed record has to be put back into the array, and
        // that before create serves it.
        QJsonObject record = m_fileRecords.last().toObject();
        record.insert("hashes", hashes);
        m_fileRecords.replace(m_fileRecords.size() - 1, record);
        m_projects = {projectOfClass(1, "a", 6)};
        m_modrinth->serveJson("POST", "/version_files", "{}");
        m_questions.trust = playerTrusts;
        QStringList warnings;
        QCOMPARE(create(manifest({{"version", "1.20.1"}}, {fileEntry(1, 10)}), trustedSource, {}, &warnings), result);
        QCOMPARE(warnings.contains("The file a.jar comes without a digest; it is installed unchecked."), unchecked);
        // A list with one entry means one question about one file. A trusted source gets the
        // warning but no question.
        QCOMPARE(m_questions.trustAsked,
                 unchecked && !trustedSource ? QList<QStringList>{QStringList{"mods/a.jar"}} : QList<QStringList>());
        // A refusal comes before the downloads, so the file is not requested at all in the aborted
        // rows.
        QCOMPARE(server()->requestCount("/dl/10/a.jar"), result == "ok" ? 1 : 0);
    }

    // Skipping and cancelling differ: accepting the dialog without a file installs the rest and
    // names the missing one in a warning, while cancelling ends creation as a failure with the
    // text "Canceled" and not as an abort.
    void blockedFilesAreSuppliedByThePlayer_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("supplied");
        QTest::addColumn<QString>("result");
        QTest::newRow("supplied and accepted") << true << true << "ok";
        QTest::newRow("skipped") << true << false << "ok";
        QTest::newRow("cancelled") << false << true << "Error while creating new instance:\nCanceled";
    }
    void blockedFilesAreSuppliedByThePlayer()
    {
        QFETCH(bool, accept);
        QFETCH(bool, supplied);
        QFETCH(QString, result);
        const QByteArray bytes = "blocked content";
        addFile(10, 1, "Foo.jar", bytes, true);
        addFile(20, 2, "free.jar", "free");
        m_projects = {projectOfClass(1, "foo", 6), projectOfClass(2, "free", 6)};
        // Modrinth answers that it knows none of the hashes it is asked about, so the blocked file
        // cannot come from there and is left to the player.
        m_modrinth->serveJson("POST", "/version_files", "{}");
        // The player's file is foo.jar while the pack calls it Foo.jar. The copy in the instance
        // takes the pack's name.
        const QString local = m_scratch.filePath("Downloads/foo.jar");
        writeFile(local, bytes);
        if (supplied)
            m_blocked.localFiles.insert("Foo.jar", local);
        m_blocked.accept = accept;
        QStringList warnings;
        QCOMPARE(create(manifest({{"version", "1.20.1"}}, {fileEntry(1, 10), fileEntry(2, 20)}), true, {}, &warnings),
                 result);
        QCOMPARE(m_blocked.title, QString("Blocked mods found"));
        QCOMPARE(m_blocked.shown.size(), 1);
        QCOMPARE(m_blocked.shown[0].websiteUrl,
                 QString("https://www.curseforge.invalid/minecraft/mc-mods/foo/download/10"));
        // The hash comes from the file's record. It lets a dialog recognise a download by its
        // content, whatever name it has.
        QCOMPARE(m_blocked.shown[0].hash, sha1Hex(bytes));
        if (!accept) {
            // The dialog comes before the downloads, so cancelling leaves even the file that is
            // free to fetch unrequested.
            QCOMPARE(server()->requestCount("/dl/20/free.jar"), 0);
            return;
        }
        QCOMPARE(readFile(staged("minecraft/mods/free.jar")), QByteArray("free"));
        if (supplied) {
            QCOMPARE(readFile(staged("minecraft/mods/Foo.jar")), bytes);
            // move is false by default, so the player keeps the file after it was copied.
            QVERIFY(QFileInfo::exists(local));
            QVERIFY(QFileInfo::exists(staged("minecraft/mods/.index/foo.pw.toml")));
        } else {
            QVERIFY(!QFileInfo::exists(staged("minecraft/mods/Foo.jar")));
            QVERIFY(!QFileInfo::exists(staged("minecraft/mods/.index/foo.pw.toml")));
            QVERIFY2(warnings.join('\n').contains("Foo.jar"), qPrintable(warnings.join('\n')));
        }
    }

    // A blocked file is taken only as the file the player supplied itself: a link is not followed to what it
    // leads to, and a pipe or a folder under the name is no file to copy. The install goes on and names it.
    void aSuppliedLinkOrOtherKindIsRefusedAndNamed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a link to the right file") << "link";
        QTest::newRow("a pipe") << "pipe";
        QTest::newRow("a folder") << "folder";
    }
    void aSuppliedLinkOrOtherKindIsRefusedAndNamed()
    {
        QFETCH(QString, kind);
        const QByteArray bytes = "blocked content";
        addFile(10, 1, "Foo.jar", bytes, true);
        m_projects = {projectOfClass(1, "foo", 6)};
        m_modrinth->serveJson("POST", "/version_files", "{}");
        const QString real = m_scratch.filePath("elsewhere/foo.jar");
        writeFile(real, bytes);
        // The scratch folder is the whole run's: each row supplies from a folder of its own.
        const QString local = m_scratch.filePath("supplied-" + kind + "/foo.jar");
        // The folder is made apart from the entry itself, since neither a link nor a pipe can be
        // created in a folder that does not exist.
        QVERIFY(QDir().mkpath(m_scratch.filePath("supplied-" + kind)));
        if (kind == "link")
            QVERIFY(QFile::link(real, local));
        else if (kind == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(local).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkpath(local));
        m_blocked.localFiles.insert("Foo.jar", local);
        QStringList warnings;
        QCOMPARE(create(manifest({{"version", "1.20.1"}}, {fileEntry(1, 10)}), true, {}, &warnings), QString("ok"));
        // exists() follows a link and says no for one that leads nowhere, so isSymLink() is asked
        // as well: neither a copy nor a link may stand under the mod's name.
        QVERIFY(!QFileInfo::exists(staged("minecraft/mods/Foo.jar")) &&
                !QFileInfo(staged("minecraft/mods/Foo.jar")).isSymLink());
        QVERIFY(!QFileInfo::exists(staged("minecraft/mods/.index/foo.pw.toml")));
        QVERIFY2(warnings.contains("The file supplied for the blocked file Foo.jar (" + local +
                                   ") is a link or not a regular file, so it was not copied and Foo.jar is missing "
                                   "from the instance."),
                 qPrintable(warnings.join('\n')));
        // The file behind the link has to stay as it was.
        QCOMPARE(readFile(real), bytes);
    }

    // The player's download is copied in during the install; one to be moved goes only once the instance is
    // committed. A record without a SHA-1 cannot be matched by content, so nothing is taken for it.
    void suppliedBlockedFilesGoOnlyWithTheCommit_data()
    {
        // The original goes in one row alone, where it was to be moved, had a SHA-1 to match and
        // the install succeeded. If one of these is missing, the player keeps the file.
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("sha1");
        QTest::addColumn<bool>("downloadFails");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("originalKept");
        QTest::newRow("moved, committed") << true << true << false << true << false;
        QTest::newRow("moved, the install fails") << true << true << true << false << true;
        QTest::newRow("copied, committed") << false << true << false << true << true;
        QTest::newRow("no SHA-1 digest: missing, with a warning") << true << false << false << false << true;
    }
    void suppliedBlockedFilesGoOnlyWithTheCommit()
    {
        QFETCH(bool, move);
        QFETCH(bool, sha1);
        QFETCH(bool, downloadFails);
        QFETCH(bool, installed);
        QFETCH(bool, originalKept);
        const QByteArray bytes = "blocked content";
        addFile(10, 1, "Foo.jar", bytes, true);
        // The record gets an MD5 in place of the SHA-1, so it still has a digest, but not one that
        // the player's file is matched by.
        if (!sha1) {
            QJsonObject record = m_fileRecords.last().toObject();
            record["hashes"] = QJsonArray{QJsonObject{
                {"value", QString(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex())}, {"algo", 2}}};
            m_fileRecords.replace(m_fileRecords.size() - 1, record);
        }
        addFile(20, 2, "free.jar", "free");
        // The failure is put on the other file, so the blocked one has been supplied and accepted
        // by the time the install fails.
        if (downloadFails)
            server()->route("GET", "/dl/20/free.jar", Response::withStatus(500));
        m_projects = {projectOfClass(1, "foo", 6), projectOfClass(2, "free", 6)};
        m_modrinth->serveJson("POST", "/version_files", "{}");
        // Called after the records are final, because the import below is started without create.
        serveApi();
        const QString local = m_scratch.filePath("Downloads/Foo.jar");
        writeFile(local, bytes);
        m_blocked.localFiles.insert("Foo.jar", local);
        m_blocked.move = move;

        const QString archive = m_scratch.filePath("pack.zip");
        QVERIFY(ArchiveFixture::write(
            archive,
            {ArchiveFixture::file(
                "manifest.json",
                QJsonDocument(manifest({{"version", "1.20.1"}}, {fileEntry(1, 10), fileEntry(2, 20)})).toJson())}));
        auto* task = new InstanceImportTask(services(), QUrl::fromLocalFile(archive), true);
        task->setName(InstanceName("Pack", "1.0"));
        task->setIconKey("default");
        // InstanceStaging takes over the task, runs it in a staging folder and then commits the
        // result to the instances folder. Success has to be asked of it and not of the task, whose
        // own success comes before the commit.
        std::unique_ptr<InstanceStaging> staging(m_launcher->instances()->wrapInstanceTask(task));
        QVERIFY(runToEnd(staging.get(), 30000));
        QCOMPARE(staging->wasSuccessful(), !downloadFails);
        QCOMPARE(m_blocked.shown.size(), 1);
        // Without a SHA-1 the dialog is still shown, but with an empty hash.
        QCOMPARE(m_blocked.shown[0].hash.isEmpty(), !sha1);
        const QString jar = m_launcher->instancesPath() + "/Pack/minecraft/mods/Foo.jar";
        QCOMPARE(QFileInfo::exists(jar), installed);
        if (installed)
            QCOMPARE(readFile(jar), bytes);
        if (!sha1)
            QVERIFY2(staging->warnings().join('\n').contains("no SHA-1 digest for the blocked file Foo.jar"),
                     qPrintable(staging->warnings().join('\n')));
        // The original goes after the commit and may still be there when the run ends, so its
        // removal is waited for, up to 5 seconds. A kept file can be read at once.
        if (originalKept)
            QCOMPARE(readFile(local), bytes);
        else
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(local), 5000);
    }

    // The player's copies of blocked files are byte copies closed unsynced, and the player's own files go after
    // the commit: a new instance puts the copies on disk itself, an update leaves them to its commit's sync, and
    // a copy that cannot go to disk fails the install with the player's file kept.
    void suppliedCopiesAreOnDiskBeforeTheOriginalsGo_data()
    {
        // synced lists what the task puts on disk itself, leftToTheCommit what it hands on. For an
        // update the sync function must not see the jar at all, so its answer does not matter
        // there.
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("copySyncs");
        QTest::addColumn<QStringList>("synced");
        QTest::addColumn<QStringList>("leftToTheCommit");
        QTest::newRow("a new instance") << false << true << QStringList{"minecraft/mods/Foo.jar"} << QStringList();
        QTest::newRow("a new instance whose copy cannot go to disk")
            << false << false << QStringList{"minecraft/mods/Foo.jar"} << QStringList();
        QTest::newRow("an update") << true << true << QStringList() << QStringList{"minecraft/mods/Foo.jar"};
    }
    void suppliedCopiesAreOnDiskBeforeTheOriginalsGo()
    {
        QFETCH(bool, update);
        QFETCH(bool, copySyncs);
        QFETCH(QStringList, synced);
        QFETCH(QStringList, leftToTheCommit);
        // An update needs an installed pack. Its settings name the same type and pack id the task
        // gets, flame/manifest.json holds version 0.9, and loading the list makes the id "old"
        // known before the task looks for it.
        if (update) {
            const QString root = m_launcher->games().makeInstance(
                "old",
                {{"ManagedPack", true}, {"ManagedPackType", "flame"}, {"ManagedPackID", "123"}, {"name", "Pack 0.9"}});
            writeFile(root + "/flame/manifest.json",
                      QJsonDocument(manifest({{"version", "1.20.1"}}, {}, {{"version", "0.9"}})).toJson());
            loadInstancesHere(*m_launcher->instances());
        }
        const QByteArray bytes = "blocked content";
        addFile(10, 1, "Foo.jar", bytes, true);
        m_projects = {projectOfClass(1, "foo", 6)};
        m_modrinth->serveJson("POST", "/version_files", "{}");
        serveApi();
        const QString local = m_scratch.filePath("Downloads/Foo.jar");
        writeFile(local, bytes);
        m_blocked.localFiles.insert("Foo.jar", local);
        m_blocked.move = true;
        PackServices packServices = services();
        packServices.instances = m_launcher->instances();
        // Built without a staging folder: InstanceStaging supplies one later, which is why the
        // manifest is written when the task starts and not here. A non-empty last argument makes
        // it an update of that instance.
        auto* task = new FlameCreationTask(packServices, QString(), m_launcher->globalSettings(), true, "123", "v1",
                                           update ? "old" : QString());
        task->setName(InstanceName("Pack", "1.0"));
        task->setIconKey("default");
        task->setConfirmUpdate(false);
        // The list is filled by the sync function, which may run on another thread than the test,
        // so both sides take the lock.
        QMutex lock;
        QStringList syncedWhole;
        // Counts a path when it already holds the whole content at the time of the sync; a copy
        // synced too early would be missing from the list. No real sync is made: the answer is
        // copySyncs, so a disk that refuses can be played through.
        task->setCopySync([&, task](const QStringList& paths) {
            const QMutexLocker locked(&lock);
            for (const QString& path : paths)
                if (readFixtureFile(path) == bytes)
                    syncedWhole << QDir(task->stagingPath()).relativeFilePath(path);
            return copySyncs;
        });
        std::unique_ptr<InstanceStaging> staging(m_launcher->instances()->wrapInstanceTask(task));
        const QByteArray root = QJsonDocument(manifest({{"version", "1.20.1"}}, {fileEntry(1, 10)})).toJson();
        // The staging folder is known by now and the manifest has not been read yet, so this is
        // the point to put it there.
        connect(task, &Task::started, staging.get(),
                [task, root] { writeFile(task->stagingPath() + "/manifest.json", root); });
        QStringList left;
        // The task's success comes before the commit, so this sees what the commit is about to
        // take over. The filter leaves out the launcher's own files and keeps the supplied jar.
        connect(task, &Task::succeeded, staging.get(), [task, &left] {
            const MainThreadCheck::AllowedHere looking;
            for (const QString& path : task->unsyncedStagedFiles())
                if (path.endsWith("/Foo.jar"))
                    left << QDir(task->stagingPath()).relativeFilePath(path);
        });
        QVERIFY(runToEnd(staging.get(), 30000));
        {
            const QMutexLocker locked(&lock);
            QCOMPARE(syncedWhole, synced);
        }
        QCOMPARE(left, leftToTheCommit);
        // If the copy is not on disk, removing the original could lose both. The install fails
        // instead, and the player's file keeps its content.
        if (!copySyncs) {
            QVERIFY2(staging->failReason().contains("Could not put the blocked mods on disk."),
                     qPrintable(staging->failReason()));
            QCOMPARE(readFixtureFile(local), bytes);
            return;
        }
        QVERIFY2(staging->wasSuccessful(), qPrintable(staging->failReason()));
        // An update keeps the folder of the old instance, while a new one is named after the pack.
        const QString game = m_launcher->instancesPath() + (update ? "/old" : "/Pack") + "/minecraft";
        QCOMPARE(readFixtureFile(game + "/mods/Foo.jar"), bytes);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(local), 5000);
    }

    // An update's downloads take their names unsynced and the commit puts them on disk beside its record, so the
    // task names each where it ended up, a resource pack moved out of the mods folder too. A new instance's move
    // into place syncs nothing: its downloads are on disk as they land.
    void anUpdateLeavesItsDownloadsToTheCommitsSync_data()
    {
        QTest::addColumn<bool>("update");
        QTest::addColumn<QStringList>("unsynced");
        // The launcher's own files of the staged instance are the commit's to put on disk too.
        QTest::newRow("an update") << true
                                   << QStringList{"instance.cfg", "minecraft/mods/a.jar",
                                                  "minecraft/resourcepacks/look.zip", "ovx-pack.json"};
        QTest::newRow("a new instance") << false << QStringList();
    }
    void anUpdateLeavesItsDownloadsToTheCommitsSync()
    {
        QFETCH(bool, update);
        QFETCH(QStringList, unsynced);
        // The installed version has no files in its manifest, so both of the new pack's files have
        // to be downloaded.
        if (update) {
            const QString root = m_launcher->games().makeInstance(
                "old",
                {{"ManagedPack", true}, {"ManagedPackType", "flame"}, {"ManagedPackID", "123"}, {"name", "Pack 0.9"}});
            writeFile(root + "/flame/manifest.json",
                      QJsonDocument(manifest({{"version", "1.20.1"}}, {}, {{"version", "0.9"}})).toJson());
            loadInstancesHere(*m_launcher->instances());
        }
        addFile(10, 1, "a.jar", "mod jar");
        // Named by the pack as one of its files like any mod, and then moved to resourcepacks
        // because of what it holds. The unsynced list must give the place it ended up in, or the
        // commit would sync a path that is gone.
        addFile(20, 2, "look.zip", resourcePackBytes(m_scratch.path()));
        m_projects = {projectOfClass(1, "a-mod", 6), projectOfClass(2, "a-look", 12)};
        serveApi();
        PackServices packServices = services();
        packServices.instances = m_launcher->instances();
        auto* task = new FlameCreationTask(packServices, QString(), m_launcher->globalSettings(), true, "123", "v1",
                                           update ? "old" : QString());
        task->setName(InstanceName("Pack", "1.0"));
        task->setIconKey("default");
        task->setConfirmUpdate(false);
        std::unique_ptr<InstanceStaging> staging(m_launcher->instances()->wrapInstanceTask(task));
        const QByteArray root =
            QJsonDocument(manifest({{"version", "1.20.1"}}, {fileEntry(1, 10), fileEntry(2, 20)})).toJson();
        connect(task, &Task::started, staging.get(),
                [task, root] { writeFile(task->stagingPath() + "/manifest.json", root); });
        QVERIFY(runToEnd(staging.get(), 30000));
        QVERIFY2(staging->wasSuccessful(), qPrintable(staging->failReason()));
        // Asked after the run, when the commit is done. Paths are looked up in the instance, so
        // the update is checked under /old and the new instance under /Pack.
        QCOMPARE(committedUnsynced(*task, m_launcher->instancesPath() + (update ? "/old" : "/Pack")), unsynced);
        const QString game = m_launcher->instancesPath() + (update ? "/old" : "/Pack") + "/minecraft";
        QCOMPARE(readFile(game + "/mods/a.jar"), QByteArray("mod jar"));
        QVERIFY(QFileInfo::exists(game + "/resourcepacks/look.zip"));
    }

    void aResolutionFailureEndsCreation()
    {
        // The request itself succeeds and the body cannot be parsed, so this is the error for bad
        // data and not one from the network. The task is built by hand because create calls
        // serveApi, which would put a proper answer in place of this one.
        m_curseForge->serve("POST", "/mods/files", Response::ok("not json"));
        writeFile(staged("manifest.json"),
                  QJsonDocument(manifest({{"version", "1.20.1"}}, {fileEntry(1, 10)})).toJson());
        auto task = makeShared<FlameCreationTask>(services(), m_staging->path(), m_launcher->globalSettings(), true,
                                                  QString(), QString());
        QVERIFY(runToEnd(task.get(), 30000));
        QCOMPARE(
            task->failReason(),
            QString("Error while creating new instance:\nUnable to resolve mod IDs:\nInvalid data returned from the "
                    "API."));
    }

    void anAbortDuringTheDownloadsEndsTheTask()
    {
        addFile(10, 1, "slow.jar", "slow");
        // Held back for 10 seconds, so the download is still waiting for its body when the abort
        // comes.
        server()->route("GET", "/dl/10/slow.jar", Response::ok("slow").delayed(10000));
        m_projects = {projectOfClass(1, "slow", 6)};
        serveApi();
        writeFile(staged("manifest.json"),
                  QJsonDocument(manifest({{"version", "1.20.1"}}, {fileEntry(1, 10)})).toJson());
        auto task = makeShared<FlameCreationTask>(services(), m_staging->path(), m_launcher->globalSettings(), true,
                                                  QString(), QString());
        QSignalSpy aborted(task.get(), &Task::aborted);
        QSignalSpy failed(task.get(), &Task::failed);
        task->start();
        // Aborting before the server has seen the request would test an abort during the
        // preparation and not during the download.
        QTRY_COMPARE_WITH_TIMEOUT(server()->requestCount("/dl/10/slow.jar"), 1, 10000);
        // abort() says whether the abort was accepted; the signal may come later, so it is waited
        // for. An abort must not be reported as a failure as well.
        QVERIFY(task->abort());
        QTRY_COMPARE(aborted.size(), 1);
        QVERIFY(failed.isEmpty());
        QVERIFY(!task->isRunning());
        QVERIFY(!QFileInfo::exists(staged("minecraft/mods/slow.jar")));
    }

    // Cancelled while its downloads still land on the pool, the install ends only once they have landed in the
    // staging folder or gone: nothing is written there after the end.
    void anAbortWhileTheDownloadsLandWaitsForThem()
    {
        QJsonArray entries;
        QJsonArray projects;
        // Builds the address addFile gives the same file: number 7 is file 107 and lies at
        // /dl/107/mod-7.jar.
        const auto path = [](int i) { return QString("/dl/%1/mod-%2.jar").arg(100 + i).arg(i); };
        for (int i = 1; i <= 30; ++i) {
            // The number repeated 700 times makes a different content for each file, and so a
            // different SHA-1: 700 bytes for number 7 and 1400 for number 12.
            const QByteArray bytes = QByteArray::number(i).repeated(700);
            addFile(100 + i, i, QString("mod-%1.jar").arg(i), bytes);
            // Slow enough that the bodies come in once the pool is taken.
            server()->route("GET", path(i), Response::ok(bytes).delayed(300));
            projects.append(projectOfClass(i, QString("mod-%1").arg(i), 6));
            entries.append(fileEntry(i, 100 + i));
        }
        m_projects = projects;
        serveApi();
        writeFile(staged("manifest.json"), QJsonDocument(manifest({{"version", "1.20.1"}}, entries)).toJson());
        auto task = makeShared<FlameCreationTask>(services(), m_staging->path(), m_launcher->globalSettings(), true,
                                                  QString(), QString());
        // Optional, so that a finished signal that did not come is told apart from an empty
        // staging folder.
        std::optional<QStringList> atTheEnd;
        connect(task.get(), &Task::finished, this, [this, &atTheEnd] { atTheEnd = stagingContents(); });
        QSignalSpy aborted(task.get(), &Task::aborted);
        task->start();
        const auto requested = [this, &path] {
            int count = 0;
            for (int i = 1; i <= 30; ++i)
                count += server()->requestCount(path(i));
            return count;
        };
        // The downloads have to be under way before the pool is taken, or the preparation, which
        // needs the pool as well, could not get this far.
        QVERIFY(QTest::qWaitFor([&requested] { return requested() > 0; }, 20000));
        {
            // The bodies that come in wait for the pool to be written and put in place: by the fourth round of
            // requests, enough of them have come for a batch.
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            QVERIFY(QTest::qWaitFor([&requested] { return requested() >= 24; }, 20000));
            // The abort is accepted, yet with the pool taken the bodies that came in cannot be put
            // in place. For 300 ms the task must not report its end, since work on its folder is
            // still outstanding.
            QVERIFY(task->abort());
            QTest::qWait(300);
            QCOMPARE(aborted.size(), 0);
        }
        // With the blocker gone at the end of the block, the waiting work can run, and now the
        // abort has to come through.
        QTRY_COMPARE_WITH_TIMEOUT(aborted.size(), 1, 10000);
        QVERIFY(atTheEnd.has_value());
        // Gives a late write time to show itself before the folder is compared with what it held
        // at the end.
        QTest::qWait(300);
        QCOMPARE(stagingContents(), *atTheEnd);
    }

    // The player may cancel while a question is open: the install ends as aborted whatever the answer, nothing
    // is downloaded, and the staging folder goes.
    void anAbortWhileThePlayerIsAskedEndsTheInstall_data()
    {
        // The rows follow one rule at four points of the install. The rest of the setup makes
        // exactly one question come up in each row, so the count at the end shows that no further
        // one was asked after the abort.
        QTest::addColumn<QString>("question");
        QTest::newRow("the pack's own jars") << "jars";
        QTest::newRow("the optional files") << "optional";
        QTest::newRow("a file without a digest") << "unchecked";
        QTest::newRow("the blocked files") << "blocked";
    }
    void anAbortWhileThePlayerIsAskedEndsTheInstall()
    {
        QFETCH(QString, question);
        addFile(10, 1, "a.jar", "a");
        // Blocked in one row alone; in the others the file can be fetched, and the prompt for
        // blocked files stays out of the way.
        addFile(20, 2, "extra.jar", "b", question == "blocked");
        if (question == "unchecked") {
            QJsonObject record = m_fileRecords.last().toObject();
            record.insert("hashes", QJsonArray());
            m_fileRecords.replace(m_fileRecords.size() - 1, record);
        }
        m_projects = {projectOfClass(1, "a", 6), projectOfClass(2, "extra", 6)};
        m_modrinth->serveJson("POST", "/version_files", "{}");
        serveApi();
        QList<ArchiveFixture::Entry> entries{ArchiveFixture::file(
            "manifest.json", QJsonDocument(manifest({{"version", "1.20.1"}},
                                                    {fileEntry(1, 10), fileEntry(2, 20, question != "optional")}))
                                 .toJson())};
        if (question == "jars")
            entries << ArchiveFixture::file("overrides/mods/inside.jar", "jar");
        const QString archive = m_scratch.filePath("pack.zip");
        QVERIFY(ArchiveFixture::write(archive, entries));
        // Two of the questions are put for an untrusted pack alone: the one about its own jars and
        // the one about a file without a digest. The other two come up for a trusted pack as well.
        const bool trusted = question != "jars" && question != "unchecked";
        auto* task = new InstanceImportTask(services(), QUrl::fromLocalFile(archive), trusted);
        task->setName(InstanceName("Pack", "1.0"));
        task->setIconKey("default");
        std::unique_ptr<InstanceStaging> staging(m_launcher->instances()->wrapInstanceTask(task));
        int asked = 0;
        // Both prompts call this while they are open. A QVERIFY that fails in here leaves the
        // lambda and not the test, though the failure is still recorded. The prompt then goes on
        // to answer yes or accept, which must not undo the abort.
        const auto cancel = [&asked, &staging] {
            ++asked;
            QVERIFY(staging->abort());
        };
        m_questions.whileAsked = cancel;
        m_blocked.whileShown = cancel;
        QSignalSpy aborted(staging.get(), &Task::aborted);
        QSignalSpy failed(staging.get(), &Task::failed);
        QVERIFY(runToEnd(staging.get(), 30000));
        QCOMPARE(asked, 1);
        QCOMPARE(aborted.size(), 1);
        QVERIFY(failed.isEmpty());
        QCOMPARE(server()->requestCount("/dl/10/a.jar"), 0);
        // The list of instances stays empty because nothing was committed.
        QCOMPARE(m_launcher->instances()->count(), 0);
        // The staging folder may go after the task has ended, so its removal is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(m_launcher->instancesPath() + "/.tmp").isEmpty(), 5000);
    }

    // The staging folder is arranged on the pool; an abort then ends the task only once that work has left it.
    void anAbortWhileTheStagingFolderIsArrangedWaitsForTheWork()
    {
        // Files the archive brought beside its manifest, each one a removal on the pool.
        for (int i = 0; i < 1000; ++i)
            writeFile(staged(QString("junk-%1.txt").arg(i)), "junk");
        writeFile(staged("overrides/config/a.cfg"), "setting");
        writeFile(staged("manifest.json"), QJsonDocument(manifest({{"version", "1.20.1"}}, {})).toJson());
        serveApi();
        auto task = makeShared<FlameCreationTask>(services(), m_staging->path(), m_launcher->globalSettings(), true,
                                                  QString(), QString());
        QStringList atTheEnd;
        // The content is taken inside the signal, at the very moment the task says it has ended,
        // and compared again later.
        connect(task.get(), &Task::aborted, this, [this, &atTheEnd] { atTheEnd = stagingContents(); });
        QSignalSpy aborted(task.get(), &Task::aborted);
        QSignalSpy failed(task.get(), &Task::failed);
        task->start();
        // Without the event loop the run's end cannot come in: the abort reaches it while it removes files.
        const auto entries = [this] { return QDir(m_staging->path()).count(); };
        // The sum of entries is enough: the number itself does not matter, just that it changes
        // once the work on the folder has begun.
        const auto before = entries();
        QElapsedTimer clock;
        clock.start();
        // Sleeps without running the event loop, so the task cannot learn of its finished work in
        // the meantime. The 5 seconds end the loop even if nothing is removed.
        while (entries() == before && clock.elapsed() < 5000)
            QThread::usleep(200);
        QVERIFY(task->abort());
        QTRY_COMPARE_WITH_TIMEOUT(aborted.size(), 1, 10000);
        QVERIFY(failed.isEmpty());
        QVERIFY(!task->isRunning());
        // Nothing is written once the task has ended.
        QTest::qWait(300);
        QCOMPARE(stagingContents(), atTheEnd);
        // The settings are written after the folder is arranged, so an abort at this point must
        // leave the instance without them.
        QVERIFY(!QFileInfo::exists(staged("instance.cfg")));
    }

    // The instance is set up while the files download: a loader that cannot be chosen must still end the run, and
    // the download under way with it.
    void aLoaderFailingDuringTheDownloadsEndsCreation()
    {
        addFile(10, 1, "slow.jar", "slow");
        // The times carry the test: the version list fails after 400 ms and the body would come
        // after 1500 ms. An end before 1500 ms therefore shows that the failure did not wait for
        // the download.
        server()->route("GET", "/dl/10/slow.jar", Response::ok("slow").delayed(1500));
        // The loader's version list, which has no recommended version, comes once the download is under way.
        server()->route("GET", "/v1/org.quiltmc.quilt-loader/index.json",
                        Response::withStatus(404, "none").delayed(400));
        m_projects = {projectOfClass(1, "slow", 6)};
        serveApi();
        writeFile(staged("manifest.json"),
                  QJsonDocument(manifest({{"version", "1.20.1"},
                                          {"modLoaders", QJsonArray{QJsonObject{{"id", "quilt-recommended"}}}}},
                                         {fileEntry(1, 10)}))
                      .toJson());
        auto task = makeShared<FlameCreationTask>(services(), m_staging->path(), m_launcher->globalSettings(), true,
                                                  QString(), QString());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(runToEnd(task.get(), 30000));
        QVERIFY(!task->wasSuccessful());
        QCOMPARE(task->failReason(),
                 QString("Error while creating new instance:\nFailed to find version for quilt loader"));
        QVERIFY2(clock.elapsed() < 1500, "the creation waited for the download");
        // One request shows that the download had begun, so its missing file is owed to the
        // failure and not to a download that was not started.
        QCOMPARE(server()->requestCount("/dl/10/slow.jar"), 1);
        // Two seconds are longer than the body's delay, so a download that was not stopped would
        // have written its file by now.
        QTest::qWait(2000);
        QVERIFY(!QFileInfo::exists(staged("minecraft/mods/slow.jar")));
    }

    // Through the pack import, as the import page runs it.
    void anUntrustedPackAsksAboutItsJars_data()
    {
        QTest::addColumn<bool>("trust");
        QTest::addColumn<QString>("result");
        QTest::newRow("refused") << false << "aborted";
        QTest::newRow("trusted") << true << "ok";
    }
    void anUntrustedPackAsksAboutItsJars()
    {
        QFETCH(bool, trust);
        QFETCH(QString, result);
        m_questions.trust = trust;
        serveApi();
        const QString archive = m_scratch.filePath("pack.zip");
        QVERIFY(ArchiveFixture::write(
            archive,
            {ArchiveFixture::file("manifest.json", QJsonDocument(manifest({{"version", "1.20.1"}}, {})).toJson()),
             ArchiveFixture::file("overrides/mods/inside.jar", "jar"),
             ArchiveFixture::file("overrides/config/c.cfg", "c")}));
        // The last argument marks the pack as untrusted. This is what brings up the question about
        // the jars among its overrides.
        auto* task = new InstanceImportTask(services(), QUrl::fromLocalFile(archive), false);
        task->setName(InstanceName("Pack", "1.0"));
        task->setIconKey("default");
        std::unique_ptr<InstanceStaging> staging(m_launcher->instances()->wrapInstanceTask(task));
        QSignalSpy aborted(staging.get(), &Task::aborted);
        QVERIFY(runToEnd(staging.get(), 30000));
        // Puts abort, success and failure into one text, as create does for the tests without an
        // archive. A failure would show its reason in the comparison.
        QCOMPARE(
            aborted.isEmpty() ? (staging->wasSuccessful() ? QString("ok") : staging->failReason()) : QString("aborted"),
            result);
        // The configuration file in the same overrides is not named: the question is about jars.
        QCOMPARE(m_questions.trustAsked, QList<QStringList>{QStringList{"mods/inside.jar"}});
        const QStringList instances = QDir(m_launcher->instancesPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(m_launcher->instances()->count(), trust ? 1 : 0);
        if (!trust) {
            // Nothing of the staging folder is left behind.
            QVERIFY(std::none_of(instances.cbegin(), instances.cend(),
                                 [](const QString& name) { return !name.startsWith('.'); }));
            QVERIFY(QDir(m_launcher->instancesPath() + "/.tmp").isEmpty());
            return;
        }
        // The folder name is taken from the instance list and not built from the pack's name.
        const QString folder = m_launcher->instancesPath() + '/' + m_launcher->instances()->at(0)->id();
        QCOMPARE(readFile(folder + "/minecraft/config/c.cfg"), QByteArray("c"));
        QCOMPARE(readFile(folder + "/minecraft/mods/inside.jar"), QByteArray("jar"));
        QVERIFY(QFileInfo::exists(folder + "/flame/manifest.json"));
    }

    // The extracted files go to disk while the manifest is read and CurseForge is asked, and none of them moves
    // before they are there; one that cannot be put there fails the import with nothing installed.
    void theExtractedFilesGoToDiskWhileCurseForgeIsAsked_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("synced") << false;
        QTest::newRow("refused") << true;
    }
    void theExtractedFilesGoToDiskWhileCurseForgeIsAsked()
    {
        QFETCH(bool, refused);
        auto* task = importOfServedMod(ArchiveFixture::file("overrides/config/b.cfg", "b"));
        QVERIFY(task);
        // The sync function and the timer below run on different threads, so the flags are atomic.
        // They are held by a shared pointer because the function may still be in use after the
        // test's locals are gone.
        struct Seen
        {
            std::atomic<bool> asked = false;
            std::atomic<bool> askedWhileSyncing = false;
            std::atomic<bool> movedWhileSyncing = false;
        };
        auto seen = std::make_shared<Seen>();
        task->setFileSync([seen, refused](const QStringList& paths) {
            // Held until both questions reached CurseForge, and a moment longer: the arrangement that follows
            // their answers would have moved the files by then.
            const QDeadlineTimer deadline(10000);
            while (!seen->asked && !deadline.hasExpired())
                QThread::msleep(1);
            // If the deadline passed without the questions, this stays false and the test fails
            // instead of hanging.
            seen->askedWhileSyncing = seen->asked.load();
            QThread::msleep(100);
            // Looks at the paths as they were handed over; one that is missing was moved while its
            // sync was still running.
            for (const QString& path : paths)
                if (!QFileInfo::exists(path))
                    seen->movedWhileSyncing = true;
            // The refused row skips the real sync and reports failure, as a disk that cannot take
            // the files would.
            return !refused && FS::syncFiles(paths);
        });
        QTimer watch;
        // The request count is read on the test's thread and passed on through the flag. Two
        // requests are the two questions, one for the file records and one for the projects.
        connect(&watch, &QTimer::timeout, this, [this, seen] {
            if (m_curseForge->requestCount() >= 2)
                seen->asked = true;
        });
        watch.start(1);
        std::unique_ptr<InstanceStaging> staging(m_launcher->instances()->wrapInstanceTask(task));
        QVERIFY(runToEnd(staging.get(), 30000));
        QVERIFY(seen->askedWhileSyncing);
        QVERIFY(!seen->movedWhileSyncing);
        const QString root = m_launcher->instancesPath() + "/Pack";
        if (refused) {
            QVERIFY(!staging->wasSuccessful());
            QVERIFY2(staging->failReason().contains("Failed to put the pack's files on disk."),
                     qPrintable(staging->failReason()));
            // The failure comes although CurseForge has answered by then, and nothing may be
            // placed in the instances folder.
            QVERIFY(!QFileInfo::exists(root));
            return;
        }
        QVERIFY2(staging->wasSuccessful(), qPrintable(staging->failReason()));
        QCOMPARE(readFile(root + "/minecraft/config/b.cfg"), QByteArray("b"));
        QCOMPARE(readFile(root + "/minecraft/mods/a.jar"), QByteArray("a"));
        QVERIFY(QFileInfo::exists(root + "/flame/manifest.json"));
    }

    // What the archive brought goes to disk before a new instance is moved into place; an update leaves it to its
    // commit, which syncs it beside its record where the arrangement put it, and does not wait for its own sync.
    void anUpdateLeavesTheArchivesFilesToTheCommitsSync_data()
    {
        QTest::addColumn<bool>("update");
        QTest::addColumn<QString>("overrides");
        QTest::addColumn<QStringList>("leftToTheCommit");
        // Both kinds of file are in the list: what the archive brought, at the places the
        // arrangement gave it, and the downloaded a.jar, along with the launcher's own two files.
        const QStringList left{"flame/manifest.json", "instance.cfg", "minecraft/config/b.cfg", "minecraft/mods/a.jar",
                               "ovx-pack.json"};
        QTest::newRow("an update") << true << "overrides" << left;
        // The text is .\overrides, with a backslash and a leading dot. It has to lead to the same
        // folder as "overrides", or b.cfg would be reported at a place it has left.
        QTest::newRow("an update naming its overrides another way") << true << ".\\overrides" << left;
        QTest::newRow("a new instance") << false << "overrides" << QStringList();
    }
    void anUpdateLeavesTheArchivesFilesToTheCommitsSync()
    {
        QFETCH(bool, update);
        QFETCH(QString, overrides);
        QFETCH(QStringList, leftToTheCommit);
        if (update) {
            const QString root = m_launcher->games().makeInstance(
                "old",
                {{"ManagedPack", true}, {"ManagedPackType", "flame"}, {"ManagedPackID", "123"}, {"name", "Pack 0.9"}});
            writeFile(root + "/flame/manifest.json",
                      QJsonDocument(manifest({{"version", "1.20.1"}}, {}, {{"version", "0.9"}})).toJson());
            loadInstancesHere(*m_launcher->instances());
        }
        serveOneMod("mod jar");
        PackServices packServices = services();
        packServices.instances = m_launcher->instances();
        // These keys tell the import which pack and version it installs and which instance it
        // replaces. An empty map makes it a plain new import.
        QMap<QString, QString> extra;
        if (update)
            extra = {{"pack_id", "123"}, {"pack_version_id", "v1"}, {"original_instance_id", "old"}};
        auto* task = importOf({ArchiveFixture::file("manifest.json", oneModManifest({{"overrides", overrides}})),
                               ArchiveFixture::file("overrides/config/b.cfg", "b")},
                              packServices, extra);
        QVERIFY(task);
        task->setConfirmUpdate(false);
        const PackSyncProbe probe;
        task->setFileSync(probe.sync());
        std::unique_ptr<InstanceStaging> staging(m_launcher->instances()->wrapInstanceTask(task));
        // What was synced before the commit, looked at before it runs.
        QStringList syncedBefore;
        // Taken at the task's success, before the commit makes its own syncs. Just the file names
        // are kept, since the files have moved since they were synced.
        connect(task, &Task::succeeded, staging.get(), [&] {
            for (const QString& path : probe.synced())
                syncedBefore << QFileInfo(path).fileName();
            syncedBefore.sort();
        });
        QVERIFY(runToEnd(staging.get(), 30000));
        QVERIFY2(staging->wasSuccessful(), qPrintable(staging->failReason()));
        const QString root = m_launcher->instancesPath() + (update ? "/old" : "/Pack");
        QCOMPARE(committedUnsynced(*task, root), leftToTheCommit);
        // For a new instance these are the two files of the archive. a.jar is missing because it
        // is a download, which does not go through this function.
        QCOMPARE(syncedBefore, update ? QStringList() : (QStringList{"b.cfg", "manifest.json"}));
        QCOMPARE(readFile(root + "/minecraft/config/b.cfg"), QByteArray("b"));
        QCOMPARE(readFile(root + "/minecraft/mods/a.jar"), QByteArray("mod jar"));
        QVERIFY(QFileInfo::exists(root + "/flame/manifest.json"));
    }

    // A CurseForge pack whose manifest was read asks CurseForge while its archive is extracted: an extraction that
    // fails still fails the import in its own words, with nothing downloaded and nothing installed.
    void anExtractionFailingBesideTheQuestionsFailsInItsOwnWords()
    {
        // The link is an entry of the archive itself, so the extraction refuses it. The manifest
        // in the same archive is sound and served, so the failure can come from nothing else.
        auto* task = importOfServedMod(ArchiveFixture::symlink("overrides/config/link.cfg", "../../manifest.json"));
        QVERIFY(task);
        std::unique_ptr<InstanceStaging> staging(m_launcher->instances()->wrapInstanceTask(task));
        QVERIFY(runToEnd(staging.get(), 30000));
        QVERIFY(!staging->wasSuccessful());
        QCOMPARE(staging->failReason(), QString("Refused to extract overrides/config/link.cfg: it is a link"));
        // CurseForge may have been asked by then, but the downloads wait for the extraction, so no
        // file was requested.
        QCOMPARE(server()->requestCount("/dl/10/a.jar"), 0);
        QVERIFY(!QFileInfo::exists(m_launcher->instancesPath() + "/Pack"));
    }

    // The manifest is read from the archive while the archive is extracted, and the extraction keeps the last of
    // two entries of one name: the files installed and the manifest kept for the next update must be one manifest.
    void aPackNamingTwoDifferentManifestsIsRefused_data()
    {
        QTest::addColumn<bool>("differ");
        QTest::addColumn<QString>("result");
        QTest::newRow("the same twice") << false << "ok";
        QTest::newRow("two that differ") << true << "The pack holds more than one manifest.json, and they differ.";
    }
    void aPackNamingTwoDifferentManifestsIsRefused()
    {
        QFETCH(bool, differ);
        QFETCH(QString, result);
        addFile(10, 1, "a.jar", "a");
        addFile(20, 2, "b.jar", "b");
        m_projects = {projectOfClass(1, "a", 6), projectOfClass(2, "b", 6)};
        serveApi();
        const auto bytesOf = [](int project, int file) {
            return QJsonDocument(manifest({{"version", "1.20.1"}}, {fileEntry(project, file)})).toJson();
        };
        // The two entry names differ as text but lead to the same file once extracted. A
        // comparison of plain names would miss the second one.
        auto* task = importOf({ArchiveFixture::file("manifest.json", bytesOf(1, 10)),
                               ArchiveFixture::file("./manifest.json", differ ? bytesOf(2, 20) : bytesOf(1, 10))},
                              services());
        QVERIFY(task);
        std::unique_ptr<InstanceStaging> staging(m_launcher->instances()->wrapInstanceTask(task));
        QVERIFY(runToEnd(staging.get(), 30000));
        const QString root = m_launcher->instancesPath() + "/Pack";
        if (differ) {
            QVERIFY2(staging->failReason().contains(result), qPrintable(staging->failReason()));
            QVERIFY(!QFileInfo::exists(root));
            // Neither manifest may win: no file of the first or of the second is requested.
            QCOMPARE(server()->requestCount("/dl/10/a.jar") + server()->requestCount("/dl/20/b.jar"), 0);
            return;
        }
        QVERIFY2(staging->wasSuccessful(), qPrintable(staging->failReason()));
        // Compared byte by byte with the first entry, which here equals the second, so it does not
        // matter which of the two the extraction kept.
        QCOMPARE(readFile(root + "/flame/manifest.json"), bytesOf(1, 10));
        QCOMPARE(readFile(root + "/minecraft/mods/a.jar"), QByteArray("a"));
    }

    // An import that ends while its extracted files go to disk leaves the staging folder to that sync: the folder
    // goes once the sync is done, not under it.
    void anImportEndingWhileItsFilesGoToDiskLeavesThemToTheSync()
    {
        auto* task = importOfServedMod(ArchiveFixture::file("overrides/config/b.cfg", "b"));
        QVERIFY(task);
        // Passed between the sync function and the timer on the test's thread, hence atomic, and
        // shared so that it outlives whichever of them ends last.
        struct Held
        {
            std::atomic<bool> entered = false;
            std::atomic<bool> released = false;
            std::atomic<bool> allThere = false;
        };
        auto held = std::make_shared<Held>();
        task->setFileSync([held](const QStringList& paths) {
            held->entered = true;
            const QDeadlineTimer deadline(10000);
            while (!held->released && !deadline.hasExpired())
                QThread::msleep(1);
            // Looked at after the release, which comes 200 ms after the abort. A removal that did
            // not wait for the sync would have taken some of the files by then.
            held->allThere =
                std::all_of(paths.cbegin(), paths.cend(), [](const QString& path) { return QFileInfo::exists(path); });
            return FS::syncFiles(paths);
        });
        std::unique_ptr<InstanceStaging> staging(m_launcher->instances()->wrapInstanceTask(task));
        // The player cancels once the sync has begun; a removal that did not wait would run in the moment after.
        QString stagingPath;
        QTimer watch;
        // An empty stagingPath also serves as the sign that the abort has not been made yet, so
        // the timer acts once although it goes on firing.
        connect(&watch, &QTimer::timeout, this, [&, held] {
            if (!held->entered || !stagingPath.isEmpty())
                return;
            // Kept before the abort, because the folder is looked up again after the run has
            // ended.
            stagingPath = task->stagingPath();
            QVERIFY(staging->abort());
            QTimer::singleShot(200, this, [held] { held->released = true; });
        });
        watch.start(1);
        QSignalSpy aborted(staging.get(), &Task::aborted);
        QVERIFY(runToEnd(staging.get(), 30000));
        QCOMPARE(aborted.size(), 1);
        QVERIFY(!stagingPath.isEmpty());
        // The order of the waits follows the rule: first the sync is let go, then the folder
        // disappears. allThere is read last, when the sync has set it.
        QTRY_VERIFY_WITH_TIMEOUT(held->released, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(stagingPath), 5000);
        QVERIFY(held->allThere);
        QVERIFY(!QFileInfo::exists(m_launcher->instancesPath() + "/Pack"));
    }

    // The player's answer about an untrusted pack's jars costs no wait on CurseForge: the file records and the
    // projects are asked for while the question is open, and nothing is downloaded before the answer.
    void thePacksFilesAreResolvedWhileThePlayerIsAskedAboutItsJars()
    {
        addFile(10, 1, "a.jar", "a");
        m_projects = {projectOfClass(1, "a", 6)};
        writeFile(staged("overrides/mods/inside.jar"), "jar");
        bool resolvedWhileAsked = false;
        // Starts at -1, so a callback that was not run fails the check for 0 below and does not
        // pass as no downloads.
        int downloadsWhileAsked = -1;
        m_questions.whileAsked = [&] {
            // qWaitFor keeps the event loop running inside the question, as an open dialog would,
            // so the answers from CurseForge can come in while the player has not answered yet.
            resolvedWhileAsked = QTest::qWaitFor([this] { return m_curseForge->requestCount() == 2; }, 5000);
            downloadsWhileAsked = server()->requestCount("/dl/10/a.jar");
        };
        // The false marks the pack as untrusted, which brings up the question. The default answer
        // is yes, so creation goes on with what was resolved meanwhile.
        QCOMPARE(create(manifest({{"version", "1.20.1"}}, {fileEntry(1, 10)}), false), QString("ok"));
        QCOMPARE(m_questions.trustAsked, QList<QStringList>{QStringList{"mods/inside.jar"}});
        QVERIFY(resolvedWhileAsked);
        QCOMPARE(downloadsWhileAsked, 0);
        QCOMPARE(readFixtureFile(staged("minecraft/mods/a.jar")), QByteArray("a"));
    }
};

QUILL_TEST(FlameCreationTaskTest)
#include "FlameCreationTaskTest.moc"
