/*
 * Runs the update against a fake CurseForge API on a loopback server, an instance made on disk and
 * scripted answers to the questions. A slot calls makeOldInstance, then makeTask, then builds the
 * update; prepare reads both manifests on another thread and plans, and askOldFiles fetches the
 * names of the files only the older version had. Results show in the pack's remaining files, the
 * recorded questions and the paths the task is to remove. The instance list has to exist before
 * services() is called, since that hands out a pointer to it. init and cleanup renew the fixtures
 * around each slot, while the staging folder is emptied and used again.
 */
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QThreadPool>

#include <chrono>
#include <future>

#include "CurseForgeFixtures.h"
#include "FakeCurseForgeApi.h"
#include "InstanceFixture.h"
#include "InstancesLoadedHere.h"
#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "instances/InstanceCreationTask.h"
#include "instances/InstanceList.h"
#include "instances/InstanceQuestions.h"
#include "modpacks/curseforge/FlameManifest.h"
#include "modpacks/curseforge/FlamePackUpdate.h"
#include "platform/WorkPool.h"
#include "tasks/DurableWrites.h"

using Response = LoopbackHttpServer::Response;

namespace {
// Answers at once from its fields and records the questions about updating, saves and a missing
// index in the order they come. The questions about the name, trust and optional files are
// answered without a record, so a comparison with "asked" says nothing about them.
class UpdateQuestions final : public InstanceQuestions
{
public:
    UpdateChoice updateChoice = UpdateChoice::UpdateExisting;
    // The answer to going on without the older version's index. False makes the plan end as
    // Cancelled.
    bool withoutIndex = false;
    QStringList asked;
    UpdateChoice askIfShouldUpdate(const QString& versionText) override
    {
        // The version text brings its own leading space and brackets, so the entry reads "update
        // (version 1.0)".
        asked << "update" + versionText;
        return updateChoice;
    }
    DeleteSavesChoice askIfShouldDeleteSaves() override
    {
        asked << "saves";
        // Always agrees to the deletion, which is why save files turn up among the scheduled paths
        // in sharedFilesStayAndOldOnesGo.
        return DeleteSavesChoice::Delete;
    }
    bool askForChangingInstanceName(const QString&, const QString&) override { return false; }
    bool askToTrustFiles(const QStringList&) override { return true; }
    std::optional<QStringList> askForOptionalFiles(const QStringList&) override { return QStringList(); }
    bool askToUpdateWithoutIndex() override
    {
        asked << "no index";
        return withoutIndex;
    }
};

// Builds a manifest whose project ids are ten times the file ids: file 3 belongs to project 30.
// The records the slots serve follow the same pairing. An empty list gives an empty "files" array,
// not a missing key.
QByteArray flameManifest(const QList<int>& fileIds, const QString& version = "1.0")
{
    QJsonArray files;
    for (int id : fileIds)
        files.append(QJsonObject{{"projectID", id * 10}, {"fileID", id}, {"required", true}});
    const QJsonObject manifest{
        {"manifestType", "minecraftModpack"},
        {"manifestVersion", 1},
        {"name", "Pack"},
        {"version", version},
        {"minecraft", QJsonObject{{"version", "1.20.1"}, {"modLoaders", QJsonArray{}}}},
        {"files", files},
        {"overrides", "overrides"},
    };
    return QJsonDocument(manifest).toJson();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // Opening a QFile does not create folders, so the parent, such as "flame" in the instance, has
    // to be made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as failure too, because the number of bytes written is compared.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
}  // namespace

// The in-place update of a CurseForge pack's instance: which instance it finds, what it asks, which files
// of the older version it schedules for removal and which it leaves, and when it refuses to go on.
class FlamePackUpdateTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetTestFixture> m_net;
    std::unique_ptr<FakeCurseForgeApi> m_curseForge;
    std::unique_ptr<InstanceFixture> m_data;
    std::unique_ptr<InstanceList> m_instances;
    // One folder serves all slots of the class. Its path stays the same, so cleanup has to empty
    // it, or a slot would find the manifest of the one before.
    QTemporaryDir m_staging;
    UpdateQuestions m_questions;
    std::unique_ptr<InstanceCreationTask> m_task;

    // The folder name "old" is also the instance's id, which makeTask passes on by default.
    QString oldRoot() const { return m_data->instancesPath() + "/old"; }
    // The instance an earlier pack version made, with its kept manifest and override list.
    void makeOldInstance(const QList<int>& fileIds, const QStringList& overrides = {})
    {
        // The lookup without an id goes by the name "Pack" set here, and the version name supplies
        // the "1.0" in the question text.
        m_data->makeInstance("old", {{"ManagedPack", true},
                                     {"ManagedPackType", "flame"},
                                     {"ManagedPackName", "Pack"},
                                     {"ManagedPackVersionName", "1.0"}});
        // With no ids the manifest is not written at all, which is the missing-index case, not an
        // index without files.
        if (!fileIds.isEmpty())
            QVERIFY(writeFile(oldRoot() + "/flame/manifest.json", flameManifest(fileIds)));
        if (!overrides.isEmpty())
            QVERIFY(writeFile(oldRoot() + "/flame/overrides.txt", overrides.join('\n').toUtf8() + '\n'));
        // The list is made and loaded last, when the instance's folder and settings are already on
        // disk.
        m_instances = std::make_unique<InstanceList>(m_data->globalSettings(), m_data->instancesPath());
        loadInstancesHere(*m_instances);
    }
    PackServices services()
    {
        // The list pointer is taken as it stands at this call; before makeOldInstance has run it
        // would be null.
        PackServices services;
        services.net = m_net->context();
        services.questions = &m_questions;
        services.instances = m_instances.get();
        return services;
    }
    void makeTask(const QList<int>& newFileIds, const QString& originalId = "old")
    {
        // The new pack calls itself version 2.0, against 1.0 in the manifest kept by the old
        // instance.
        QVERIFY(writeFile(m_staging.filePath("manifest.json"), flameManifest(newFileIds, "2.0")));
        m_task = std::make_unique<InstanceCreationTask>(&m_questions);
        m_task->setStagingPath(m_staging.path());
        m_task->setGlobalSettings(m_data->globalSettings());
        // By default the update goes ahead unasked. Slots that test the question turn this on
        // after makeTask, since an earlier setting would be overwritten.
        m_task->setConfirmUpdate(false);
        m_task->setName(InstanceName("Pack", "2.0"));
        // The id only names the candidate; the flag stays false until a plan settles on an update,
        // and the slots check it through shouldOverride(). Without an id the instance has to be
        // found by its managed name.
        if (!originalId.isEmpty())
            m_task->setOverride(false, originalId);
    }
    QStringList scheduled() const
    {
        // Paths are made relative to the instance and sorted, so comparisons depend neither on the
        // temporary location nor on the order of scheduling.
        QStringList relative;
        for (const QString& path : m_task->filesToRemove())
            relative << QDir(oldRoot()).relativeFilePath(path);
        relative.sort();
        return relative;
    }
    // Finds the instance and reads the files on a thread of its own, as the install does on the pool.
    std::optional<FlamePackUpdate::Files> readFiles(FlamePackUpdate& update)
    {
        // The captures are evaluated on the calling thread, so findKeptFolder() runs here before
        // the new thread starts. The thread gets only these two captured values and neither the
        // update nor the task.
        auto read = std::async(std::launch::async, [staging = m_staging.path(), kept = update.findKeptFolder()] {
            return FlamePackUpdate::read(staging, kept);
        });
        // A read slower than ten seconds gives no files, which prepare() reports as Failed.
        if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            return std::nullopt;
        // get() also rethrows on this thread whatever exception the read ended with.
        return read.get();
    }
    FlamePackUpdate::Outcome prepare(FlamePackUpdate& update, Flame::Manifest& pack)
    {
        std::optional<FlamePackUpdate::Files> files = readFiles(update);
        // The last argument is asked whether the install still wants the plan; here it always
        // does. The slots that test an ended install call plan() themselves with another answer.
        return files ? update.plan(std::move(*files), pack, [] { return true; }) : FlamePackUpdate::Outcome::Failed;
    }
    // Asks for the old files and waits (bounded) for the answer; the failure text, empty on success.
    QString askOldFiles(FlamePackUpdate& update)
    {
        // Empty means no answer yet, while an empty text inside means success, so the two must not
        // be merged into one string.
        std::optional<QString> failure;
        const Task::Ptr job =
            update.askOldFiles([] { return true; }, [&failure](const QString& text) { failure = text; });
        // qWaitFor keeps the event loop running, which a plain blocking wait would not; the
        // request and its answer need it to make progress.
        if (!QTest::qWaitFor([&failure] { return failure.has_value(); }, 10000))
            return "timed out";
        return *failure;
    }

private Q_SLOTS:
    void init()
    {
        m_net = std::make_unique<NetTestFixture>();
        QVERIFY(m_net->start());
        // The fake API is built on the server, so the server has to be running first.
        m_curseForge = std::make_unique<FakeCurseForgeApi>(*m_net->server());
        m_curseForge->install(*m_net->context(), nullptr);
        m_data = std::make_unique<InstanceFixture>();
        // The questions object is a plain member that outlives each slot; without this, recorded
        // questions and changed answers would carry over.
        m_questions = UpdateQuestions();
    }
    void cleanup()
    {
        // Torn down against the order of creation: the task and the list use the fixture's
        // settings, and the fake API refers to the network fixture's server, so each goes before
        // what it relies on.
        m_task.reset();
        m_instances.reset();
        m_data.reset();
        m_curseForge.reset();
        m_net.reset();
        // A task that turned into an update left its staging folder's writes to a commit that never came.
        DurableWrites::takeUnsynced(m_staging.path());
        // The folder is removed with its contents and made again at the same path, since the
        // QTemporaryDir member is not created anew for the next slot.
        QDir(m_staging.path()).removeRecursively();
        QDir().mkpath(m_staging.path());
    }

    void sharedFilesStayAndOldOnesGo()
    {
        // File 2 is in both versions, 1 only in the old one and 3 only in the new one. So 2 is
        // left alone, 3 stays in the pack's list for download, and 1 is asked about and removed.
        makeOldInstance({1, 2}, {"config/a.cfg", "saves/w/level.dat", "saves/w/region/r.mca"});
        makeTask({2, 3});
        m_curseForge->serveData("POST", "/mods/files",
                                QJsonArray{CurseForgeFixtures::file(1, 10, "2024-01-10", {"1.20.1"}, "one.jar")});
        Flame::Manifest pack;
        FlamePackUpdate update(*m_task, services());
        QCOMPARE(prepare(update, pack), FlamePackUpdate::Outcome::Update);
        QCOMPARE(pack.files.keys(), QList<qint32>{3});
        QVERIFY(m_task->shouldOverride());
        QCOMPARE(m_task->originalInstanceID(), QString("old"));
        QCOMPARE(update.instance()->id(), QString("old"));
        // The save files of the old version's overrides ask once.
        QCOMPARE(m_questions.asked, QStringList{"saves"});

        QVERIFY(update.hasOldFilesToAsk());
        QCOMPARE(askOldFiles(update), QString());
        const auto request = m_curseForge->lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        // The ids are sent as JSON texts: "1", not 1.
        QCOMPARE(QJsonDocument::fromJson(request.body).object().value("fileIds").toArray(), QJsonArray{"1"});
        // The jar is scheduled under its plain name and with ".disabled" added, because a mod
        // switched off by the player carries the second name. The other three paths come from the
        // override list.
        QCOMPARE(scheduled(), (QStringList{"config/a.cfg", "mods/one.jar", "mods/one.jar.disabled", "saves/w/level.dat",
                                           "saves/w/region/r.mca"}));
    }

    // The files only the older version lists are asked about once each, in ascending id order.
    void theOldFilesAreAskedAboutInOrder()
    {
        makeOldInstance({5, 3, 1, 2});
        makeTask({2});
        // An empty answer counts as success even though three ids were asked about.
        m_curseForge->serveData("POST", "/mods/files", QJsonArray());
        Flame::Manifest pack;
        FlamePackUpdate update(*m_task, services());
        QCOMPARE(prepare(update, pack), FlamePackUpdate::Outcome::Update);
        QVERIFY(pack.files.isEmpty());
        QCOMPARE(askOldFiles(update), QString());
        QCOMPARE(QJsonDocument::fromJson(m_curseForge->lastRequest().body).object().value("fileIds").toArray(),
                 (QJsonArray{"1", "3", "5"}));
    }

    // A file the new manifest lists twice is one file, as its last entry tells: kept by an update, and made once
    // by a new instance after all.
    void aFileListedTwiceIsOneFile_data()
    {
        // The enum travels through the table as an int and is cast back, so it needs no
        // registration as a Qt meta type.
        QTest::addColumn<int>("choice");
        QTest::addColumn<QList<qint32>>("files");
        QTest::newRow("update") << int(UpdateChoice::UpdateExisting) << QList<qint32>{2};
        QTest::newRow("a new instance after all") << int(UpdateChoice::CreateNew) << QList<qint32>{1, 2};
    }
    void aFileListedTwiceIsOneFile()
    {
        QFETCH(int, choice);
        QFETCH(QList<qint32>, files);
        makeOldInstance({1});
        // Writes a manifest without files, which the one with the repeated entry replaces before
        // anything is read.
        makeTask({});
        QJsonObject manifest = QJsonDocument::fromJson(flameManifest({}, "2.0")).object();
        // File 1 is first optional and then required, so "required" being true at the end shows
        // that the later entry won.
        manifest["files"] = QJsonArray{QJsonObject{{"projectID", 10}, {"fileID", 1}, {"required", false}},
                                       QJsonObject{{"projectID", 20}, {"fileID", 2}},
                                       QJsonObject{{"projectID", 10}, {"fileID", 1}, {"required", true}}};
        QVERIFY(writeFile(m_staging.filePath("manifest.json"), QJsonDocument(manifest).toJson()));
        m_task->setConfirmUpdate(true);
        m_questions.updateChoice = UpdateChoice(choice);
        Flame::Manifest pack;
        FlamePackUpdate update(*m_task, services());
        // The outcome differs between the two rows and is not compared; the files left in the pack
        // tell them apart. An update drops the installed file 1 and keeps {2}, a new instance
        // keeps {1, 2}.
        prepare(update, pack);
        QCOMPARE(pack.files.keys(), files);
        if (files.contains(1))
            QVERIFY(pack.files.value(1).required);
    }

    void oneRemainingFileAnsweredAsAnObjectIsRemoved()
    {
        makeOldInstance({1, 2});
        makeTask({2});
        // "data" is a bare object here, not a list of one. Read as a list only, it would leave
        // one.jar unscheduled.
        m_curseForge->serveData("POST", "/mods/files",
                                CurseForgeFixtures::file(1, 10, "2024-01-10", {"1.20.1"}, "one.jar"));
        Flame::Manifest pack;
        FlamePackUpdate update(*m_task, services());
        QCOMPARE(prepare(update, pack), FlamePackUpdate::Outcome::Update);
        QVERIFY(pack.files.isEmpty());
        QCOMPARE(askOldFiles(update), QString());
        QCOMPARE(scheduled(), (QStringList{"mods/one.jar", "mods/one.jar.disabled"}));
    }

    // An older version of hundreds of files is read off the window's thread: a parse of its size there fails
    // the test.
    void aLongAnswerIsReadOnThePool()
    {
        QList<int> ids;
        QJsonArray records;
        for (int i = 1; i <= 400; ++i) {
            ids << i;
            records.append(CurseForgeFixtures::file(i, 10 * i, "2024-01-10", {"1.20.1"}, QString("old-%1.jar").arg(i)));
        }
        // Guards the slot itself: the answer must exceed 65536 bytes. Should the records ever
        // shrink, this fails, rather than the slot passing with a short answer that shows nothing.
        QVERIFY(QJsonDocument(QJsonObject{{"data", records}}).toJson(QJsonDocument::Compact).size() > 64 * 1024);
        makeOldInstance(ids);
        makeTask({});
        m_curseForge->serveData("POST", "/mods/files", records);
        Flame::Manifest pack;
        FlamePackUpdate update(*m_task, services());
        QCOMPARE(prepare(update, pack), FlamePackUpdate::Outcome::Update);
        QCOMPARE(askOldFiles(update), QString());
        const QStringList paths = scheduled();
        // 400 files with two names each, plain and disabled.
        QCOMPARE(paths.size(), 800);
        QVERIFY(paths.contains("mods/old-400.jar.disabled"));
    }

    // An answer read after the update stopped wanting it changes nothing and ends nothing.
    void anAnswerNoLongerWantedIsDropped()
    {
        makeOldInstance({1, 2});
        makeTask({2});
        m_curseForge->serveData("POST", "/mods/files",
                                QJsonArray{CurseForgeFixtures::file(1, 10, "2024-01-10", {"1.20.1"}, "one.jar")});
        Flame::Manifest pack;
        FlamePackUpdate update(*m_task, services());
        QCOMPARE(prepare(update, pack), FlamePackUpdate::Outcome::Update);
        bool answered = false;
        // The first callback says that the answer is no longer wanted; the second would run if the
        // update ended the step regardless.
        const Task::Ptr job =
            update.askOldFiles([] { return false; }, [&answered](const QString&) { answered = true; });
        // The job covers the request only. Reading the answer goes on after it on the pool, and
        // its result comes back through the event loop, so all three waits are needed before
        // "nothing happened" means anything.
        QVERIFY(QTest::qWaitFor([&job] { return job->isFinished(); }, 10000));
        QVERIFY(Platform::workPool()->waitForDone(10000));
        QTest::qWait(20);
        // The request itself went well, so the silence comes from the first callback and not from
        // a failed download.
        QVERIFY(job->wasSuccessful());
        QVERIFY(!answered);
        QCOMPARE(scheduled(), QStringList());
    }

    void nothingLeftToAskSendsNoRequest()
    {
        // The old version's only file is also in the new one, so nothing is left whose name would
        // have to be fetched.
        makeOldInstance({1});
        makeTask({1, 2});
        Flame::Manifest pack;
        FlamePackUpdate update(*m_task, services());
        QCOMPARE(prepare(update, pack), FlamePackUpdate::Outcome::Update);
        QCOMPARE(pack.files.keys(), QList<qint32>{2});
        QVERIFY(!update.hasOldFilesToAsk());
        QCOMPARE(m_curseForge->requestCount(), 0);
    }

    void aFailedOrUnreadableAnswerStopsTheUpdate_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Three ways to fail: an error status, a body that is no JSON, and valid JSON whose entry
        // has a text where the id belongs.
        QTest::newRow("server error") << 500 << QByteArray();
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
        QTest::newRow("an entry is no file") << 200 << QByteArray(R"({"data":[{"id":"x"}]})");
    }
    void aFailedOrUnreadableAnswerStopsTheUpdate()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        makeOldInstance({1, 2}, {"config/a.cfg"});
        makeTask({2});
        m_curseForge->serve("POST", "/mods/files", Response::withStatus(status, body));
        Flame::Manifest pack;
        FlamePackUpdate update(*m_task, services());
        QCOMPARE(prepare(update, pack), FlamePackUpdate::Outcome::Update);
        QVERIFY(!askOldFiles(update).isEmpty());
        // The override was scheduled by the plan, before the request, and stays so. Only the jar
        // of file 1 is missing, since its name never arrived.
        QCOMPARE(scheduled(), QStringList{"config/a.cfg"});
    }

    void namesInTheAnswerStayInTheModsFolder()
    {
        makeOldInstance({1, 2, 3, 4});
        makeTask({});
        // Four files are asked about and three are answered; a file the reply leaves out does not
        // fail the step.
        m_curseForge->serveData("POST", "/mods/files",
                                QJsonArray{CurseForgeFixtures::file(1, 10, "2024", {"1.20.1"}, "../options.txt"),
                                           CurseForgeFixtures::file(2, 20, "2024", {"1.20.1"}, ".."),
                                           CurseForgeFixtures::file(3, 30, "2024", {"1.20.1"}, "two.jar")});
        Flame::Manifest pack;
        FlamePackUpdate update(*m_task, services());
        QCOMPARE(prepare(update, pack), FlamePackUpdate::Outcome::Update);
        QCOMPARE(askOldFiles(update), QString());
        const QStringList paths = scheduled();
        QVERIFY(paths.contains("mods/two.jar"));
        QVERIFY(paths.contains("mods/two.jar.disabled"));
        for (const QString& path : paths) {
            // Exactly one slash after the "mods" start means a name directly in that folder:
            // "mods/../options.txt" has two and would fail.
            QVERIFY2(path.startsWith("mods/") && path.count('/') == 1, qPrintable(path));
            // These are the two paths an empty file name would give, the first being the mods
            // folder itself.
            QVERIFY2(path != "mods/" && path != "mods/.disabled", qPrintable(path));
        }
        QCOMPARE(paths.size(), 4);
    }

    void aMissingOrDamagedIndexAsks_data()
    {
        QTest::addColumn<QByteArray>("kept");
        // An empty value means that no manifest is written, not that an empty one is.
        QTest::addColumn<bool>("goOn");
        QTest::newRow("missing, cancelled") << QByteArray() << false;
        QTest::newRow("missing, go on") << QByteArray() << true;
        // Cut off in the middle of the list, so it cannot be parsed; the player gets the same
        // question as for a missing index.
        QTest::newRow("damaged, cancelled") << QByteArray("{\"files\": [") << false;
    }
    void aMissingOrDamagedIndexAsks()
    {
        QFETCH(QByteArray, kept);
        QFETCH(bool, goOn);
        makeOldInstance({}, {"config/a.cfg"});
        if (!kept.isEmpty())
            QVERIFY(writeFile(oldRoot() + "/flame/manifest.json", kept));
        makeTask({1});
        m_questions.withoutIndex = goOn;
        Flame::Manifest pack;
        FlamePackUpdate update(*m_task, services());
        QCOMPARE(prepare(update, pack), goOn ? FlamePackUpdate::Outcome::Update : FlamePackUpdate::Outcome::Cancelled);
        QCOMPARE(m_questions.asked, QStringList{"no index"});
        QCOMPARE(m_task->shouldOverride(), goOn);
        QVERIFY(!update.hasOldFilesToAsk());
        // The override list exists and names config/a.cfg, yet without a readable index nothing of
        // the old version is removed, even when the player goes on.
        QVERIFY(m_task->filesToRemove().isEmpty());
    }

    void whichInstanceAndWhetherToAsk_data()
    {
        QTest::addColumn<QString>("originalId");
        QTest::addColumn<QString>("packName");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("asked");
        const int update = int(FlamePackUpdate::Outcome::Update);
        // The id decides alone: the pack's name "Other" does not match the managed name, and the
        // instance is found all the same. The 0 for the choice is a filler in rows where no
        // question comes.
        QTest::newRow("by id, not asked") << "old"
                                          << "Other" << false << 0 << update << QStringList{};
        QTest::newRow("by managed name") << ""
                                         << "Pack" << false << 0 << update << QStringList{};
        // Confirmation is on here, but with no matching instance there is nothing to ask about.
        QTest::newRow("no match") << ""
                                  << "Other" << true << 0 << int(FlamePackUpdate::Outcome::NewInstance)
                                  << QStringList{};
        QTest::newRow("asked, new instance")
            << "old"
            << "Pack" << true << int(UpdateChoice::CreateNew) << int(FlamePackUpdate::Outcome::NewInstance)
            << QStringList{"update (version 1.0)"};
        QTest::newRow("asked, cancelled")
            << "old"
            << "Pack" << true << int(UpdateChoice::Cancel) << int(FlamePackUpdate::Outcome::Cancelled)
            << QStringList{"update (version 1.0)"};
    }
    void whichInstanceAndWhetherToAsk()
    {
        QFETCH(QString, originalId);
        QFETCH(QString, packName);
        QFETCH(bool, confirm);
        QFETCH(int, choice);
        QFETCH(int, outcome);
        QFETCH(QStringList, asked);
        makeOldInstance({1});
        makeTask({1, 2}, originalId);
        // Replaces the name "Pack" that makeTask gave, and has to do so before the update looks
        // for its instance.
        m_task->setName(InstanceName(packName, "2.0"));
        m_task->setConfirmUpdate(confirm);
        m_questions.updateChoice = UpdateChoice(choice);
        Flame::Manifest pack;
        FlamePackUpdate update(*m_task, services());
        QCOMPARE(int(prepare(update, pack)), outcome);
        QCOMPARE(m_questions.asked, asked);
        QCOMPARE(m_task->shouldOverride(), outcome == int(FlamePackUpdate::Outcome::Update));
        // An update downloads what the installed version lacks; a new instance, everything.
        if (outcome == int(FlamePackUpdate::Outcome::Update))
            QCOMPARE(pack.files.keys(), QList<qint32>{2});
        else if (outcome == int(FlamePackUpdate::Outcome::NewInstance))
            QCOMPARE(pack.files.keys(), (QList<qint32>{1, 2}));
    }

    // The files are read on the pool: the instance found before may be gone when they land.
    void anInstanceThatWentWhileTheFilesWereReadIsNotUpdated()
    {
        makeOldInstance({1}, {"config/a.cfg"});
        makeTask({1, 2});
        FlamePackUpdate update(*m_task, services());
        // The two steps of prepare() are taken apart here, so that the instance list can be
        // destroyed between the read and the plan.
        std::optional<FlamePackUpdate::Files> files = readFiles(update);
        QVERIFY(files);
        m_instances.reset();
        Flame::Manifest pack;
        // The loss has to be noticed before the plan changes anything: the checks below want no
        // override flag, no removals and nothing to ask, although config/a.cfg was listed for
        // removal.
        QCOMPARE(update.plan(std::move(*files), pack, [] { return true; }), FlamePackUpdate::Outcome::Failed);
        QCOMPARE(update.error(), QString("The instance being updated is gone."));
        QVERIFY(!m_task->shouldOverride());
        QVERIFY(m_task->filesToRemove().isEmpty());
        QVERIFY(!update.hasOldFilesToAsk());
    }

    // The install may end while the player is asked (the archive's extraction beside it failed): the plan stops
    // at that question, asks nothing more and leaves nothing to ask or to override.
    void anInstallEndedWhileAskedPlansNothing_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("keptIndex");
        QTest::addColumn<QStringList>("overrides");
        QTest::addColumn<QString>("question");
        // Each row arranges things so that its own question is the first: confirmation on, no kept
        // index, or a save file among the overrides.
        QTest::newRow("whether to update") << true << true << QStringList{"config/a.cfg"} << "update";
        QTest::newRow("whether to go on without an index")
            << false << false << QStringList{"config/a.cfg"} << "no index";
        QTest::newRow("whether saves may go") << false << true << QStringList{"saves/w/level.dat"} << "saves";
    }
    void anInstallEndedWhileAskedPlansNothing()
    {
        QFETCH(bool, confirm);
        QFETCH(bool, keptIndex);
        QFETCH(QStringList, overrides);
        QFETCH(QString, question);
        makeOldInstance(keptIndex ? QList<int>{1} : QList<int>{}, overrides);
        makeTask({1, 2});
        m_task->setConfirmUpdate(confirm);
        // Every scripted answer lets the plan go on, so Cancelled can only come from the install
        // having ended.
        m_questions.withoutIndex = true;
        FlamePackUpdate update(*m_task, services());
        std::optional<FlamePackUpdate::Files> files = readFiles(update);
        QVERIFY(files);
        Flame::Manifest pack;
        // The install ends with the first question.
        const auto wanted = [this] { return m_questions.asked.isEmpty(); };
        QCOMPARE(update.plan(std::move(*files), pack, wanted), FlamePackUpdate::Outcome::Cancelled);
        QCOMPARE(m_questions.asked.size(), 1);
        // Only the start is compared, because the update question carries the version text after
        // it.
        QVERIFY2(m_questions.asked.first().startsWith(question), qPrintable(m_questions.asked.first()));
        QVERIFY(!m_task->shouldOverride());
        QVERIFY(!update.hasOldFilesToAsk());
    }

    void anUnreadableNewManifestIsReported()
    {
        makeOldInstance({1});
        makeTask({1});
        // Overwrites the good manifest from makeTask with one of a foreign type.
        QVERIFY(writeFile(m_staging.filePath("manifest.json"), "{\"manifestType\": \"other\"}"));
        FlamePackUpdate update(*m_task, services());
        // The bad manifest does not throw out of the read: its error travels inside the result,
        // and plan() is not needed to see it.
        const std::optional<FlamePackUpdate::Files> files = readFiles(update);
        QVERIFY(files);
        QVERIFY(!files->packError.isEmpty());
        // The old instance's manifest is readable, but it is not handed over once the new one has
        // failed.
        QVERIFY(!files->kept);
        QVERIFY(!m_task->shouldOverride());
    }
};

QUILL_TEST(FlamePackUpdateTest)
#include "FlamePackUpdateTest.moc"
