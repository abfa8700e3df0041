/*
 * Runs LegacyFTB::PackInstallTask end to end: an archive is built in memory, served by a loopback
 * server, and downloaded, extracted and installed into a staging folder below a temporary
 * directory. A test puts the archive on the server, creates the task with makeTask() and mostly
 * drives it through outcome(), which reduces the run to one comparable string. What was installed
 * is then read back from the staging folder: the component file, the instance settings and the
 * game folder. The failure tests look for the opposite, that no settings file was written, and the
 * abort tests start the task themselves so they can step in at a chosen moment.
 */
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ArchiveFixture.h"
#include "FakeLegacyFtbServer.h"
#include "FixtureSettings.h"
#include "GameInstanceFixture.h"
#include "GameServicesFixture.h"
#include "NetTestFixture.h"
#include "PackSyncProbe.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "modpacks/legacyftb/LegacyFTBPackInstallTask.h"
#include "settings/INIFile.h"
#include "tasks/DurableWrites.h"

using LegacyFTB::Modpack;
using LegacyFTB::PackType;

namespace {
// The archive is written to a temporary directory that is deleted on return, so its bytes are read
// into memory first. A failed write gives an empty array, which would then be served as an empty
// body.
QByteArray legacyFtbZip(const QList<ArchiveFixture::Entry>& entries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("pack.zip");
    if (!ArchiveFixture::write(path, entries))
        return {};
    return readFile(path);
}

// Holds only the part these tests vary, an array of objects with a name each. An empty list gives
// an empty array, so the file exists but names no Forge version.
QByteArray legacyFtbPackJson(const QStringList& libraries)
{
    QJsonArray list;
    for (const QString& library : libraries)
        list.append(QJsonObject{{"name", library}});
    return QJsonDocument(QJsonObject{{"libraries", list}}).toJson();
}

// Together with makeTask()'s default version these values lead to FTBPack/1_2_3/FTBPack.zip,
// servePack()'s default path. The type is left at its default, for which the task asks below
// modpacks/.
Modpack legacyFtbPack(const QString& dir = "FTBPack", const QString& url = "FTBPack.zip")
{
    Modpack pack;
    pack.name = "FTB Pack";
    pack.mcVersion = "1.7.10";
    pack.dir = dir;
    pack.url = url;
    pack.version = "1.2.3";
    pack.oldVersions = {"1.2.3"};
    return pack;
}

// The jar mods of the component file, by their shown names, in component order.
QStringList legacyFtbJarModNames(const QString& instanceFolder)
{
    QStringList names;
    // Content that isn't valid JSON ends as an empty array here, so a missing component list shows
    // up as an empty result and not as a crash.
    const QJsonArray components =
        QJsonDocument::fromJson(readFile(instanceFolder + "/ovx-pack.json")).object().value("components").toArray();
    for (const QJsonValue value : components) {
        const QJsonObject component = value.toObject();
        if (component.value("uid").toString().startsWith("custom.jarmod."))
            names << component.value("cachedName").toString();
    }
    return names;
}

QStringList legacyFtbFilesBelow(const QString& folder)
{
    QStringList files;
    // Hidden and System are included so that dot files, and broken links on Unix, count as
    // leftovers too. Folders are not listed, so an empty result still allows empty folders.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    return files;
}
}  // namespace

// A legacy FTB pack archive turned into an instance: where it is fetched and cached, what the installation
// reads of it, and how damaged archives and aborts end.
class LegacyFTBPackInstallTaskTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetTestFixture> m_net;
    std::unique_ptr<FakeLegacyFtbServer> m_ftb;
    std::unique_ptr<GameFixture> m_games;
    std::unique_ptr<QTemporaryDir> m_root;
    // Lies two levels below m_root, so its parent folder is also inside the temporary directory
    // and can be searched for files that climbed out.
    QString m_staging;

    // The version is passed apart from the pack, and it is this one that ends up in the address:
    // namesAreEncodedInTheAddress() passes "1.0" while the pack itself still says "1.2.3". The
    // task is returned unstarted, so a test can connect to its signals first.
    std::unique_ptr<LegacyFTB::PackInstallTask> makeTask(const Modpack& pack,
                                                         const QString& version = "1.2.3",
                                                         const QString& iconKey = "default")
    {
        auto task = std::make_unique<LegacyFTB::PackInstallTask>(
            PackServices{m_net->context(), &m_games->metadata(), nullptr, nullptr}, pack, version);
        task->setName(InstanceName("FTB Pack", version));
        task->setIconKey(iconKey);
        task->setGlobalSettings(m_games->globalSettings());
        task->setStagingPath(m_staging);
        return task;
    }
    // Gives "ok", the failure reason or "timed out", so a failed comparison prints why the task
    // ended as it did.
    QString outcome(Task* task)
    {
        // The instance's settings land on the pool after the task ends.
        if (!runToEnd(task, 20000) || !DurableWrites::waitForAll(10000))
            return "timed out";
        return task->wasSuccessful() ? QString("ok") : task->failReason();
    }
    // The default path suits a task made from legacyFtbPack() with version 1.2.3, where the dots
    // of the version have become underscores. Any other folder, version or file name has to be
    // served under its own path.
    QString servePack(const QList<ArchiveFixture::Entry>& entries,
                      const QString& relative = "FTBPack/1_2_3/FTBPack.zip")
    {
        m_ftb->serve("modpacks/" + relative, legacyFtbZip(entries));
        return relative;
    }

private Q_SLOTS:
    void init()
    {
        m_net = std::make_unique<NetTestFixture>();
        QVERIFY(m_net->start());
        m_net->useCache();
        // The task's downloads land below this folder, which the install test checks. It is inside
        // the fixture's directory, so no test finds an archive cached by another.
        m_net->cache()->addBase("FTBPacks", m_net->dir()->filePath("cache/FTBPacks"));
        m_ftb = std::make_unique<FakeLegacyFtbServer>(*m_net->server());
        m_ftb->install(*m_net->context());
        m_games = std::make_unique<GameFixture>();
        m_root = std::make_unique<QTemporaryDir>();
        m_staging = m_root->filePath(".tmp/staging");
        // Made here because makeTask() only passes the path on.
        QVERIFY(QDir().mkpath(m_staging));
    }
    void cleanup()
    {
        // Removed in the reverse of the order in init().
        m_root.reset();
        m_games.reset();
        m_ftb.reset();
        m_net.reset();
    }

    void installsTheArchiveAsAnInstance()
    {
        // Each entry covers a case. The first library isn't Forge and must be skipped, and the
        // second Forge library, 99.0, must lose to the one before it. The instMods files are
        // listed from e to a so that sorting is visible, and the hidden file and the sub-folder
        // must not become jar mods.
        servePack({ArchiveFixture::file("minecraft/pack.json",
                                        legacyFtbPackJson({"org.lwjgl:lwjgl:2.9.1",
                                                           "net.minecraftforge:forge:1.7.10-10.13.4.1614-1.7.10",
                                                           "net.minecraftforge:forge:1.7.10-99.0-1.7.10"})),
                   ArchiveFixture::file("minecraft/mods/a.jar", "mod"), ArchiveFixture::file("instMods/e.zip", "e"),
                   ArchiveFixture::file("instMods/d.zip", "d"), ArchiveFixture::file("instMods/c.zip", "c"),
                   ArchiveFixture::file("instMods/b.zip", "b"), ArchiveFixture::file("instMods/a.zip", "a"),
                   ArchiveFixture::file("instMods/.hidden.zip", "h"), ArchiveFixture::folder("instMods/sub/"),
                   ArchiveFixture::file("readme.txt", "dropped")});
        auto task = makeTask(legacyFtbPack());
        QStringList statuses;
        connect(task.get(), &Task::status, this, [&statuses](const QString& status) { statuses << status; });
        QCOMPARE(outcome(task.get()), QString("ok"));

        QCOMPARE(statuses, (QStringList{"Downloading zip for FTB Pack", "Extracting modpack", "Installing modpack"}));
        QCOMPARE(m_ftb->requested(), QStringList{"modpacks/FTBPack/1_2_3/FTBPack.zip"});
        // The cache repeats the path used on the server, with the version's underscores, so
        // different versions of a pack don't overwrite each other.
        QVERIFY(QFileInfo::exists(m_net->dir()->filePath("cache/FTBPacks/FTBPack/1_2_3/FTBPack.zip")));
        // Cut to two entries because the jar mods are components as well and are checked on their
        // own below.
        QCOMPARE(packComponents(m_staging).mid(0, 2),
                 (QStringList{"net.minecraft 1.7.10 important", "net.minecraftforge 10.13.4.1614"}));
        // Sorted by file name, so the game is patched in the same order on every machine.
        QCOMPARE(legacyFtbJarModNames(m_staging),
                 (QStringList{"a (jar mod)", "b (jar mod)", "c (jar mod)", "d (jar mod)", "e (jar mod)"}));
        QCOMPARE(readFile(m_staging + "/minecraft/mods/a.jar"), QByteArray("mod"));
        // The version file has served its purpose once a Forge version was taken from it, so it
        // isn't left in the game folder.
        QVERIFY(!QFileInfo::exists(m_staging + "/minecraft/pack.json"));
        QVERIFY(!QFileInfo::exists(m_staging + "/unzip"));
        // Entries outside the game folder and instMods don't reach the instance.
        QVERIFY(!QFileInfo::exists(m_staging + "/readme.txt"));
        INIFile config;
        QVERIFY(loadFixtureIni(config, m_staging + "/instance.cfg"));
        QCOMPARE(config.get("name", QString()).toString(), QString("FTB Pack 1.2.3"));
        // makeTask() set the key "default", which the task replaces with the FTB logo. Both the
        // saved settings and the task itself must show the new key.
        QCOMPARE(config.get("iconKey", QString()).toString(), QString("ftb_logo"));
        QCOMPARE(task->iconKey(), QString("ftb_logo"));
    }

    // The instance is moved into place once the task succeeds: every extracted file is on disk by then, and a
    // file that cannot be put there fails the install before the instance is made.
    void extractedFilesAreOnDiskBeforeSuccess_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("result");
        QTest::newRow("synced") << false << "ok";
        QTest::newRow("sync refused") << true << "Failed to put the pack's files on disk.";
    }
    void extractedFilesAreOnDiskBeforeSuccess()
    {
        QFETCH(bool, refused);
        QFETCH(QString, result);
        servePack({ArchiveFixture::file("minecraft/pack.json",
                                        legacyFtbPackJson({"net.minecraftforge:forge:1.7.10-10.13.4.1614-1.7.10"})),
                   ArchiveFixture::file("minecraft/mods/a.jar", "mod"),
                   ArchiveFixture::file("minecraft/config/deep/b.cfg", "b")});
        auto task = makeTask(legacyFtbPack());
        const PackSyncProbe probe(refused ? PackSyncProbe::Answer::Refuse : PackSyncProbe::Answer::Sync);
        // Puts the probe in place of the real sync step, so a test can record the paths or refuse
        // them. It must be set before the task starts.
        task->setFileSync(probe.sync());
        QSet<QString> syncedAtSuccess;
        // Copied at the moment of success, so a sync that came later wouldn't count. When the sync
        // is refused the signal never comes, and the set stays empty.
        connect(task.get(), &Task::succeeded, this, [&] { syncedAtSuccess = probe.synced(); });
        QCOMPARE(outcome(task.get()), result);
        // Synced where the extraction wrote them, before the game folder moved up.
        const QString unzipped = QFileInfo(m_staging).canonicalFilePath() + "/unzip/minecraft/";
        for (const QString& file : QStringList{"mods/a.jar", "config/deep/b.cfg"})
            QVERIFY2(syncedAtSuccess.contains(unzipped + file) == !refused, qPrintable(file));
        // Settings are written only after the sync, so a refused one leaves no instance behind.
        QCOMPARE(QFileInfo::exists(m_staging + "/instance.cfg"), !refused);
    }

    void theForgeVersionComesFromTheFirstForgeLibrary_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("forge");
        // The game version is stripped from both ends: 1.7.10-10.13.4.1614-1.7.10 leaves
        // 10.13.4.1614.
        QTest::newRow("game version around it") << "net.minecraftforge:forge:1.7.10-10.13.4.1614-1.7.10"
                                                << "1.7.10"
                                                << "10.13.4.1614";
        QTest::newRow("plain version") << "net.minecraftforge:minecraftforge:9.11.1.965"
                                       << "1.6.4"
                                       << "9.11.1.965";
        // The group only begins with the expected text and still counts as Forge, which pins down
        // that the library name is matched by its start.
        QTest::newRow("a longer group") << "net.minecraftforgex:forge:1.2.3"
                                        << "1.6.4"
                                        << "1.2.3";
    }
    void theForgeVersionComesFromTheFirstForgeLibrary()
    {
        QFETCH(QString, library);
        QFETCH(QString, game);
        QFETCH(QString, forge);
        // No instMods folder here: a Forge library alone is enough of an installation method.
        servePack({ArchiveFixture::file("minecraft/pack.json", legacyFtbPackJson({library}))});
        Modpack pack = legacyFtbPack();
        pack.mcVersion = game;
        // The temporary task lives until the end of the full expression, so it outlasts the call
        // to outcome() that runs it.
        QCOMPARE(outcome(makeTask(pack).get()), QString("ok"));
        QCOMPARE(packComponents(m_staging),
                 (QStringList{"net.minecraft " + game + " important", "net.minecraftforge " + forge}));
    }

    void privatePacksComeFromTheirOwnFolder()
    {
        // Served only below privatepacks/, so a request to the public folder would fail the
        // download.
        m_ftb->serve("privatepacks/FTBPack/1_2_3/FTBPack.zip",
                     legacyFtbZip({ArchiveFixture::file("instMods/a.zip", "a")}));
        Modpack pack = legacyFtbPack();
        pack.type = PackType::Private;
        // The archive has no pack.json either, so the jar mod alone makes it installable.
        QCOMPARE(outcome(makeTask(pack).get()), QString("ok"));
        QCOMPARE(m_ftb->requested(), QStringList{"privatepacks/FTBPack/1_2_3/FTBPack.zip"});
        // No game folder in the archive: none is made.
        QVERIFY(!QFileInfo::exists(m_staging + "/minecraft"));
        QCOMPARE(packComponents(m_staging).first(), QString("net.minecraft 1.7.10 important"));
    }

    void namesAreEncodedInTheAddress()
    {
        Modpack pack = legacyFtbPack("My Pack", "pack#1.zip");
        // Without encoding, the # would start the fragment of the address, and the server would be
        // asked for a file called "pack". The version becomes 1_0 and the space in the folder
        // becomes %20.
        m_ftb->serve("modpacks/My%20Pack/1_0/pack%231.zip",
                     legacyFtbZip({ArchiveFixture::file("instMods/a.zip", "a")}));
        QCOMPARE(outcome(makeTask(pack, "1.0").get()), QString("ok"));
        QCOMPARE(m_ftb->requested(), QStringList{"modpacks/My%20Pack/1_0/pack%231.zip"});
    }

    void pathsLeavingTheirFolderFailBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("url");
        // Each row spoils one of the three path parts and keeps the others plain, so the failure
        // can only come from that part.
        QTest::newRow("parent folder") << ".."
                                       << "1.0"
                                       << "p.zip";
        QTest::newRow("climbing archive name") << "P"
                                               << "1.0"
                                               << "../../p.zip";
        // This path stays below the pack's folder, yet it is refused: the archive name has to be a
        // single name without folders.
        QTest::newRow("archive in a sub-folder") << "P"
                                                 << "1.0"
                                                 << "a/p.zip";
        QTest::newRow("absolute folder") << "/etc"
                                         << "1.0"
                                         << "p.zip";
        QTest::newRow("version with a slash") << "P"
                                              << "1/../.."
                                              << "p.zip";
        QTest::newRow("empty folder") << ""
                                      << "1.0"
                                      << "p.zip";
    }
    void pathsLeavingTheirFolderFailBeforeAnyRequest()
    {
        QFETCH(QString, dir);
        QFETCH(QString, version);
        QFETCH(QString, url);
        const QString result = outcome(makeTask(legacyFtbPack(dir, url), version).get());
        QVERIFY2(result.contains("leaves its folder"), qPrintable(result));
        // The paths are checked before anything is sent, so a bad one never reaches the server.
        QCOMPARE(m_net->server()->requests().size(), 0);
        QVERIFY(!QFileInfo::exists(m_staging + "/instance.cfg"));
    }

    void archivesWithoutAnInstallationMethodFail()
    {
        // The only library isn't Forge and there is no instMods folder, so the task has nothing to
        // install with.
        servePack({ArchiveFixture::file("minecraft/pack.json", legacyFtbPackJson({"org.lwjgl:lwjgl:2.9.1"})),
                   ArchiveFixture::file("minecraft/options.txt", "x")});
        QCOMPARE(outcome(makeTask(legacyFtbPack()).get()), QString("No installation method found!"));
        // Without a Forge library the version file stays.
        QVERIFY(QFileInfo::exists(m_staging + "/minecraft/pack.json"));
    }

    // Extracted as a sparse file of the size its entry claims, a huge version file fails the install unread.
    void anOversizedVersionFileFailsNamingIt()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath("pack.zip");
        // The entry's real content is tiny; only its declared size is huge. 3 << 30 is 3221225472
        // bytes, or 3 GiB, which fits an unsigned 32-bit value but would overflow a signed one,
        // hence the quint32.
        QVERIFY(ArchiveFixture::writeDeclaringZip(archive,
                                                  {ArchiveFixture::file("minecraft/pack.json", legacyFtbPackJson({})),
                                                   ArchiveFixture::file("instMods/a.zip", "a")},
                                                  {{"minecraft/pack.json", quint32(3) << 30}}));
        m_ftb->serve("modpacks/FTBPack/1_2_3/FTBPack.zip", readFile(archive));
        QCOMPARE(outcome(makeTask(legacyFtbPack()).get()), QString("pack.json is larger than 16.00 MiB"));
    }

    void aTruncatedArchiveFailsWithoutInstalling()
    {
        QByteArray archive = legacyFtbZip({ArchiveFixture::file("minecraft/pack.json", legacyFtbPackJson({})),
                                           ArchiveFixture::file("instMods/a.zip", QByteArray(4096, 'a'))});
        // A zip keeps its central directory at the end, so cutting off the second half removes the
        // index the entries are found by.
        archive.chop(archive.size() / 2);
        m_ftb->serve("modpacks/FTBPack/1_2_3/FTBPack.zip", archive);
        QCOMPARE(outcome(makeTask(legacyFtbPack()).get()), QString("Failed to extract modpack"));
        QVERIFY(!QFileInfo::exists(m_staging + "/instance.cfg"));
        QVERIFY(!QFileInfo::exists(m_staging + "/ovx-pack.json"));
    }

    void entriesLeavingTheArchiveWriteNothingOutside()
    {
        // Extraction goes to the unzip folder below the staging folder, so both names would
        // resolve to the staging folder itself: unzip/minecraft/../../evil2 is evil2 beside unzip.
        servePack({ArchiveFixture::file("instMods/a.zip", "a"), ArchiveFixture::file("../evil", "evil"),
                   ArchiveFixture::file("minecraft/../../evil2", "evil")});
        const QString result = outcome(makeTask(legacyFtbPack()).get());
        // One bad entry fails the whole extraction; it isn't skipped in favour of the good ones.
        QCOMPARE(result, QString("Failed to extract modpack"));
        QVERIFY(!QFileInfo::exists(m_staging + "/evil"));
        QVERIFY(!QFileInfo::exists(m_staging + "/evil2"));
        // The same names are looked for one level higher, where they would land if the entries
        // were resolved against the staging folder.
        QVERIFY(!QFileInfo::exists(QFileInfo(m_staging).absolutePath() + "/evil"));
        QVERIFY(!QFileInfo::exists(QFileInfo(m_staging).absolutePath() + "/evil2"));
    }

    // The game folder is moved up beside the instance's settings after extraction, where a link that stayed
    // inside the archive's tree would reach them: the archive's links are refused, whatever they point at.
    void linkEntriesFailTheExtraction_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("target");
        // Seen from unzip/minecraft, "../.." is the staging folder, which becomes the instance
        // root.
        QTest::newRow("the game folder's config to the instance root") << "minecraft/config"
                                                                       << "../..";
        QTest::newRow("a file to the settings") << "minecraft/options.txt"
                                                << "../../instance.cfg";
        // This target stays inside the archive's own tree, at unzip/instMods, and must be refused
        // all the same.
        QTest::newRow("a folder to a sibling") << "minecraft/mods"
                                               << "../instMods";
    }
    void linkEntriesFailTheExtraction()
    {
        QFETCH(QString, link);
        QFETCH(QString, target);
        servePack({ArchiveFixture::file("minecraft/pack.json", legacyFtbPackJson({})),
                   ArchiveFixture::file("instMods/a.zip", "a"), ArchiveFixture::symlink(link, target)});
        QCOMPARE(outcome(makeTask(legacyFtbPack()).get()), QString("Failed to extract modpack"));
        QVERIFY(!QFileInfo::exists(m_staging + "/minecraft"));
        // exists() follows links and reports false for one whose target is missing, so isSymLink()
        // is needed to notice a link that was created but leads nowhere.
        QVERIFY(!QFileInfo::exists(m_staging + "/unzip/" + link) &&
                !QFileInfo(m_staging + "/unzip/" + link).isSymLink());
        QVERIFY(!QFileInfo::exists(m_staging + "/instance.cfg"));
    }

    void aChosenIconKeyStays()
    {
        servePack({ArchiveFixture::file("instMods/a.zip", "a")});
        // Only the key "default" is replaced by the FTB logo; one that was picked is written to
        // the settings unchanged.
        auto task = makeTask(legacyFtbPack(), "1.2.3", "ftb_direwolf.png");
        QCOMPARE(outcome(task.get()), QString("ok"));
        INIFile config;
        QVERIFY(loadFixtureIni(config, m_staging + "/instance.cfg"));
        QCOMPARE(config.get("iconKey", QString()).toString(), QString("ftb_direwolf.png"));
    }

    void aFailedDownloadFailsTheTask()
    {
        m_ftb->serveStatus("modpacks/FTBPack/1_2_3/FTBPack.zip", 404);
        const QString result = outcome(makeTask(legacyFtbPack()).get());
        // The wording depends on the network layer, so the test asks only for a failure that gives
        // some reason.
        QVERIFY(result != "ok" && !result.isEmpty());
        QVERIFY(!QFileInfo::exists(m_staging + "/instance.cfg"));
    }

    void abortingBeforeTheStartEndsAtOnce()
    {
        auto task = makeTask(legacyFtbPack());
        // A task that hasn't started has nothing to abort, so the call is turned down.
        QVERIFY(!task->abort());
        QSignalSpy aborted(task.get(), &Task::aborted);
        // The started signal arrives inside start(), so this abort comes before the download is
        // requested. The QVERIFY returns from the lambda only, though a failure is still recorded
        // for the test.
        connect(task.get(), &Task::started, task.get(), [&task] { QVERIFY(task->abort()); });
        task->start();
        // Compared without running the event loop, so the abort must have been completed by the
        // time start() returned.
        QCOMPARE(aborted.size(), 1);
        QCOMPARE(m_net->server()->requests().size(), 0);
    }

    void abortingTheDownloadAbortsTheTask()
    {
        // Sent slowly so that the transfer is still running when abort() is called. The body isn't
        // a zip, which doesn't matter as it never gets as far as extraction.
        m_ftb->serve("modpacks/FTBPack/1_2_3/FTBPack.zip",
                     LoopbackHttpServer::Response::ok(QByteArray(64 * 1024, 'x')).slow(1024, 50));
        auto task = makeTask(legacyFtbPack());
        QSignalSpy aborted(task.get(), &Task::aborted);
        task->start();
        QTRY_VERIFY_WITH_TIMEOUT(m_net->server()->requests().size() == 1, 5000);
        QVERIFY(task->abort());
        // The signal may already have been sent from within abort(). Waiting for another would
        // then time out, so the spy is checked first.
        QVERIFY(!aborted.isEmpty() || aborted.wait(10000));
        QVERIFY(!QFileInfo::exists(m_staging + "/instance.cfg"));
    }

    void abortingTheExtractionWaitsForItAndLeavesNothing()
    {
        // 400 files of 64 KiB make 25 MiB, enough work for the abort to arrive while the
        // extraction is still going on.
        QList<ArchiveFixture::Entry> entries;
        for (int i = 0; i < 400; ++i)
            entries << ArchiveFixture::file(QString("minecraft/mods/m%1.jar").arg(i),
                                            QByteArray(64 * 1024, char('a' + i % 26)));
        entries << ArchiveFixture::file("instMods/a.zip", "a");
        servePack(entries);
        auto task = makeTask(legacyFtbPack());
        QSignalSpy finished(task.get(), &Task::finished);
        connect(task.get(), &Task::status, this, [&task](const QString& status) {
            if (status == "Extracting modpack")
                QTimer::singleShot(0, task.get(), [&task] { QVERIFY(task->abort()); });
        });
        task->start();
        QVERIFY(finished.wait(20000));
        QVERIFY(!task->wasSuccessful());
        QCOMPARE(task->failReason(), QString("Aborted"));
        // Leaves time for the extraction to report a second end, which the count below would show.
        QTest::qWait(100);
        QCOMPARE(finished.size(), 1);
        // No file may remain, so the task can't end while the extraction is still writing.
        QCOMPARE(legacyFtbFilesBelow(m_staging), QStringList());
    }
};

QUILL_TEST(LegacyFTBPackInstallTaskTest)
#include "LegacyFTBPackInstallTaskTest.moc"
