#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "ArchiveFixture.h"
#include "CurseForgeFixtures.h"
#include "FakeCurseForgeApi.h"
#include "FakeModrinthApi.h"
#include "FolderSnapshot.h"
#include "GameCreationFixture.h"
#include "InstancesLoadedHere.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "instances/BaseInstance.h"
#include "instances/EntryPrint.h"
#include "instances/InstanceQuestions.h"
#include "instances/InstanceStaging.h"
#include "instances/OldFilesAside.h"
#include "modpacks/Override.h"
#include "modpacks/import/InstanceImportTask.h"
#include "tasks/DurableWrites.h"
#include "util/MainThreadCheck.h"

using Response = LoopbackHttpServer::Response;

namespace {
class FlowQuestions final : public InstanceQuestions
{
public:
    bool withoutIndex = false;
    QStringList asked;
    UpdateChoice askIfShouldUpdate(const QString&) override
    {
        asked << "update";
        return UpdateChoice::UpdateExisting;
    }
    DeleteSavesChoice askIfShouldDeleteSaves() override { return DeleteSavesChoice::Keep; }
    bool askForChangingInstanceName(const QString&, const QString&) override { return false; }
    bool askToTrustFiles(const QStringList&) override { return true; }
    std::optional<QStringList> askForOptionalFiles(const QStringList&) override { return QStringList(); }
    bool askToUpdateWithoutIndex() override
    {
        asked << "no index";
        return withoutIndex;
    }
};

QJsonObject flowManifest(const QList<int>& fileIds)
{
    QJsonArray files;
    for (int id : fileIds)
        files.append(QJsonObject{{"projectID", id * 10}, {"fileID", id}, {"required", true}});
    return {{"manifestType", "minecraftModpack"},
            {"manifestVersion", 1},
            {"name", "Pack"},
            {"version", "2.0"},
            {"minecraft", QJsonObject{{"version", "1.20.1"}, {"modLoaders", QJsonArray{}}}},
            {"files", files},
            {"overrides", "overrides"}};
}
}  // namespace

// A CurseForge pack updated in place through the import, as the managed-pack page runs it: which files of the
// installed version go, which stay and which come, and that a failure or a refusal leaves the instance as it
// was.
class FlameUpdateFlowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<GameCreationFixture> m_launcher;
    std::unique_ptr<FakeCurseForgeApi> m_curseForge;
    std::unique_ptr<FakeModrinthApi> m_modrinth;
    QTemporaryDir m_files;
    FlowQuestions m_questions;
    QMap<QString, QJsonObject> m_records;
    // The name of the old instance's game folder.
    QString m_gameFolder;
    // The staged files, relative to the staging folder, that the last update's commit was to put on disk.
    QStringList m_leftToTheCommit;

    LoopbackHttpServer* server() { return m_launcher->meta()->http(); }
    QString oldGame() const { return m_launcher->instancesPath() + "/old/" + m_gameFolder; }

    // The instance version 1.0 made: files 1 and 2, an override, and a mod the player added.
    void makeOldInstance(bool keptManifest = true)
    {
        const QString root = m_launcher->games().makeInstance("old", {{"ManagedPack", true},
                                                                      {"ManagedPackType", "flame"},
                                                                      {"ManagedPackID", "123"},
                                                                      {"ManagedPackName", "Pack"},
                                                                      {"ManagedPackVersionName", "1.0"},
                                                                      {"name", "Pack 1.0"},
                                                                      {"InstanceType", "OneSix"}});
        QJsonObject old = flowManifest({1, 2});
        old["version"] = "1.0";
        if (keptManifest)
            writeFile(root + "/flame/manifest.json", QJsonDocument(old).toJson());
        writeFile(root + "/flame/overrides.txt", "config/old.cfg\n");
        writeFile(oldGame() + "/config/old.cfg", "old");
        writeFile(oldGame() + "/mods/one.jar", "one");
        writeFile(oldGame() + "/mods/one.jar.disabled", "one off");
        writeFile(oldGame() + "/mods/two.jar", "two");
        writeFile(oldGame() + "/mods/mine.jar", "mine");
        loadInstancesHere(*m_launcher->instances());
    }
    void addRecord(int fileId, const QString& name, const QByteArray& bytes)
    {
        QJsonObject record = CurseForgeFixtures::file(fileId, fileId * 10, "2024-01-10", {"1.20.1"}, name);
        const QString path = QString("/dl/%1/%2").arg(fileId).arg(name);
        record["downloadUrl"] = server()->url(path).toString();
        record["hashes"] = QJsonArray{QJsonObject{
            {"value", QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex())},
            {"algo", 1}}};
        server()->route("GET", path, Response::ok(bytes));
        m_records.insert(QString::number(fileId), record);
    }
    // Answers the bulk file request with the records of the ids asked for; the request about the old file 1 gets
    // `oldFilesStatus`, after `oldFilesDelayMs`.
    void serveFileRecords(int oldFilesStatus = 200, int oldFilesDelayMs = 0)
    {
        const QMap<QString, QJsonObject> records = m_records;
        server()->route("POST", "/curseforge/v1/mods/files",
                        [records, oldFilesStatus, oldFilesDelayMs](const LoopbackHttpServer::Request& request) {
                            QJsonArray data;
                            const QJsonArray ids =
                                QJsonDocument::fromJson(request.body).object().value("fileIds").toArray();
                            const bool asksOld = ids.contains(QJsonValue("1"));
                            if (asksOld && oldFilesStatus != 200)
                                return Response::withStatus(oldFilesStatus).delayed(oldFilesDelayMs);
                            for (const QJsonValue& id : ids)
                                if (records.contains(id.toString()))
                                    data.append(records.value(id.toString()));
                            return Response::ok(CurseForgeFixtures::data(data))
                                .header("Content-Type", "application/json")
                                .delayed(asksOld ? oldFilesDelayMs : 0);
                        });
        QJsonArray projects;
        for (int id : {10, 20, 30}) {
            QJsonObject project = CurseForgeFixtures::project(id, QString("p%1").arg(id), QString("P%1").arg(id));
            project["classId"] = 6;
            projects.append(project);
        }
        m_curseForge->serveData("POST", "/mods", projects);
    }
    QList<QJsonArray> fileRequests()
    {
        QList<QJsonArray> asked;
        for (const auto& request : m_curseForge->requests())
            if (request.method == "POST" && request.path.endsWith("/mods/files"))
                asked << QJsonDocument::fromJson(request.body).object().value("fileIds").toArray();
        return asked;
    }
    // Updates "old" with an archive of `manifest`, as the managed-pack page does; "ok", "aborted" or the failure.
    // `kept`, when given, holds the ended task, as its owner may for a while; `more` are the archive's other
    // entries; `whileRunning` looks at the run every few milliseconds.
    QString update(const QJsonObject& manifest,
                   std::unique_ptr<InstanceStaging>* kept = nullptr,
                   const QList<ArchiveFixture::Entry>& more = {},
                   const std::function<void(InstanceStaging&)>& whileRunning = {})
    {
        const QString archive = m_files.filePath("pack.zip");
        QFile::remove(archive);
        if (!ArchiveFixture::write(
                archive, QList{ArchiveFixture::file("manifest.json", QJsonDocument(manifest).toJson())} + more))
            return "no archive";
        PackServices services{m_launcher->services().net(), m_launcher->services().metadata(), nullptr, &m_questions};
        services.instances = m_launcher->instances();
        auto* task =
            new InstanceImportTask(services, QUrl::fromLocalFile(archive), true,
                                   {{"pack_id", "123"}, {"pack_version_id", "v2"}, {"original_instance_id", "old"}});
        task->setTypedName("Pack 1.0");
        task->setIconKey("default");
        task->setConfirmUpdate(false);
        std::unique_ptr<InstanceStaging> staging(m_launcher->instances()->wrapInstanceTask(task));
        // What the commit is left to put on disk, as it reads it from the task it commits.
        m_leftToTheCommit.clear();
        connect(staging.get(), &Task::succeeded, staging.get(), [this, task] {
            for (const QString& path : task->unsyncedStagedFiles())
                m_leftToTheCommit << QDir(task->stagingPath()).relativeFilePath(path);
            m_leftToTheCommit.sort();
        });
        QSignalSpy aborted(staging.get(), &Task::aborted);
        QTimer look;
        if (whileRunning) {
            QObject::connect(&look, &QTimer::timeout, staging.get(), [&] { whileRunning(*staging); });
            look.start(5);
        }
        if (!runToEnd(staging.get(), 30000))
            return "timed out";
        const QString result = !aborted.isEmpty() ? QString("aborted")
                                                  : (staging->wasSuccessful() ? QString("ok") : staging->failReason());
        if (kept)
            *kept = std::move(staging);
        return result;
    }
    QStringList instanceFolders() const
    {
        return QDir(m_launcher->instancesPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
    QStringList mods() const { return QDir(oldGame() + "/mods").entryList(QDir::Files, QDir::Name); }
    // Serves three.jar only `delayMs` after it is asked for, with `status`; the time it was asked for goes to
    // `askedAt`, on `clock`.
    void serveThreeLate(int delayMs, int status, const QElapsedTimer& clock, std::shared_ptr<qint64> askedAt)
    {
        server()->route("GET", "/dl/3/three.jar", [delayMs, status, &clock, askedAt](const auto&) {
            *askedAt = clock.elapsed();
            return Response::withStatus(status, "three").delayed(delayMs);
        });
    }
    bool gameJarAsked()
    {
        const QList<LoopbackHttpServer::Request> asked = server()->requests();
        return std::any_of(asked.cbegin(), asked.cend(), [](const LoopbackHttpServer::Request& request) {
            return request.path.endsWith("/minecraft-1.20.1-client.jar");
        });
    }
    QStringList keptFolders() const
    {
        return QDir(m_launcher->instancesPath() + "/.old-files").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

private Q_SLOTS:
    void init()
    {
        m_launcher = std::make_unique<GameCreationFixture>();
        QVERIFY(m_launcher->isValid());
        m_curseForge = std::make_unique<FakeCurseForgeApi>(*server(), "/curseforge/v1");
        m_curseForge->install(*m_launcher->services().net(), nullptr);
        m_modrinth = std::make_unique<FakeModrinthApi>(*server());
        m_modrinth->install(*m_launcher->services().net(), nullptr);
        m_questions = FlowQuestions();
        m_records.clear();
        m_gameFolder = "minecraft";
        addRecord(1, "one.jar", "one");
        addRecord(3, "three.jar", "three");
    }
    void cleanup()
    {
        m_modrinth.reset();
        m_curseForge.reset();
        m_launcher.reset();
    }

    // The old files are asked about while the new ones are resolved: an answer that comes last still counts.
    void onlyWhatChangedMoves_data()
    {
        QTest::addColumn<int>("oldFilesDelayMs");
        QTest::newRow("old files answered at once") << 0;
        QTest::newRow("old files answered after the new ones") << 300;
    }
    void onlyWhatChangedMoves()
    {
        QFETCH(int, oldFilesDelayMs);
        makeOldInstance();
        serveFileRecords(200, oldFilesDelayMs);
        QCOMPARE(update(flowManifest({2, 3})), QString("ok"));
        QCOMPARE(instanceFolders(), QStringList{"old"});
        QCOMPARE(mods(), (QStringList{"mine.jar", "three.jar", "two.jar"}));
        QCOMPARE(readFile(oldGame() + "/mods/two.jar"), QByteArray("two"));
        QVERIFY(!QFileInfo::exists(oldGame() + "/config/old.cfg"));
        const QList<QJsonArray> asked = fileRequests();
        QVERIFY(!asked.isEmpty());
        QCOMPARE(asked.first(), QJsonArray{"1"});
        for (const QJsonArray& ids : asked)
            QVERIFY(!ids.contains(QJsonValue("2")));
        QCOMPARE(server()->requestCount("/dl/3/three.jar"), 1);
        // The download took its name unsynced, and the archive's manifest and the launcher's own files of the staged
        // instance were left to the commit too: the commit puts their data on disk before they take their places.
        QCOMPARE(m_leftToTheCommit,
                 (QStringList{"flame/manifest.json", "instance.cfg", "minecraft/mods/three.jar", "ovx-pack.json"}));
        QVERIFY(m_questions.asked.isEmpty());
        // The instance keeps the new version's record and components on disk.
        const QByteArray settings = readFile(m_launcher->instancesPath() + "/old/instance.cfg");
        QVERIFY(settings.contains("ManagedPackVersionID=v2\n"));
        QVERIFY(settings.contains("ManagedPackVersionName=2.0\n"));
        const QJsonArray components =
            QJsonDocument::fromJson(readFile(m_launcher->instancesPath() + "/old/ovx-pack.json"))
                .object()
                .value("components")
                .toArray();
        QCOMPARE(components.size(), 1);
        QCOMPARE(components.first()["uid"].toString(), QString("net.minecraft"));
        QCOMPARE(components.first()["version"].toString(), QString("1.20.1"));
    }

    // The pack's files take the longest: the update's folder is claimed, and the game files come, while they
    // download, not after them; the old files stay in place until the commit takes them out.
    void theClaimAndTheGameFilesComeBesideTheDownloads()
    {
        makeOldInstance();
        serveFileRecords();
        QElapsedTimer clock;
        clock.start();
        const auto askedAt = std::make_shared<qint64>(-1);
        constexpr int downloadMs = 1500;
        serveThreeLate(downloadMs, 200, clock, askedAt);
        bool claimedWhileDownloading = false;
        bool gameFilesWhileDownloading = false;
        bool oldFileGoneWhileDownloading = false;
        const QString oldMod = oldGame() + "/mods/one.jar";
        const auto look = [&](InstanceStaging&) {
            // Well before the answer leaves: what happened by then happened beside the download.
            if (*askedAt < 0 || clock.elapsed() > *askedAt + downloadMs - 300)
                return;
            const MainThreadCheck::AllowedHere fixtureLook;
            claimedWhileDownloading = claimedWhileDownloading || !keptFolders().isEmpty();
            gameFilesWhileDownloading = gameFilesWhileDownloading || gameJarAsked();
            oldFileGoneWhileDownloading = oldFileGoneWhileDownloading || !QFileInfo::exists(oldMod);
        };
        QCOMPARE(update(flowManifest({2, 3}), nullptr, {}, look), QString("ok"));
        QVERIFY(*askedAt >= 0);
        QVERIFY(claimedWhileDownloading);
        QVERIFY(gameFilesWhileDownloading);
        QVERIFY(!oldFileGoneWhileDownloading);
        QCOMPARE(mods(), (QStringList{"mine.jar", "three.jar", "two.jar"}));
        QCOMPARE(keptFolders(), QStringList());
    }

    // An earlier update's record of the instance stands: the update cannot go on, and ends without waiting for the
    // mods still coming.
    void anUpdateThatCannotGoOnEndsItsDownloads()
    {
        makeOldInstance();
        serveFileRecords();
        const QString earlier = m_launcher->instancesPath() + "/.old-files/earlier";
        const QString instance = m_launcher->instancesPath() + "/old";
        writeFile(earlier + "/0", "an earlier update's old file");
        {
            // The earlier update's record is the test's own fixture.
            const MainThreadCheck::AllowedHere fixtureRecord;
            QVERIFY(OldFilesAside::writeRecord(
                earlier, {instance, {{oldGame() + "/mods/earlier.jar", earlier + "/0", EntryPrint::nothing()}}}));
        }
        QElapsedTimer clock;
        clock.start();
        const auto askedAt = std::make_shared<qint64>(-1);
        serveThreeLate(20000, 200, clock, askedAt);
        const QString outcome = update(flowManifest({2, 3}));
        QCOMPARE(
            outcome,
            QString("An earlier update of this instance had not ended; it is undone now. Start the update again."));
        QVERIFY2(clock.elapsed() < 15000, "the update waited for the download");
        QCOMPARE(instanceFolders(), QStringList{"old"});
        QCOMPARE(mods(), (QStringList{"earlier.jar", "mine.jar", "one.jar", "one.jar.disabled", "two.jar"}));
        QCOMPARE(keptFolders(), QStringList());
    }

    // A download that fails, or an abort, once the update claimed its folder beside the downloads leaves every old
    // file where it was, nothing of the new version, and no folder of the update.
    void anEndDuringTheDownloadsLeavesTheOldFilesInPlace_data()
    {
        QTest::addColumn<bool>("abort");
        QTest::newRow("the download fails") << false;
        QTest::newRow("the update is aborted") << true;
    }
    void anEndDuringTheDownloadsLeavesTheOldFilesInPlace()
    {
        QFETCH(bool, abort);
        makeOldInstance();
        serveFileRecords();
        QElapsedTimer clock;
        clock.start();
        const auto askedAt = std::make_shared<qint64>(-1);
        serveThreeLate(abort ? 20000 : 800, 500, clock, askedAt);
        const QString oldMod = oldGame() + "/mods/one.jar";
        bool claimed = false;
        const auto look = [&](InstanceStaging& staging) {
            const MainThreadCheck::AllowedHere fixtureLook;
            if (*askedAt < 0 || claimed || keptFolders().isEmpty())
                return;
            claimed = true;
            if (abort)
                staging.abort();
        };
        const QString outcome = update(flowManifest({2, 3}), nullptr, {}, look);
        QVERIFY(claimed);
        if (abort)
            QCOMPARE(outcome, QString("aborted"));
        else
            QVERIFY2(outcome.contains("Could not download three.jar"), qPrintable(outcome));
        QCOMPARE(instanceFolders(), QStringList{"old"});
        QCOMPARE(mods(), (QStringList{"mine.jar", "one.jar", "one.jar.disabled", "two.jar"}));
        QCOMPARE(readFile(oldMod), QByteArray("one"));
        QCOMPARE(readFile(oldGame() + "/config/old.cfg"), QByteArray("old"));
        QCOMPARE(keptFolders(), QStringList());
    }

    // The new version lands in the game folder the instance has, under either name: no second game folder that
    // the instance would show in its place, with the player's worlds left behind.
    void theGameFolderKeepsItsName_data()
    {
        QTest::addColumn<QString>("gameFolder");
        QTest::newRow("visible") << "minecraft";
        QTest::newRow("hidden") << ".minecraft";
    }
    void theGameFolderKeepsItsName()
    {
        QFETCH(QString, gameFolder);
        m_gameFolder = gameFolder;
        makeOldInstance();
        writeFile(oldGame() + "/saves/World/level.dat", "the player's world");
        loadInstancesHere(*m_launcher->instances());
        serveFileRecords();
        QCOMPARE(update(flowManifest({2, 3}), nullptr, {ArchiveFixture::file("overrides/config/new.cfg", "new")}),
                 QString("ok"));
        const QString root = m_launcher->instancesPath() + "/old";
        const QStringList gameFolders =
            QDir(root).entryList({"minecraft", ".minecraft"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(gameFolders, QStringList{gameFolder});
        QCOMPARE(mods(), (QStringList{"mine.jar", "three.jar", "two.jar"}));
        QCOMPARE(readFile(oldGame() + "/config/new.cfg"), QByteArray("new"));
        QCOMPARE(readFile(oldGame() + "/saves/World/level.dat"), QByteArray("the player's world"));
        QVERIFY(!QFileInfo::exists(oldGame() + "/config/old.cfg"));
        BaseInstance* updated = m_launcher->instances()->getInstanceById("old");
        QVERIFY(updated);
        QCOMPARE(updated->gameRoot(), oldGame());
    }

    // A failure that comes once the new files are resolved must still stop every download.
    void aFailedOldFilesRequestLeavesTheInstance_data()
    {
        QTest::addColumn<int>("oldFilesDelayMs");
        QTest::newRow("failing at once") << 0;
        QTest::newRow("failing after the new files are resolved") << 300;
    }
    void aFailedOldFilesRequestLeavesTheInstance()
    {
        QFETCH(int, oldFilesDelayMs);
        makeOldInstance();
        serveFileRecords(500, oldFilesDelayMs);
        QVERIFY(update(flowManifest({2, 3})).contains("CurseForge could not be asked about the installed files"));
        QCOMPARE(instanceFolders(), QStringList{"old"});
        QCOMPARE(mods(), (QStringList{"mine.jar", "one.jar", "one.jar.disabled", "two.jar"}));
        QVERIFY(QFileInfo::exists(oldGame() + "/config/old.cfg"));
        QCOMPARE(server()->requestCount("/dl/3/three.jar"), 0);
    }

    // A loader without a version ends the update at once, and the requests under way (the question about the
    // old files, the resolution of the new ones) end with it instead of running on behind the ended task.
    void anEmptyLoaderVersionStopsTheRequestsUnderWay()
    {
        makeOldInstance();
        serveFileRecords();
        QJsonObject manifest = flowManifest({2, 3});
        manifest["minecraft"] =
            QJsonObject{{"version", "1.20.1"}, {"modLoaders", QJsonArray{QJsonObject{{"id", "forge-"}}}}};
        std::unique_ptr<InstanceStaging> kept;
        QCOMPARE(update(manifest, &kept), QString("No loader version set for modpack!"));
        // Time enough for a request left running to reach the server. The question about the old files and the
        // resolution of the new ones may have left while the staging folder was arranged on the pool; each leaves
        // once at most, never for a file both versions list, and nothing is downloaded.
        QTest::qWait(1500);
        const QList<QJsonArray> asked = fileRequests();
        QVERIFY(asked.size() <= 2);
        int newFilesAsked = 0;
        for (const QJsonArray& ids : asked) {
            QVERIFY(!ids.contains(QJsonValue("2")));
            newFilesAsked += ids.contains(QJsonValue("3")) ? 1 : 0;
        }
        QVERIFY(newFilesAsked <= 1);
        QCOMPARE(server()->requestCount("/dl/3/three.jar"), 0);
        QCOMPARE(mods(), (QStringList{"mine.jar", "one.jar", "one.jar.disabled", "two.jar"}));
    }

    void anUnreadableNewManifestFailsWithItsReason()
    {
        makeOldInstance();
        serveFileRecords();
        QJsonObject broken = flowManifest({2, 3});
        broken["manifestType"] = "somethingElse";
        QVERIFY(update(broken).contains("Could not understand pack manifest:\n"));
        QCOMPARE(mods(), (QStringList{"mine.jar", "one.jar", "one.jar.disabled", "two.jar"}));
        QVERIFY(fileRequests().isEmpty());
    }

    // A game folder that is a link is not updated in place; an update whose commit meets a player's file where
    // the new version has a folder leaves the instance byte for byte as it was.
    void aRefusedOrFailedUpdateLeavesEveryFile_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("result");
        QTest::newRow("the game folder is a link") << "linked game folder"
                                                   << "The game folder of the instance is a link (";
        QTest::newRow("a player's file where the new version has a folder")
            << "clash"
            << "Failed to commit instance: The instance has files in the new version's way:\nminecraft/mods is a file";
    }
    void aRefusedOrFailedUpdateLeavesEveryFile()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, result);
        makeOldInstance();
        serveFileRecords();
        QTemporaryDir outside;
        const QString shared = outside.filePath("shared");
        if (obstacle == "linked game folder") {
            QVERIFY(QDir().rename(oldGame(), shared));
            QVERIFY(QFile::link(shared, oldGame()));
        } else {
            // The player keeps the pack's mods elsewhere and left a file in the folder's place.
            QVERIFY(QDir(oldGame() + "/mods").removeRecursively());
            writeFile(oldGame() + "/mods", "not a folder");
        }
        const QString root = m_launcher->instancesPath() + "/old";
        QVERIFY(DurableWrites::waitForAll(10000));
        const auto instanceBefore = folderSnapshot(root);
        const auto outsideBefore = folderSnapshot(outside.path());

        const QString outcome = update(flowManifest({2, 3}));
        QVERIFY2(outcome.contains(result), qPrintable(outcome));
        QVERIFY(DurableWrites::waitForAll(10000));
        QCOMPARE(folderSnapshot(root), instanceBefore);
        QCOMPARE(folderSnapshot(outside.path()), outsideBefore);
        QCOMPARE(instanceFolders(), QStringList{"old"});
        if (obstacle == "linked game folder")
            QCOMPARE(server()->requestCount("/dl/3/three.jar"), 0);
    }

    // A large pack's override list is read beside its manifests, away from the window: every file it names goes.
    void aLargeOverrideListRemovesEveryFileItNames()
    {
        makeOldInstance();
        QByteArray list = "config/old.cfg\n";
        for (int i = 0; i < 5000; ++i)
            list += QString("config/generated/entry-%1.cfg\n").arg(i).toUtf8();
        QVERIFY(list.size() > 64 * 1024);
        writeFile(m_launcher->instancesPath() + "/old/flame/overrides.txt", list);
        writeFile(oldGame() + "/config/generated/entry-4999.cfg", "old");
        writeFile(oldGame() + "/config/mine.cfg", "the player's");
        serveFileRecords();
        QCOMPARE(update(flowManifest({2, 3})), QString("ok"));
        QVERIFY(!QFileInfo::exists(oldGame() + "/config/old.cfg"));
        QVERIFY(!QFileInfo::exists(oldGame() + "/config/generated/entry-4999.cfg"));
        QCOMPARE(readFile(oldGame() + "/config/mine.cfg"), QByteArray("the player's"));
        QCOMPARE(mods(), (QStringList{"mine.jar", "three.jar", "two.jar"}));
    }

    // A list beyond the bound is not read in part: the update stops, saying why, before a file is asked for.
    void anOverrideListBeyondTheBoundStopsTheUpdate()
    {
        makeOldInstance();
        {
            QFile list(m_launcher->instancesPath() + "/old/flame/overrides.txt");
            QVERIFY(list.open(QIODevice::WriteOnly));
            // Sparse: the size alone refuses it.
            QVERIFY(list.resize(Override::maxListBytes + 1));
        }
        serveFileRecords();
        const QString outcome = update(flowManifest({2, 3}));
        QVERIFY2(outcome.contains("The list of the files the installed version placed cannot be read") &&
                     outcome.contains("is larger than"),
                 qPrintable(outcome));
        QCOMPARE(instanceFolders(), QStringList{"old"});
        QVERIFY(QFileInfo::exists(oldGame() + "/config/old.cfg"));
        QCOMPARE(mods(), (QStringList{"mine.jar", "one.jar", "one.jar.disabled", "two.jar"}));
        QVERIFY(fileRequests().isEmpty());
    }

    void aMissingIndexRefusedLeavesTheInstance()
    {
        makeOldInstance(false);
        serveFileRecords();
        QCOMPARE(update(flowManifest({2, 3})), QString("aborted"));
        QCOMPARE(m_questions.asked, QStringList{"no index"});
        QCOMPARE(instanceFolders(), QStringList{"old"});
        QCOMPARE(mods(), (QStringList{"mine.jar", "one.jar", "one.jar.disabled", "two.jar"}));
        QVERIFY(fileRequests().isEmpty());
    }
};

QUILL_TEST(FlameUpdateFlowTest)
#include "FlameUpdateFlowTest.moc"
