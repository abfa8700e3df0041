/*
 * Runs the Modrinth and CurseForge update checks, and the task that builds rows for dependencies,
 * against fake services on one loopback server. init() gives each test a fresh folder, server,
 * fakes and model; a test then fills m_list, mostly through add(), scripts the answers and runs a
 * check to its end. Results leave a check in two ways: rows and dependencies are taken from it
 * afterwards, while refusals come as checkFailed signals, which a Reports object must already be
 * listening for. cleanup() takes the shared state down with the server last, since the fakes are
 * built on it.
 */
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "CurseForgeFixtures.h"
#include "FakeCurseForgeApi.h"
#include "FakeModrinthApi.h"
#include "FixtureModIndex.h"
#include "FixtureRecord.h"
#include "LogCapture.h"
#include "ModrinthFixtures.h"
#include "NetTestFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "archive/Hashing.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "resources/DependencyUpdates.h"
#include "resources/FlameCheckUpdate.h"
#include "resources/Mod.h"
#include "resources/ModrinthCheckUpdate.h"
#include "resources/ResourceFolderModel.h"

using Response = LoopbackHttpServer::Response;

namespace {
// A SHA-512 digest has 128 hex digits, so digest('a') passes for one without any file having that
// hash. The fill has to be a hex digit for the result to look real.
QString digest(char fill)
{
    return QString(128, QChar(fill));
}

Packwiz::V1::Mod modrinthRecord(const QString& slug, const QString& hash, ModPlatform::ModLoaderTypes loaders)
{
    return modrinthFixtureRecord(slug, hash, loaders);
}

// Describes an installed Fabric file at version 1.0. Format and hash are left to the caller,
// because whether the newest file lists a digest in the recorded format decides how the CurseForge
// check compares the two.
Packwiz::V1::Mod flameRecord(const QString& slug, int projectId, int fileId, const QString& format, const QString& hash)
{
    Packwiz::V1::Mod record;
    record.slug = slug;
    record.name = slug;
    record.filename = slug + ".jar";
    record.provider = ModPlatform::ResourceProvider::FLAME;
    record.projectId = projectId;
    record.fileId = fileId;
    record.hashFormat = format;
    record.hash = hash;
    record.loaders = ModPlatform::Fabric;
    record.versionNumber = "1.0";
    return record;
}

// Collects checkFailed signals: argument 0 is the resource, 1 the reason, 2 an address. A spy
// records only what is emitted after its construction, so this has to exist before the check is
// started.
struct Reports
{
    explicit Reports(CheckUpdateTask& task) : spy(&task, &CheckUpdateTask::checkFailed) {}
    QStringList reasons() const
    {
        QStringList result;
        for (const auto& arguments : spy)
            result.append(arguments.at(1).toString());
        return result;
    }
    QSignalSpy spy;
};
}  // namespace

class ModUpdateCheckTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The order matters: the fakes are built on the server that start() brought up, and the model
    // on m_mods. If a QVERIFY fails here, Qt Test does not run the test function.
    void init()
    {
        // Lets a spy keep the Resource* argument of checkFailed and give it back through
        // value<Resource*>().
        qRegisterMetaType<Resource*>();
        // emplace() first destroys the directory of the test before, which deletes it from disk;
        // that is why cleanup() can leave m_dir alone.
        QVERIFY(m_dir.emplace().isValid());
        m_mods = QDir(m_dir->filePath("mods"));
        QDir().mkpath(m_mods.path());
        QVERIFY(m_net.emplace().start());
        m_modrinth.emplace(*m_net->server());
        m_modrinth->install(*m_net->context(), nullptr);
        m_curseForge.emplace(*m_net->server());
        m_curseForge->install(*m_net->context(), nullptr);
        m_model.emplace(m_mods, nullptr, true, false);
        m_model->setPlatforms(&m_platforms);
    }
    void cleanup()
    {
        // The fakes refer to the server, so m_net goes last. m_list may point at mods of the model
        // or of m_resources, both of which are let go before it is cleared, so nothing may follow
        // its pointers in between.
        m_model.reset();
        m_curseForge.reset();
        m_modrinth.reset();
        m_resources.clear();
        m_list.clear();
        m_net.reset();
    }

    void modrinthTriesTheInstanceLoadersThenTheRecordedOnes()
    {
        // The instance runs Fabric, so that loader is asked first; Forge and Quilt come only from
        // the records. The empty answer resolves nothing, which makes all three passes necessary
        // and leaves all three mods to be reported.
        add("fab", modrinthRecord("fab", digest('a'), ModPlatform::Fabric));
        add("qui", modrinthRecord("qui", digest('b'), ModPlatform::Quilt));
        add("for", modrinthRecord("for", digest('c'), ModPlatform::Forge));
        m_modrinth->serveJson("POST", "/version_files/update", "{}");

        ModrinthCheckUpdate check(*m_net->context(), m_list, m_gameVersions, {ModPlatform::Fabric}, &*m_model, 2);
        Reports reports(check);
        QSignalSpy totals(&check, &Task::progress);
        QVERIFY(runToEnd(&check));
        QVERIFY(check.wasSuccessful());

        QCOMPARE(check.loaderList(),
                 (QList<ModPlatform::ModLoaderType>{ModPlatform::Fabric, ModPlatform::Forge, ModPlatform::Quilt}));
        // Argument 1 is the total. It is read from the first signal, so it has to be complete at
        // the start and not grow from pass to pass.
        QCOMPARE(totals.first().at(1).toLongLong(), 7);
        const auto requests = m_modrinth->requests();
        QCOMPARE(requests.size(), 3);
        QStringList loaders;
        for (const auto& request : requests)
            loaders.append(
                QJsonDocument::fromJson(request.body).object().value("loaders").toArray().first().toString());
        QCOMPARE(loaders, (QStringList{"fabric", "forge", "quilt"}));
        // The Forge pass still asks about all three files, while the last pass, for Quilt, asks
        // only about digest b, the one file whose record names Quilt.
        QCOMPARE(QJsonDocument::fromJson(requests.at(1).body).object().value("hashes").toArray().size(), 3);
        QCOMPARE(QJsonDocument::fromJson(requests.at(2).body).object().value("hashes").toArray(),
                 QJsonArray{digest('b')});
        QCOMPARE(reports.spy.size(), 3);
        QVERIFY(reports.reasons().first().startsWith("No valid version found for this resource."));
    }

    // A world's data packs are checked under {DataPack}, a flag no loader list names.
    void modrinthChecksDataPacksUnderTheirOwnFlag()
    {
        add("pack", modrinthRecord("pack", digest('a'), ModPlatform::DataPack));
        m_modrinth->serveJson("POST", "/version_files/update", "{}");

        ModrinthCheckUpdate check(*m_net->context(), m_list, m_gameVersions, {ModPlatform::DataPack}, &*m_model, 2);
        Reports reports(check);
        QVERIFY(runToEnd(&check));
        QVERIFY(check.wasSuccessful());
        const auto requests = m_modrinth->requests();
        // The recorded loader is the one the check was given, so there is nothing left to try
        // after the first pass: one request, one report.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(QJsonDocument::fromJson(requests.first().body).object().value("loaders").toArray(),
                 QJsonArray{"datapack"});
        QCOMPARE(reports.spy.size(), 1);
    }

    void modrinthOffersNewerAndMissingFiles_data()
    {
        QTest::addColumn<QString>("newestHash");
        QTest::addColumn<bool>("fileOnDisk");
        QTest::addColumn<bool>("row");
        QTest::addColumn<QString>("oldVersion");
        // The record holds digest a. Another newest hash means an update from 1.0; the same hash
        // means there is nothing to do, unless the file itself is missing, in which case the same
        // version is offered for installing.
        QTest::newRow("newer primary file") << digest('f') << true << true << "1.0";
        QTest::newRow("the installed file") << digest('a') << true << false << QString();
        QTest::newRow("installed file missing") << digest('a') << false << true << "Not installed";
    }
    void modrinthOffersNewerAndMissingFiles()
    {
        QFETCH(QString, newestHash);
        QFETCH(bool, fileOnDisk);
        QFETCH(bool, row);
        QFETCH(QString, oldVersion);
        Packwiz::V1::Mod record = modrinthRecord("mod", digest('a'), ModPlatform::Fabric);
        // A missing file has no recorded version number here, so the row's old version has to read
        // "Not installed" and not stay empty.
        if (!fileOnDisk)
            record.versionNumber.clear();
        Resource* resource = add("mod", record, fileOnDisk);
        if (!fileOnDisk)
            resource->setStatus(ResourceStatus::NOT_INSTALLED);
        QJsonObject file = ModrinthFixtures::file("mod-1.1.jar", true);
        file.insert("hashes", QJsonObject{{"sha512", newestHash}});
        QJsonObject version = ModrinthFixtures::version("v2", "p-mod", "2024-02-01", {file});
        version.insert("version_number", "1.1");
        // Answers are keyed by the digest that was asked about, not by project. The bytes add()
        // writes do not hash to digest a, so a match shows that the recorded SHA-512 is sent as it
        // stands and the file is not hashed again.
        m_modrinth->serveJson("POST", "/version_files/update",
                              ModrinthFixtures::bytes(QJsonObject{{digest('a'), version}}));

        ModrinthCheckUpdate check(*m_net->context(), m_list, m_gameVersions, {ModPlatform::Fabric}, &*m_model, 2);
        Reports reports(check);
        QVERIFY(runToEnd(&check));
        QVERIFY(check.wasSuccessful());
        QCOMPARE(reports.spy.size(), 0);
        const auto updates = check.takeUpdates();
        QCOMPARE(updates.size(), size_t(row ? 1 : 0));
        if (row) {
            QCOMPARE(updates.front().newVersion, QString("1.1"));
            QCOMPARE(updates.front().oldVersion, oldVersion);
            QCOMPARE(updates.front().provider, ModPlatform::ResourceProvider::MODRINTH);
            QVERIFY(updates.front().download);
        }
        // An up-to-date file gives no row but still counts for the dependency search, so this is 1
        // for each data row.
        QCOMPARE(check.takeDependencies().size(), 1);
    }

    // An answer about hundreds of files is offered over several turns of the event loop; no row may be lost
    // or moved between them.
    void modrinthOffersEveryRowOfALargeAnswerInOrder()
    {
        constexpr int mods = 300;
        QJsonObject answer;
        QStringList expected;
        for (int i = 0; i < mods; ++i) {
            // Padding to three digits keeps the names in the order of the index: 7 becomes m007.
            const QString name = QString("m%1").arg(i, 3, 10, QChar('0'));
            // The index in hex, padded to the length of a SHA-512, gives each mod a digest of its
            // own: 255 ends in ff and 299 in 12b, so none can equal digest('f').
            const QString recorded = QString::number(i, 16).rightJustified(128, '0');
            add(name, modrinthRecord(name, recorded, ModPlatform::Fabric));
            // Indexes divisible by 3 get their own digest back and need no update. Of 300 mods
            // that leaves 200 rows: m001, m002, m004, m005 and so on.
            const bool newer = i % 3 != 0;
            QJsonObject file = ModrinthFixtures::file(name + "-2.jar", true);
            file.insert("hashes", QJsonObject{{"sha512", newer ? digest('f') : recorded}});
            answer.insert(recorded, ModrinthFixtures::version("v2-" + name, "p-" + name, "2024-02-01", {file}));
            if (newer)
                expected.append(name);
        }
        m_modrinth->serveJson("POST", "/version_files/update", ModrinthFixtures::bytes(answer));

        ModrinthCheckUpdate check(*m_net->context(), m_list, m_gameVersions, {ModPlatform::Fabric}, &*m_model, 2);
        Reports reports(check);
        QVERIFY(runToEnd(&check));
        QVERIFY(check.wasSuccessful());
        QCOMPARE(reports.spy.size(), 0);
        QStringList rows;
        for (const auto& update : check.takeUpdates())
            rows.append(update.name);
        QCOMPARE(rows, expected);
        // All 300 count here, including the 100 without a row. One request has settled them, so no
        // pass for a further loader may follow.
        QCOMPARE(check.takeDependencies().size(), mods);
        QCOMPARE(m_modrinth->requests().size(), 1);
    }

    void runningAnOfferedDownloadReplacesTheOldFile()
    {
        // The API and the file host on the one loopback server.
        Modrinth::registerHosts(
            *m_net->context(), nullptr,
            {m_modrinth->baseUrl(), "https://staging-api.modrinth.invalid", m_net->server()->url("/").toString()});
        // Follows an update from the check to the disk. The download has to fetch the new jar,
        // remove the old one, which has another name and would otherwise stay beside it, and
        // rewrite the metadata.
        const QByteArray oldBytes = "old jar", newBytes = "new jar";
        writeFile(m_mods.filePath("mod-1.0.jar"), oldBytes);
        // The real hash of the old bytes, so that file and metadata agree when the model loads the
        // folder.
        Packwiz::V1::Mod record = modrinthRecord("mod", Hashing::hash(oldBytes, Hashing::Sha512), ModPlatform::Fabric);
        record.filename = "mod-1.0.jar";
        record.mode = "url";
        // The .invalid domain never resolves, so a request to this old address would fail and not
        // leave the machine.
        record.url = QUrl("https://cdn.modrinth.invalid/data/p-mod/mod-1.0.jar");
        QVERIFY(writeFixtureModIndex(m_model->indexDir(), record, m_platforms));
        // The folder as the page has it: loaded, the file paired with its metadata.
        QSignalSpy loaded(&*m_model, &ResourceFolderModel::updateFinished);
        // The end of the load arrives through the event loop. The spy is made before update() so
        // that the signal cannot be missed.
        QVERIFY(m_model->update());
        QVERIFY(loaded.wait(10000));
        // From here m_list points at the model's own mods; m_resources stays empty, because add()
        // is not used in this test.
        m_list = m_model->allResources();
        QCOMPARE(m_list.size(), 1);
        Resource* installed = m_list.first();
        QVERIFY(installed->metadata());

        m_net->server()->route("GET", "/files/mod-1.1.jar", Response::ok(newBytes));
        QJsonObject file =
            ModrinthFixtures::file("mod-1.1.jar", true, m_net->server()->url("/files/mod-1.1.jar").toString());
        // The digest of the bytes that the route above really serves, so what the answer promises
        // and what arrives are the same.
        file.insert("hashes", QJsonObject{{"sha512", Hashing::hash(newBytes, Hashing::Sha512)}});
        QJsonObject version = ModrinthFixtures::version("v2", "p-mod", "2024-02-01", {file});
        version.insert("version_number", "1.1");
        m_modrinth->serveJson("POST", "/version_files/update",
                              ModrinthFixtures::bytes(QJsonObject{{installed->metadata()->hash, version}}));

        ModrinthCheckUpdate check(*m_net->context(), m_list, m_gameVersions, {ModPlatform::Fabric}, &*m_model, 2);
        QVERIFY(runToEnd(&check));
        auto updates = check.takeUpdates();
        QCOMPARE(updates.size(), size_t(1));
        // The row carries a task that the check has prepared but not run. The old jar is replaced
        // only when the caller runs it.
        QVERIFY(runToEnd(updates.front().download.get()));
        QVERIFY2(updates.front().download->wasSuccessful(), qPrintable(updates.front().download->failReason()));
        QVERIFY(!QFileInfo::exists(m_mods.filePath("mod-1.0.jar")));
        QCOMPARE(readFile(m_mods.filePath("mod-1.1.jar")), newBytes);
        // The slug does not change with the version, so the entry is found under "mod" again, now
        // with the new file name and with v2, the version's id, as its file id.
        const Packwiz::V1::Mod written = Packwiz::V1::getIndexForMod(m_model->indexDir(), QString("mod"), m_platforms);
        QCOMPARE(written.filename, QString("mod-1.1.jar"));
        QCOMPARE(written.fileId, QVariant("v2"));
    }

    // A failed request ends only its pass: the next loader is still asked, and what stays unresolved is
    // reported per resource while the request's reason is a warning of the check.
    void modrinthGoesOnAfterAFailedRequest()
    {
        add("fab", modrinthRecord("fab", digest('a'), ModPlatform::Fabric));
        add("for", modrinthRecord("for", digest('b'), ModPlatform::Forge));
        QStringList passes;
        // A route set on the server itself needs the whole path. The fake's own calls, as in the
        // tests above, leave out the leading /v2.
        m_net->server()->route(
            "POST", "/v2/version_files/update", [&passes](const LoopbackHttpServer::Request& request) {
                const QString loader =
                    QJsonDocument::fromJson(request.body).object().value("loaders").toArray().first().toString();
                passes.append(loader);
                // Fabric fails and Forge knows neither file, so both mods stay unresolved: two
                // reports, with the failure itself only among the warnings.
                return loader == "fabric" ? Response::withStatus(503, "busy") : Response::ok("{}");
            });
        ModrinthCheckUpdate check(*m_net->context(), m_list, m_gameVersions, {ModPlatform::Fabric}, &*m_model, 2);
        Reports reports(check);
        QSignalSpy finished(&check, &Task::finished);
        LogCapture log;
        QVERIFY(runToEnd(&check));
        // Gives a second finished signal time to arrive before the count is compared.
        QTest::qWait(50);
        QVERIFY(check.wasSuccessful());
        QCOMPARE(finished.size(), 1);
        // A request that fails may reach the handler more than once, so repeats are dropped and
        // only the order of the loaders is compared.
        passes.removeDuplicates();
        QCOMPARE(passes, (QStringList{"fabric", "forge"}));
        QCOMPARE(reports.spy.size(), 2);
        for (const QString& reason : reports.reasons())
            QVERIFY(reason.startsWith("No valid version found for this resource."));
        QCOMPARE(check.warnings(), QStringList{"127.0.0.1 is busy or having trouble; try again later."});
    }

    // A reply that is not JSON ends the check with the player's words, not the parser's.
    void modrinthTellsAnUnreadableAnswer()
    {
        add("fab", modrinthRecord("fab", digest('a'), ModPlatform::Fabric));
        // The status is a success and only the body is bad. Unlike the 503 in the test before,
        // which costs one pass, this fails the whole check.
        m_net->server()->route("POST", "/v2/version_files/update", Response::ok("<html>maintenance</html>"));
        ModrinthCheckUpdate check(*m_net->context(), m_list, m_gameVersions, {ModPlatform::Fabric}, &*m_model, 2);
        LogCapture log;
        QVERIFY(runToEnd(&check));
        QVERIFY(!check.wasSuccessful());
        QCOMPARE(check.failReason(), QString("Modrinth answered with something unreadable."));
    }

    void aFileThatCannotBeHashedIsReportedAndTheCheckGoesOn()
    {
        Packwiz::V1::Mod record = modrinthRecord("gone", "abc", ModPlatform::Fabric);
        // Modrinth is asked by SHA-512, so a SHA-1 record forces the check to hash the file
        // itself, and add() is told not to write that file. With its only mod out, the check has
        // nothing to ask and must still end, once and with success.
        record.hashFormat = "sha1";
        add("gone", record, false);
        ModrinthCheckUpdate check(*m_net->context(), m_list, m_gameVersions, {ModPlatform::Fabric}, &*m_model, 2);
        Reports reports(check);
        QSignalSpy finished(&check, &Task::finished);
        LogCapture log;
        QVERIFY(runToEnd(&check));
        QVERIFY(check.wasSuccessful());
        QCOMPARE(reports.reasons(), QStringList{"Failed to generate hash"});
        QCOMPARE(finished.size(), 1);
        QCOMPARE(m_modrinth->requestCount(), 0);
    }

    void emptyListsSucceedWithoutRequests()
    {
        ModrinthCheckUpdate modrinth(*m_net->context(), m_list, m_gameVersions, {ModPlatform::Fabric}, &*m_model, 2);
        FlameCheckUpdate flame(*m_net->context(), m_list, m_gameVersions, {ModPlatform::Fabric}, &*m_model);
        QVERIFY(runToEnd(&modrinth));
        QVERIFY(runToEnd(&flame));
        QVERIFY(modrinth.wasSuccessful());
        QVERIFY(flame.wasSuccessful());
        // Counted on the shared server, which sees the traffic of both checks.
        QCOMPARE(m_net->server()->requests().size(), 0);
    }

    void anAbortedCheckEndsOnce()
    {
        add("mod", modrinthRecord("mod", digest('a'), ModPlatform::Fabric));
        // Held back for two seconds, so that the helper can see the request and abort well before
        // the answer arrives.
        m_modrinth->serve("POST", "/version_files/update", Response::ok("{}").delayed(2000));
        ModrinthCheckUpdate check(*m_net->context(), m_list, m_gameVersions, {ModPlatform::Fabric}, &*m_model, 2);
        abortWhileWaitingEndsOnce(check, *m_modrinth);
    }

    void curseForgeDecisions_data()
    {
        QTest::addColumn<QString>("recordedFormat");
        QTest::addColumn<int>("newestId");
        QTest::addColumn<QString>("newestAlgorithmHash");
        QTest::addColumn<bool>("row");
        // The fixture's files list one sha1 digest.
        const QString sha1 = "0123456789abcdef0123456789abcdef01234567";
        // The installed file has id 1. With a sha1 record there is a digest to compare: ffff
        // against the listed one means an update, equal digests mean the file is already there.
        QTest::newRow("newer file") << "sha1" << 2 << sha1 << true;
        QTest::newRow("the installed digest") << "sha1" << 1 << sha1 << false;
        // The newest file lists no md5, so there is nothing to compare the recorded digest with
        // and the file ids decide: 1 against 1 is the installed file, 2 against 1 is an update.
        QTest::newRow("md5 recorded, same file id") << "md5" << 1 << sha1 << false;
        QTest::newRow("md5 recorded, other file id") << "md5" << 2 << sha1 << true;
    }
    void curseForgeDecisions()
    {
        QFETCH(QString, recordedFormat);
        QFETCH(int, newestId);
        QFETCH(bool, row);
        // Only the row for the installed digest records what the fixture lists; the other rows
        // record ffff. For md5 with id 1 that difference must not be taken for an update.
        add("cf", flameRecord(
                      "cf", 10, 1, recordedFormat,
                      recordedFormat == "sha1" && newestId == 1 ? "0123456789abcdef0123456789abcdef01234567" : "ffff"));
        m_curseForge->serveFiles(10, {CurseForgeFixtures::file(newestId, 10, "2024-02-01")});
        // The changelog is a request of its own, addressed by project and file, so the route has
        // to name the newest id.
        m_curseForge->serveData("GET", QString("/mods/10/files/%1/changelog").arg(newestId), "<p>Fixed</p>");

        FlameCheckUpdate check(*m_net->context(), m_list, m_gameVersions, {ModPlatform::Fabric}, &*m_model);
        Reports reports(check);
        QVERIFY(runToEnd(&check));
        QVERIFY(check.wasSuccessful());
        QCOMPARE(reports.spy.size(), 0);
        const auto updates = check.takeUpdates();
        QCOMPARE(updates.size(), size_t(row ? 1 : 0));
        if (row) {
            QCOMPARE(updates.front().newVersion, QString("File %1").arg(newestId));
            QCOMPARE(updates.front().changelog, QString("<p>Fixed</p>"));
            QCOMPARE(updates.front().provider, ModPlatform::ResourceProvider::FLAME);
        }
        QCOMPARE(check.takeDependencies().size(), 1);
    }

    void curseForgeReportsBlockedFiles_data()
    {
        QTest::addColumn<int>("projectStatus");
        QTest::addColumn<QString>("address");
        // The address is the project's page followed by the blocked file's id, hence /download/2.
        // If the project cannot be read, the mod is still reported, with an empty address.
        QTest::newRow("project page known") << 200 << "https://www.curseforge.invalid/minecraft/mc-mods/cf/download/2";
        QTest::newRow("projects request fails") << 500 << QString();
    }
    void curseForgeReportsBlockedFiles()
    {
        QFETCH(int, projectStatus);
        QFETCH(QString, address);
        add("cf", flameRecord("cf", 10, 1, "sha1", "ffff"));
        QJsonObject blocked = CurseForgeFixtures::file(2, 10, "2024-02-01");
        // CurseForge gives a null downloadUrl for a file that may not be fetched through its API.
        blocked.insert("downloadUrl", QJsonValue::Null);
        m_curseForge->serveFiles(10, {blocked});
        if (projectStatus == 200)
            m_curseForge->serveProject(CurseForgeFixtures::project(10, "cf", "CF"));
        else
            m_curseForge->serve("GET", "/mods/10", Response::withStatus(projectStatus, "down"));

        FlameCheckUpdate check(*m_net->context(), m_list, m_gameVersions, {ModPlatform::Fabric}, &*m_model);
        Reports reports(check);
        LogCapture log;
        QVERIFY(runToEnd(&check));
        QVERIFY(check.wasSuccessful());
        QCOMPARE(check.takeUpdates().size(), size_t(0));
        // A blocked update leaves the mod out of the dependency search too, unlike a mod that is
        // up to date.
        QCOMPARE(check.takeDependencies().size(), 0);
        QCOMPARE(reports.spy.size(), 1);
        QCOMPARE(reports.spy.first().at(1).toString(),
                 QString("Resource has a new update available, but is not downloadable using CurseForge."));
        QCOMPARE(reports.spy.first().at(2).toUrl(), QUrl(address));
    }

    // The projects answer for blocked files is read on the pool: while the pool is held, nothing is reported.
    void curseForgeReadsTheBlockedProjectsOnThePool()
    {
        add("cf", flameRecord("cf", 10, 1, "sha1", "ffff"));
        QJsonObject blocked = CurseForgeFixtures::file(2, 10, "2024-02-01");
        blocked.insert("downloadUrl", QJsonValue::Null);
        m_curseForge->serveFiles(10, {blocked});
        // Filled only inside the handler. The file list comes before the project request and can
        // still be read on a free pool, so the check gets as far as asking for the project.
        std::optional<ThreadPoolBlocker> pool;
        m_net->server()->route(
            "GET", QUrl(m_curseForge->baseUrl()).path() + "/mods/10", [&](const LoopbackHttpServer::Request&) {
                pool.emplace();
                return Response::ok(CurseForgeFixtures::data(CurseForgeFixtures::project(10, "cf", "CF")));
            });

        FlameCheckUpdate check(*m_net->context(), m_list, m_gameVersions, {ModPlatform::Fabric}, &*m_model);
        Reports reports(check);
        QSignalSpy finished(&check, &Task::finished);
        // Started directly, because runToEnd() would wait for an end that cannot come while the
        // pool is held.
        check.start();
        QTRY_VERIFY_WITH_TIMEOUT(pool.has_value(), 10000);
        QVERIFY(pool->isBlocking());
        // Long enough for the answer to arrive over the loopback.
        QTest::qWait(300);
        const qsizetype reportedMeanwhile = reports.spy.size();
        // Released before the comparison: a failing QCOMPARE returns at once, and the check,
        // declared after the pool, would then be destroyed while the pool is still held.
        pool->release();
        QCOMPARE(reportedMeanwhile, 0);
        // wait() notices only signals that come after it begins, so an end that has already been
        // recorded is looked for first.
        QVERIFY(finished.size() == 1 || finished.wait(10000));
        QVERIFY(check.wasSuccessful());
        QCOMPARE(reports.spy.size(), 1);
        QCOMPARE(reports.spy.first().at(2).toUrl(),
                 QUrl("https://www.curseforge.invalid/minecraft/mc-mods/cf/download/2"));
    }

    void curseForgeReportsAFailedRequest()
    {
        add("cf", flameRecord("cf", 10, 1, "sha1", "ffff"));
        m_curseForge->serve("GET", "/mods/10/files", Response::withStatus(500, "down"));
        FlameCheckUpdate check(*m_net->context(), m_list, m_gameVersions, {ModPlatform::Fabric}, &*m_model);
        Reports reports(check);
        LogCapture log;
        QVERIFY(runToEnd(&check));
        QVERIFY(check.wasSuccessful());
        // A failed file list concerns one mod, so the request's reason becomes that mod's report.
        // A failed Modrinth pass concerns many and leaves a warning instead.
        QCOMPARE(reports.reasons(), QStringList{"127.0.0.1 is busy or having trouble; try again later."});
    }

    // Lists that come back out of order still give rows in the order of the resources, each with its own
    // changelog, also for a list that is read only after the other requests have ended.
    void curseForgeRowsKeepResourceOrder()
    {
        // Four outcomes in one list: an update that comes late, a project without files, an update
        // that comes at once and a failed request. Projects 10 and 12 give the rows, 11 and 13 the
        // reports.
        add("late", flameRecord("late", 10, 1, "sha1", "ffff"));
        add("none", flameRecord("none", 11, 1, "sha1", "ffff"));
        add("early", flameRecord("early", 12, 1, "sha1", "ffff"));
        add("down", flameRecord("down", 13, 1, "sha1", "ffff"));
        // The 300 ms put the first mod's list behind the other three. A check that added rows as
        // lists arrive would place "early" in front of "late".
        m_curseForge->serve(
            "GET", "/mods/10/files",
            Response::ok(CurseForgeFixtures::data(QJsonArray{CurseForgeFixtures::file(2, 10, "2024-02-01")}))
                .delayed(300));
        m_curseForge->serveFiles(11, {});
        m_curseForge->serveFiles(12, {CurseForgeFixtures::file(3, 12, "2024-02-01")});
        m_curseForge->serve("GET", "/mods/13/files", Response::withStatus(404, "gone"));
        m_curseForge->serveData("GET", "/mods/10/files/2/changelog", "<p>Late</p>");
        m_curseForge->serveData("GET", "/mods/12/files/3/changelog", "<p>Early</p>");

        FlameCheckUpdate check(*m_net->context(), m_list, m_gameVersions, {ModPlatform::Fabric}, &*m_model);
        Reports reports(check);
        LogCapture log;
        QVERIFY(runToEnd(&check));
        QVERIFY(check.wasSuccessful());
        const auto updates = check.takeUpdates();
        QCOMPARE(updates.size(), size_t(2));
        QCOMPARE(updates.at(0).name, QString("late"));
        QCOMPARE(updates.at(0).changelog, QString("<p>Late</p>"));
        QCOMPARE(updates.at(1).name, QString("early"));
        QCOMPARE(updates.at(1).changelog, QString("<p>Early</p>"));
        // Only the two mods with a usable newest file go on to the dependency search.
        QCOMPARE(check.takeDependencies().size(), 2);
        QCOMPARE(reports.spy.size(), 2);
        // Reports follow the list as well: index 1 is "none", index 3 is "down".
        QCOMPARE(reports.spy.at(0).at(0).value<Resource*>(), m_list.at(1));
        QCOMPARE(reports.reasons().at(0), QString("No valid version found for this resource. It's probably "
                                                  "unavailable for the current game version / mod loader."));
        QCOMPARE(reports.spy.at(1).at(0).value<Resource*>(), m_list.at(3));
    }

    void curseForgeAbortedWhileListsComeEndsOnce()
    {
        add("cf", flameRecord("cf", 10, 1, "sha1", "ffff"));
        // The file list is the first thing asked for, so the abort meets the check before it knows
        // any file.
        m_curseForge->serve("GET", "/mods/10/files",
                            Response::ok(CurseForgeFixtures::data(QJsonArray{})).delayed(2000));
        FlameCheckUpdate check(*m_net->context(), m_list, m_gameVersions, {ModPlatform::Fabric}, &*m_model);
        abortWhileWaitingEndsOnce(check, *m_curseForge);
    }

    void dependencyRowsCarryTheirFlagsAndChangelogs()
    {
        // No check runs here. Finished pack and version pairs go in, and the test looks at what
        // DependencyUpdates adds to them.
        auto modrinthPack = std::make_shared<ModPlatform::IndexedPack>();
        modrinthPack->projectId = QString("P");
        modrinthPack->name = "Library";
        modrinthPack->provider = ModPlatform::ResourceProvider::MODRINTH;
        ModPlatform::IndexedVersion modrinthVersion;
        modrinthVersion.projectId = QString("P");
        modrinthVersion.fileId = QString("vP");
        modrinthVersion.displayName = "Library 2";
        modrinthVersion.changelog = "* more";
        auto flamePack = std::make_shared<ModPlatform::IndexedPack>();
        flamePack->projectId = 10;
        flamePack->name = "Flame Library";
        flamePack->provider = ModPlatform::ResourceProvider::FLAME;
        ModPlatform::IndexedVersion flameVersion;
        flameVersion.projectId = 10;
        flameVersion.fileId = 7;
        flameVersion.displayName = "File 7";
        // The CurseForge version has no changelog yet, so it is fetched for project 10 and file 7.
        // The Modrinth version brings its text along, which has to come through unchanged.
        m_curseForge->serveData("GET", "/mods/10/files/7/changelog", "<p>Seven</p>");

        QHash<QString, GetModDependenciesTask::PackDependencyExtraInfo> extra;
        // Keyed by project id. The true flag switches the row off and the list says who requires
        // it. Project 10 has no entry, so its row stays enabled and names nobody.
        extra.insert("P", {true, {"Chosen"}});
        DependencyUpdates rows(*m_net->context(), &*m_model,
                               {std::make_shared<GetModDependenciesTask::PackDependency>(modrinthPack, modrinthVersion),
                                std::make_shared<GetModDependenciesTask::PackDependency>(flamePack, flameVersion)},
                               extra, m_platforms);
        QVERIFY(runToEnd(&rows));
        QVERIFY(rows.wasSuccessful());
        const auto taken = rows.takeRows();
        QCOMPARE(taken.size(), 2);
        QCOMPARE(taken.at(0).update.name, QString("Library"));
        QVERIFY(!taken.at(0).update.enabled);
        QCOMPARE(taken.at(0).requiredBy, QStringList{"Chosen"});
        QCOMPARE(taken.at(0).update.oldVersion, QString("Not installed"));
        QCOMPARE(taken.at(0).update.changelog, QString("* more"));
        QVERIFY(taken.at(0).update.download);
        QVERIFY(taken.at(1).update.enabled);
        QVERIFY(taken.at(1).requiredBy.isEmpty());
        QCOMPARE(taken.at(1).update.changelog, QString("<p>Seven</p>"));
    }

private:
    // Aborted while its first request waits for the server, the check ends once and reports nothing.
    template <typename Api>
    static void abortWhileWaitingEndsOnce(CheckUpdateTask& check, const Api& api)
    {
        Reports reports(check);
        QSignalSpy finished(&check, &Task::finished);
        check.start();
        // Aborting any earlier could stop the check before its request is out, and the case of a
        // pending answer would go untested.
        QTRY_COMPARE_WITH_TIMEOUT(api.requestCount(), 1, 5000);
        QVERIFY(check.abort());
        // Signals that come late, such as a second end from the cancelled request, get time to
        // show up in the spies.
        QTest::qWait(100);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(reports.spy.size(), 0);
        QVERIFY(!check.wasSuccessful());
    }

    // Builds a mod with the record as its metadata and appends it to m_list. The returned pointer
    // stays valid until cleanup(), because m_resources shares ownership. With onDisk false the mod
    // refers to a path where no file exists.
    Resource* add(const QString& name, const Packwiz::V1::Mod& record, bool onDisk = true)
    {
        const QString path = m_mods.filePath(name + ".jar");
        if (onDisk)
            writeFile(path, name.toUtf8());
        auto mod = sharedFixtureRecord<Mod>(path);
        mod->setMetadata(record, m_platforms.find(record.provider));
        m_resources.append(mod);
        m_list.append(mod.get());
        return mod.get();
    }

    // The test object lives through all tests, so whatever must be fresh for each is optional:
    // init() fills it and cleanup() empties it in an order of its own choosing.
    std::optional<QTemporaryDir> m_dir;
    QDir m_mods;
    std::optional<NetTestFixture> m_net;
    std::optional<FakeModrinthApi> m_modrinth;
    std::optional<FakeCurseForgeApi> m_curseForge;
    // Built once and never changed. The model is given its address, so it has to outlive each
    // m_model.
    const ModPlatform::PlatformRegistry m_platforms = ModPlatform::PlatformRegistry::builtIn();
    std::optional<ResourceFolderModel> m_model;
    // Keeps the mods from add() alive; m_list holds bare pointers to them, in the order in which
    // rows and reports are expected.
    QList<Resource::Ptr> m_resources;
    QList<Resource*> m_list;
    std::vector<Version> m_gameVersions{Version("1.20.1")};
};

// The class with Q_OBJECT stands in a .cpp, so its moc code has to be included below the class;
// without it the test would not link.
QUILL_TEST(ModUpdateCheckTest)
#include "ModUpdateCheckTest.moc"
