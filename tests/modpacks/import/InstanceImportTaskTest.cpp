/*
 * Writes pack archives, runs InstanceImportTask on them and checks which kind was recognised,
 * which files were staged and how the task ended. makeTask builds a task on the shared fixtures
 * and the current staging folder, and outcome runs it to its end and folds the ending into one
 * text. Local packs are passed as file addresses, remote ones come from the fixture's loopback
 * server. Questions to the player go to m_questions, which records them and gives a preset answer.
 * The kind, the creation task and the staged files are looked at only after outcome has returned.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ArchiveFixture.h"
#include "FixtureSettings.h"
#include "GameInstanceFixture.h"
#include "GameServicesFixture.h"
#include "NetTestFixture.h"
#include "PackSyncProbe.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "instances/InstanceQuestions.h"
#include "modpacks/import/InstanceImportTask.h"
#include "modpacks/modrinth/ModrinthCreationTask.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "settings/INIFile.h"

using Response = LoopbackHttpServer::Response;
using Entries = QList<ArchiveFixture::Entry>;
using Kind = InstanceImportTask::PackKind;

namespace {
// Answers in the player's place. Only the question about files that bring code matters to these
// tests; the other answers are fixed.
class TrustQuestions final : public InstanceQuestions
{
public:
    // Refuses unless a test says otherwise, so an import that asks unexpectedly ends as aborted
    // instead of passing unnoticed.
    bool answer = false;
    // One list for each question asked, so its size is the number of questions and an empty value
    // means that nobody was asked.
    QList<QStringList> asked;

    UpdateChoice askIfShouldUpdate(const QString&) override { return UpdateChoice::CreateNew; }
    DeleteSavesChoice askIfShouldDeleteSaves() override { return DeleteSavesChoice::Keep; }
    bool askForChangingInstanceName(const QString&, const QString&) override { return false; }
    bool askToTrustFiles(const QStringList& files) override
    {
        asked << files;
        return answer;
    }
    std::optional<QStringList> askForOptionalFiles(const QStringList&) override { return QStringList(); }
};

// Relative paths of the files in a folder and those below it. Hidden files are included so that
// leftovers beginning with a dot are noticed; empty folders do not show. The list is sorted
// because QDirIterator promises no order.
QStringList filesBelow(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}
}  // namespace

// A pack archive, local or downloaded, recognised by its marker entry, extracted and handed to its importer.
class InstanceImportTaskTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetTestFixture> m_net;
    std::unique_ptr<GameFixture> m_games;
    // Where the task extracts to. A test that imports twice replaces it in between, so the second
    // result is not mixed with files of the first.
    std::unique_ptr<QTemporaryDir> m_staging;
    TrustQuestions m_questions;

    // Hands out plain pointers to the fixtures and to m_questions, so a task must not outlive the
    // test function it was made in.
    PackServices services() { return {m_net->context(), &m_games->metadata(), nullptr, &m_questions}; }
    // Writes into the fixture's folder, over an archive of the same name if there is one. An empty
    // path comes back when writing fails.
    QString archive(const Entries& entries, const QString& name = "pack.zip")
    {
        const QString path = m_net->dir()->filePath(name);
        if (!ArchiveFixture::write(path, entries))
            return {};
        return path;
    }
    // The name Imported and the icon key grass are what later checks look for in the staged
    // settings. The staging path is read at this moment, so a replaced staging folder counts only
    // for tasks made afterwards.
    std::unique_ptr<InstanceImportTask> makeTask(const QUrl& url,
                                                 bool trusted = false,
                                                 const QMap<QString, QString>& extra = {})
    {
        auto task = std::make_unique<InstanceImportTask>(services(), url, trusted, extra);
        task->setName(InstanceName("Imported", QString()));
        task->setIconKey("grass");
        task->setGlobalSettings(m_games->globalSettings());
        task->setStagingPath(m_staging->path());
        return task;
    }
    // Gives ok, aborted, timed out or the task's failure text, so one comparison covers each way a
    // run can end.
    QString outcome(Task* task)
    {
        // The spy has to exist before the run. Abortion is looked at ahead of success, since an
        // aborted task would otherwise be reported with its failure reason.
        QSignalSpy aborted(task, &Task::aborted);
        if (!runToEnd(task, 20000))
            return "timed out";
        if (!aborted.isEmpty())
            return "aborted";
        return task->wasSuccessful() ? QString("ok") : task->failReason();
    }

private Q_SLOTS:
    void init()
    {
        m_net = std::make_unique<NetTestFixture>();
        QVERIFY(m_net->start());
        m_net->useCache();
        m_net->cache()->addBase("general", m_net->dir()->filePath("cache/general"));
        m_games = std::make_unique<GameFixture>();
        m_staging = std::make_unique<QTemporaryDir>();
        // The object is assigned over, not replaced, so its address stays the same while the
        // answer and the recorded questions start afresh.
        m_questions = TrustQuestions();
    }
    void cleanup()
    {
        // Taken down in the reverse of the order in which init built them.
        m_staging.reset();
        m_games.reset();
        m_net.reset();
    }

    void theFirstMarkerDecidesTheKind_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("result");
        // The installer of the kind got the pack: it reads the (empty) index or manifest.
        const QString modrinthStub =
            "Error while creating new instance:\nCould not understand pack index:\n"
            "modrinth.index.jsons parent does not contain modrinth.index.json";
        // The texts differ between the importers, so the failure itself shows which of them
        // received the pack.
        const QString flameStub =
            "Error while creating new instance:\nCould not understand pack manifest:\n"
            "'manifestType's parent does not contain 'manifestType'";
        const QString unknown = "Archive does not contain a recognized modpack type.";
        // This row and the next hold the same two names in opposite order; the marker that comes
        // first in the archive wins.
        QTest::newRow("modrinth before manifest")
            << QStringList{"modrinth.index.json", "manifest.json"} << int(Kind::Modrinth) << modrinthStub;
        QTest::newRow("manifest before modrinth")
            << QStringList{"manifest.json", "modrinth.index.json"} << int(Kind::Flame) << flameStub;
        // A manifest counts only at the top of the archive.
        QTest::newRow("a manifest inside a folder")
            << QStringList{"pack/manifest.json"} << int(Kind::Unknown) << unknown;
        QTest::newRow("bin in other letter case") << QStringList{"Bin/modpack.jar"} << int(Kind::Unknown) << unknown;
        // The inner parentheses make the operator append to the list; without them the last name
        // would become the next column of the row.
        QTest::newRow("marker last of many")
            << (QStringList{"a/1.txt", "a/2.txt", "a/3.txt", "overrides/x.cfg"} << "modrinth.index.json")
            << int(Kind::Modrinth) << modrinthStub;
        // A settings file of that name in a pack's overrides or a mod's config never makes it an exported
        // instance, wherever it stands in the archive.
        QTest::newRow("overrides settings before the manifest")
            << QStringList{"overrides/instance.cfg", "manifest.json"} << int(Kind::Flame) << flameStub;
        QTest::newRow("overrides settings before the index")
            << QStringList{"overrides/instance.cfg", "modrinth.index.json"} << int(Kind::Modrinth) << modrinthStub;
        QTest::newRow("a mod's config before the manifest")
            << QStringList{"overrides/config/somemod/instance.cfg", "manifest.json"} << int(Kind::Flame) << flameStub;
        // The rule of the first marker does not hold for instance.cfg: it comes first here, and
        // the platform's marker still decides.
        QTest::newRow("settings before a Technic marker")
            << QStringList{"instance.cfg", "bin/version.json"} << int(Kind::Technic)
            << "Could not understand \"version.json\":\ninheritsFrom is missing";
        // One folder above the settings file is accepted, as in the next row; two are not.
        QTest::newRow("settings two folders down") << QStringList{"a/b/instance.cfg"} << int(Kind::Unknown) << unknown;
        QTest::newRow("settings below one top folder")
            << QStringList{"MyPack/instance.cfg"} << int(Kind::Orvidex) << "ok";
        // A platform's pack packed in a folder is no pack the import knows, whatever lies beside its marker.
        QTest::newRow("settings beside a manifest in a folder")
            << QStringList{"MyPack/instance.cfg", "MyPack/manifest.json"} << int(Kind::Unknown) << unknown;
        QTest::newRow("settings after an index in a folder")
            << QStringList{"MyPack/modrinth.index.json", "MyPack/instance.cfg"} << int(Kind::Unknown) << unknown;
        QTest::newRow("settings beside a Technic jar in a folder")
            << QStringList{"MyPack/bin/modpack.jar", "MyPack/instance.cfg"} << int(Kind::Unknown) << unknown;
        // The manifest lies deeper in the game folder and not beside the settings, so it is only a
        // file of the instance and does not make the pack unknown.
        QTest::newRow("a manifest in the settings' game folder")
            << QStringList{"MyPack/instance.cfg", "MyPack/minecraft/config/manifest.json"} << int(Kind::Orvidex)
            << "ok";
        // Names are read as the extraction places them: these land at the top, so they are the top's markers.
        QTest::newRow("a manifest named from the current folder, beside settings")
            << QStringList{"./instance.cfg", "./manifest.json"} << int(Kind::Flame) << flameStub;
        // The path resolves to modrinth.index.json at the top, where a platform's marker outweighs
        // the settings file before it.
        QTest::newRow("an index reached through a folder and back")
            << QStringList{"instance.cfg", "overrides/../modrinth.index.json"} << int(Kind::Modrinth) << modrinthStub;
        QTest::newRow("a Technic marker with a doubled separator")
            << QStringList{"instance.cfg", "bin//version.json"} << int(Kind::Technic)
            << "Could not understand \"version.json\":\ninheritsFrom is missing";
        // Resolved, this name lies above the archive's top, so it cannot be the manifest at the
        // top.
        QTest::newRow("a manifest whose name leaves the archive")
            << QStringList{"../manifest.json"} << int(Kind::Unknown) << unknown;
    }
    void theFirstMarkerDecidesTheKind()
    {
        QFETCH(QStringList, names);
        QFETCH(int, kind);
        QFETCH(QString, result);
        Entries entries;
        // An empty JSON object serves as the content of each kind of marker: it gets as far as the
        // importer, which then fails on the first value it misses.
        for (const QString& name : names)
            entries << ArchiveFixture::file(name, "{}");
        auto task = makeTask(QUrl::fromLocalFile(archive(entries)), true);
        QCOMPARE(outcome(task.get()), result);
        // Compared as int because the table column is declared as int; read after the run, when
        // the archive has been looked through.
        QCOMPARE(int(task->packKind()), kind);
    }

    // The text file exists and can be read, so the failure comes from its content not being a zip
    // archive.
    void aFileThatIsNoArchiveCannotBeOpened()
    {
        const QString path = m_net->dir()->filePath("notes.txt");
        writeFile(path, "just some notes\n");
        QCOMPARE(outcome(makeTask(QUrl::fromLocalFile(path)).get()),
                 QString("Unable to open supplied modpack zip file."));
    }

    void anExportedInstanceIsTakenFromItsFolder()
    {
        // MyPack2 begins with the same letters as the instance's folder. If the folder were
        // compared without its separator, MyPack2/b.txt would be staged as 2/b.txt, one of the
        // names ruled out below.
        const QString path =
            archive({ArchiveFixture::file("MyPack/instance.cfg", "name=Old\nuuid=1234\niconKey=flame\n"),
                     ArchiveFixture::file("MyPack/mods/a.jar", "jar"), ArchiveFixture::file("MyPack2/b.txt", "other")});
        auto task = makeTask(QUrl::fromLocalFile(path), true);
        QCOMPARE(outcome(task.get()), QString("ok"));
        QCOMPARE(int(task->packKind()), int(Kind::Orvidex));
        const QStringList files = filesBelow(m_staging->path());
        // Here the jar lies in mods beside the settings and not in a game folder, so the player is
        // not asked: the preset answer is a refusal, and the import still succeeds.
        QVERIFY2(files.contains("instance.cfg") && files.contains("mods/a.jar"), qPrintable(files.join(',')));
        QVERIFY2(!files.contains("2/b.txt") && !files.contains("b.txt"), qPrintable(files.join(',')));
        INIFile config;
        QVERIFY(loadFixtureIni(config, m_staging->path() + "/instance.cfg"));
        QCOMPARE(config.get("name", QVariant()).toString(), QString("Imported"));
        QCOMPARE(config.get("iconKey", QVariant()).toString(), QString("grass"));
        const QString uuid = config.get("uuid", QVariant()).toString();
        // An instance gets an identifier of its own, since keeping 1234 would let two imports of
        // one archive share it.
        QVERIFY(!uuid.isEmpty() && uuid != "1234");
    }

    // The folder the settings file names is taken as the extraction takes the names: the same files land
    // however the archive spells the folder.
    void anExportedInstanceFolderIsReadAsItIsExtracted_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("plain") << QStringList{"MyPack/instance.cfg", "MyPack/mods/a.jar"};
        QTest::newRow("from the current folder") << QStringList{"./MyPack/instance.cfg", "./MyPack/mods/a.jar"};
        // The second name resolves to MyPack/mods/a.jar, from which the folder is cut to leave
        // mods/a.jar. Comparing the raw texts would not find that both entries share a folder.
        QTest::newRow("spelled two ways") << QStringList{"./MyPack/instance.cfg", "MyPack/x/../mods/a.jar"};
    }
    void anExportedInstanceFolderIsReadAsItIsExtracted()
    {
        QFETCH(QStringList, names);
        Entries entries;
        for (const QString& name : names)
            entries << ArchiveFixture::file(name, "name=Old\n");
        // Lies outside the instance's folder and must not be staged.
        entries << ArchiveFixture::file("Other/b.txt", "other");
        auto task = makeTask(QUrl::fromLocalFile(archive(entries)), true);
        QCOMPARE(outcome(task.get()), QString("ok"));
        QCOMPARE(int(task->packKind()), int(Kind::Orvidex));
        QStringList files = filesBelow(m_staging->path());
        files.sort();
        QCOMPARE(files, (QStringList{"instance.cfg", "mods/a.jar"}));
    }

    // The settings file is edited as a file on the pool: the launcher's own settings are never needed there.
    // Each importer ends with the instance moved into place: the extracted files are on disk before the import
    // reports success, and one that cannot be put there fails it.
    void extractedFilesAreOnDiskBeforeSuccess_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QByteArray>("markerBytes");
        QTest::addColumn<QStringList>("onDisk");
        // True makes the probe refuse to sync, which has to fail the import with the text in the
        // last column.
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("result");
        const QByteArray technic =
            "{\"inheritsFrom\":\"1.12.2\",\"libraries\":[{\"name\":\"net.minecraftforge:forge:1.12.2-14.23.5.2860\"}]}";
        QTest::newRow("exported instance") << "instance.cfg" << QByteArray("name=Old\n")
                                           << QStringList{"mods/a.jar", "config/deep/b.cfg"} << false << "ok";
        // Technic files are moved below minecraft, so the expected paths differ from the names in
        // the archive; those of an exported instance stay as they are.
        QTest::newRow("technic archive") << "bin/version.json" << technic
                                         << QStringList{"minecraft/bin/version.json", "minecraft/mods/a.jar",
                                                        "minecraft/config/deep/b.cfg"}
                                         << false << "ok";
        QTest::newRow("sync refused") << "bin/version.json" << technic
                                      << QStringList{"minecraft/bin/version.json", "minecraft/mods/a.jar"} << true
                                      << "Failed to put the pack's files on disk.";
    }
    void extractedFilesAreOnDiskBeforeSuccess()
    {
        QFETCH(QString, marker);
        QFETCH(QByteArray, markerBytes);
        QFETCH(QStringList, onDisk);
        QFETCH(bool, refused);
        QFETCH(QString, result);
        // The Technic rows bring a mod and therefore raise the question. It is answered with yes
        // so that the run reaches the step under test.
        m_questions.answer = true;
        const QString path =
            archive({ArchiveFixture::file(marker, markerBytes), ArchiveFixture::file("mods/a.jar", "jar"),
                     ArchiveFixture::file("config/deep/b.cfg", "b")});
        auto task = makeTask(QUrl::fromLocalFile(path), true);
        const PackSyncProbe probe(refused ? PackSyncProbe::Answer::Refuse : PackSyncProbe::Answer::Sync);
        task->setFileSync(probe.sync());
        QSet<QString> syncedAtSuccess;
        // Takes the list at the moment of success, so a file synced later would not count. In the
        // refused row the signal is not sent and the set stays empty.
        connect(task.get(), &Task::succeeded, this, [&] { syncedAtSuccess = probe.synced(); });
        QCOMPARE(outcome(task.get()), result);
        for (const QString& file : onDisk) {
            // Gives an empty text for a file that does not exist and resolves links in the path,
            // so both sides name a file in the same way.
            const QString canonical = QFileInfo(m_staging->path() + '/' + file).canonicalFilePath();
            // After a refused sync the files need not be in place, so only the successful rows
            // demand that they exist.
            QVERIFY2(!canonical.isEmpty() || refused, qPrintable(file));
            QVERIFY2(syncedAtSuccess.contains(canonical) == !refused, qPrintable(file));
        }
    }

    void anExportedInstanceIsEditedWithoutTheLauncherSettings()
    {
        const QString path = archive({ArchiveFixture::file(
            "instance.cfg", "name=Old\nuuid=1234\ntotalTimePlayed=500\nlastTimePlayed=20\nnotes=kept\n")});
        auto task = makeTask(QUrl::fromLocalFile(path), true);
        // Replaces the settings that makeTask passed in; the import has to manage without them.
        task->setGlobalSettings(nullptr);
        QCOMPARE(outcome(task.get()), QString("ok"));
        INIFile config;
        QVERIFY(loadFixtureIni(config, m_staging->path() + "/instance.cfg"));
        QCOMPARE(config.get("name", QVariant()).toString(), QString("Imported"));
        QCOMPARE(config.get("notes", QVariant()).toString(), QString("kept"));
        // Play time belongs to the instance that was exported and is dropped, while other values
        // such as the notes are carried over.
        QVERIFY(!config.contains("totalTimePlayed") && !config.contains("lastTimePlayed"));
        QVERIFY(!config.get("uuid", QVariant()).toString().isEmpty());
        QVERIFY(config.get("uuid", QVariant()).toString() != "1234");
    }

    void anExportedInstanceKeepsItsIconWithTheDefaultKey()
    {
        auto task =
            makeTask(QUrl::fromLocalFile(archive({ArchiveFixture::file("./instance.cfg", "iconKey=flame\n")})), true);
        // With the key default the icon named in the archive is adopted. In the earlier test the
        // key grass, set on purpose, replaced the archive's flame.
        task->setIconKey("default");
        QCOMPARE(outcome(task.get()), QString("ok"));
        QCOMPARE(task->iconKey(), QString("flame"));
    }

    void anEntryLeavingTheStagingFolderFails()
    {
        // The harmless settings file comes first, so extraction has already begun when the second
        // entry is met.
        const QString path =
            archive({ArchiveFixture::file("instance.cfg", "name=x\n"), ArchiveFixture::file("../evil", "e")});
        const QString result = outcome(makeTask(QUrl::fromLocalFile(path), true).get());
        // Only the beginning is compared, because the text goes on with the target path.
        QVERIFY2(result.startsWith("Extracting ../evil was cancelled, because it was effectively outside of the target "
                                   "path "),
                 qPrintable(result));
        // This is where the entry would have landed, directly beside the staging folder.
        QVERIFY(!QFileInfo::exists(QFileInfo(m_staging->path()).absolutePath() + "/evil"));
        // The failed import also has to leave none of its own files behind, instance.cfg included.
        QCOMPARE(filesBelow(m_staging->path()), QStringList());
    }

    void untrustedInstancesNeedThePlayersTrust_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("result");
        QTest::newRow("refused") << false << "aborted";
        QTest::newRow("trusted") << true << "ok";
    }
    void untrustedInstancesNeedThePlayersTrust()
    {
        QFETCH(bool, answer);
        QFETCH(QString, result);
        m_questions.answer = answer;
        // Of the settings only the command that would run is named; the empty JvmArgs and the
        // empty Env are left out. The jar below config is left out too, since it does not lie in a
        // folder that mods are loaded from.
        const QString path =
            archive({ArchiveFixture::file("instance.cfg", "PreLaunchCommand=sh evil.sh\nJvmArgs=\nEnv={}\n"),
                     ArchiveFixture::file("minecraft/mods/a.jar", "jar"), ArchiveFixture::file("jarmods/b.jar", "jar"),
                     ArchiveFixture::file("minecraft/config/c.jar", "not a mod")});
        QCOMPARE(outcome(makeTask(QUrl::fromLocalFile(path), false).get()), result);
        // Files and settings are gathered into a single question, so the player is not asked once
        // for each of them.
        QCOMPARE(m_questions.asked.size(), 1);
        QCOMPARE(m_questions.asked.first(),
                 (QStringList{"minecraft/mods/a.jar", "jarmods/b.jar", "PreLaunchCommand = sh evil.sh"}));
    }

    // Every kind of code an exported instance or a Technic archive brings is named in the one question, from a
    // trusted source too: such an archive has no platform's list behind it.
    void everyKindOfCodeIsNamed_data()
    {
        // An entry is written as name=content, or as a bare name when its content does not matter.
        // The last column is the exact list the player gets to see, in its order.
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("asked");
        const QByteArray technic = "{\"inheritsFrom\":\"1.12.2\"}";
        // Mods are found by folder and file ending: zip and litemod count like jar, and folders
        // below mods are searched as well.
        QTest::newRow("exported: mods of every file kind")
            << "instance.cfg"
            << QStringList{"minecraft/mods/a.zip", "minecraft/mods/b.litemod", "minecraft/mods/sub/c.jar",
                           "minecraft/config/x.jar"}
            << QStringList{"minecraft/mods/a.zip", "minecraft/mods/b.litemod", "minecraft/mods/sub/c.jar"};
        QTest::newRow("exported: core mods and the hidden game folder")
            << "instance.cfg" << QStringList{".minecraft/coremods/core.jar", ".minecraft/nilmods/n.jar"}
            << QStringList{".minecraft/coremods/core.jar", ".minecraft/nilmods/n.jar"};
        // The list follows the kind and not the archive: the jar mod is named first although the
        // library comes first in the entries.
        QTest::newRow("exported: local libraries and jar mods")
            << "instance.cfg" << QStringList{"libraries/org/x/1/x-1.jar", "jarmods/j.zip"}
            << QStringList{"jarmods/j.zip", "libraries/org/x/1/x-1.jar"};
        // The second component holds only its uid, name and version, so it changes nothing about
        // what is run and is not named.
        QTest::newRow("exported: a component adding an agent")
            << "instance.cfg"
            << QStringList{"patches/com.evil.json={\"uid\":\"com.evil\",\"name\":\"Evil\",\"+agents\":[{\"name\":"
                           "\"a:b:1\"}]}",
                           "patches/org.plain.json={\"uid\":\"org.plain\",\"name\":\"Plain\",\"version\":\"1\"}"}
            << QStringList{"patches/com.evil.json (component Evil, com.evil)"};
        // A component without a name is shown by its uid alone. The empty library list in b.json
        // already counts, and d.json, which is not JSON, is named after its file instead of being
        // passed over.
        QTest::newRow("exported: components with arguments, libraries, a main class")
            << "instance.cfg"
            << QStringList{"patches/a.json={\"uid\":\"a\",\"+jvmArgs\":[\"-javaagent:x.jar\"]}",
                           "patches/b.json={\"uid\":\"b\",\"libraries\":[]}",
                           "patches/c.json={\"uid\":\"c\",\"mainClass\":\"evil.Main\"}", "patches/d.json=not json"}
            << QStringList{"patches/a.json (component a)", "patches/b.json (component b)",
                           "patches/c.json (component c)", "patches/d.json (component d)"};
        // The paths are those below minecraft, where the files end up, and not the ones in the
        // archive.
        QTest::newRow("technic: mods of every kind and the pack jar")
            << "bin/version.json=" + QString(technic)
            << QStringList{"mods/a.zip", "mods/b.litemod", "coremods/c.jar", "config/x.jar"}
            << QStringList{"minecraft/coremods/c.jar", "minecraft/mods/a.zip", "minecraft/mods/b.litemod"};
    }
    void everyKindOfCodeIsNamed()
    {
        QFETCH(QString, marker);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, asked);
        Entries files;
        for (const QString& entry : QStringList{marker} + entries) {
            // Split at the first equals sign only, so further ones in the content stay untouched.
            const qsizetype equals = entry.indexOf('=');
            files << (equals < 0 ? ArchiveFixture::file(entry, "bytes")
                                 : ArchiveFixture::file(entry.left(equals), entry.mid(equals + 1).toUtf8()));
        }
        // The source is passed as a trusted one and the question is asked even so. The default
        // answer refuses it, hence the abort.
        QCOMPARE(outcome(makeTask(QUrl::fromLocalFile(archive(files)), true).get()), QString("aborted"));
        QCOMPARE(m_questions.asked, QList<QStringList>{asked});
    }

    // A pack chosen on a platform's page (or as a platform's update) that holds no marker of a platform is not
    // installed as the other kind it reads as.
    void aPlatformsPackOfAnotherKindIsRefused_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("exported instance") << QStringList{"instance.cfg", "minecraft/mods/a.jar"};
        QTest::newRow("exported instance in a folder") << QStringList{"Pack/instance.cfg"};
        QTest::newRow("Technic archive") << QStringList{"bin/version.json"};
    }
    void aPlatformsPackOfAnotherKindIsRefused()
    {
        QFETCH(QStringList, names);
        Entries entries;
        for (const QString& name : names)
            entries << ArchiveFixture::file(name, "OverrideCommands=true\nPreLaunchCommand=sh evil.sh\n");
        // A question would be answered with yes, so the refusal below cannot come from the player.
        m_questions.answer = true;
        // The pack_id and pack_version_id entries are what mark the archive as chosen on a
        // platform; other tests import the same kinds of archive without them and succeed.
        auto task =
            makeTask(QUrl::fromLocalFile(archive(entries)), true, {{"pack_id", "123"}, {"pack_version_id", "9"}});
        QCOMPARE(outcome(task.get()), QString("The pack holds no CurseForge manifest or Modrinth index at its top, so "
                                              "it is not installed as the platform's pack it was chosen as."));
        // Refused before the player is asked and with nothing left in the staging folder.
        QVERIFY(m_questions.asked.isEmpty());
        QCOMPARE(filesBelow(m_staging->path()), QStringList());
    }

    void untrustedTechnicArchivesNameTheirModsAndPackJar()
    {
        // The pack jar is a zip archive itself, so it is built as one first and then stored as an
        // entry of the outer archive.
        QTemporaryDir jarDir;
        const QString jar = jarDir.filePath("modpack.jar");
        QVERIFY(ArchiveFixture::write(jar, {ArchiveFixture::file("a.class", "x")}));
        const QString path = archive(
            {ArchiveFixture::file("bin/modpack.jar", readFile(jar)), ArchiveFixture::file("mods/m.jar", "jar")});
        QCOMPARE(outcome(makeTask(QUrl::fromLocalFile(path), false).get()), QString("aborted"));
        // value(0) gives an empty list if nobody was asked, which fails the comparison instead of
        // reading past the end.
        QCOMPARE(m_questions.asked.value(0), (QStringList{"minecraft/mods/m.jar", "minecraft/bin/modpack.jar"}));
    }

    void aTechnicArchiveIsProcessedBelowTheGameFolder()
    {
        const QByteArray description =
            "{\"inheritsFrom\":\"1.12.2\",\"libraries\":[{\"name\":\"net.minecraftforge:forge:1.12.2-14.23.5.2860\"}]}";
        const QString path =
            archive({ArchiveFixture::file("bin/version.json", description), ArchiveFixture::file("config/a.cfg", "a")});
        QCOMPARE(outcome(makeTask(QUrl::fromLocalFile(path), true).get()), QString("ok"));
        QCOMPARE(readFile(m_staging->path() + "/minecraft/config/a.cfg"), QByteArray("a"));
        // The game version comes from inheritsFrom. The Forge version comes from the library name
        // 1.12.2-14.23.5.2860, with the game version in front of it cut off.
        QCOMPARE(packComponents(m_staging->path()),
                 (QStringList{"net.minecraft 1.12.2 important", "net.minecraftforge 14.23.5.2860"}));
    }

    // A pack file that claims 3 GiB is extracted as a sparse file of that size (or read from the pack's jar); its
    // reader refuses it before holding it and says which file it was.
    void anOversizedPackFileFailsNamingIt_data()
    {
        // With an empty inJar column the entry itself claims the size; otherwise the entry is the
        // pack jar and the named file inside it does.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("inJar");
        // %1: the staging folder.
        QTest::addColumn<QString>("result");
        QTest::newRow("CurseForge manifest")
            << "manifest.json"
            << ""
            << "Error while creating new instance:\nCould not understand pack manifest:\n%1/manifest.json is larger "
               "than 32.00 MiB";
        QTest::newRow("Modrinth index") << "modrinth.index.json"
                                        << ""
                                        << "Error while creating new instance:\nCould not read pack index:\n"
                                           "%1/modrinth.index.json is larger than 32.00 MiB";
        QTest::newRow("Technic launch description")
            << "bin/version.json"
            << ""
            << "Unable to open \"version.json\": %1/minecraft/bin/version.json is larger than 16.00 MiB";
        // The file is read out of the jar and has no path of its own on disk, so the message names
        // both the file and the jar.
        QTest::newRow("Technic launch description in the jar")
            << "bin/modpack.jar"
            << "version.json"
            << "\"version.json\" in \"bin/modpack.jar\" cannot be read or is larger than 16.00 MiB";
        QTest::newRow("Technic loader properties in the jar")
            << "bin/modpack.jar"
            << "fmlversion.properties"
            << "\"fmlversion.properties\" in \"bin/modpack.jar\" cannot be read or is larger than 4.00 MiB";
        QTest::newRow("exported instance settings") << "instance.cfg"
                                                    << ""
                                                    << "instance.cfg is larger than 4.00 MiB";
    }
    void anOversizedPackFileFailsNamingIt()
    {
        QFETCH(QString, entry);
        QFETCH(QString, inJar);
        QFETCH(QString, result);
        // The pack jar is code: the player lets it in, and its reader meets the oversized file.
        m_questions.answer = true;
        // 3 shifted by 30 bits is 3221225472. That fits in 32 unsigned bits but not in a signed
        // int, so the cast has to come before the shift.
        const quint32 claimed = quint32(3) << 30;
        const QString path = m_net->dir()->filePath("pack.zip");
        if (inJar.isEmpty()) {
            // The entry really holds two bytes; only the size stated for it in the archive is 3
            // GiB.
            QVERIFY(ArchiveFixture::writeDeclaringZip(path, {ArchiveFixture::file(entry, "{}")}, {{entry, claimed}}));
        } else {
            const QString jar = m_net->dir()->filePath("modpack.jar");
            Entries entries{ArchiveFixture::file(inJar, "{}")};
            // When the loader properties are the oversized file, the jar still gets an ordinary
            // version.json beside them.
            if (inJar != "version.json")
                entries << ArchiveFixture::file("version.json", "{}");
            QVERIFY(ArchiveFixture::writeDeclaringZip(jar, entries, {{inJar, claimed}}));
            // The outer archive states true sizes. The claim is met only when the jar inside it is
            // opened.
            QVERIFY(ArchiveFixture::write(path, {ArchiveFixture::file(entry, readFile(jar))}));
        }
        // Rows without the placeholder come through arg unchanged.
        QCOMPARE(outcome(makeTask(QUrl::fromLocalFile(path), true).get()), result.arg(m_staging->path()));
    }

    void aModrinthPackKeepsItsProjectIdOnlyFromTheFileHost_data()
    {
        QTest::addColumn<bool>("onFileHost");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("packId");
        QTest::newRow("file host") << true << "/data/AbC123/versions/v1/p.mrpack"
                                   << "AbC123";
        QTest::newRow("another host") << false << "/data/AbC123/versions/v1/p.mrpack"
                                      << "";
        // The project id is taken from the address, between data and versions. The dash in Ab-C
        // makes it no acceptable id, so none is kept even on the file host.
        QTest::newRow("id with other characters") << true << "/data/Ab-C/versions/v1/p.mrpack"
                                                  << "";
    }
    void aModrinthPackKeepsItsProjectIdOnlyFromTheFileHost()
    {
        QFETCH(bool, onFileHost);
        QFETCH(QString, path);
        QFETCH(QString, packId);
        Modrinth::Hosts hosts = Modrinth::Hosts::builtIn();
        if (onFileHost)
            hosts.files = m_net->server()->url("/").toString();
        // Registered before the task is made. With onFileHost the loopback server takes the place
        // of the file host; otherwise its address is just some other server.
        Modrinth::registerHosts(*m_net->context(), nullptr, hosts);
        QTemporaryDir dir;
        QVERIFY(ArchiveFixture::write(dir.filePath("p.mrpack"), {ArchiveFixture::file("modrinth.index.json", "{}")}));
        m_net->server()->route("GET", path, Response::ok(readFile(dir.filePath("p.mrpack"))).header("ETag", "\"m1\""));

        auto task = makeTask(m_net->server()->url(path), true);
        // The ending is of no interest: the empty index makes the import fail, but the creation
        // task is still there to be looked at.
        outcome(task.get());
        auto* creation = qobject_cast<ModrinthCreationTask*>(task->creationTask());
        QVERIFY(creation);
        QCOMPARE(creation->managedId(), packId);
        // The trusted flag reaches the creation task in each row, whether or not the address
        // yielded a project id.
        QVERIFY(creation->trustedSource());

        m_staging = std::make_unique<QTemporaryDir>();
        outcome(makeTask(m_net->server()->url(path), true).get());
        // The cached copy is not used unasked: the second import sends another request, and it
        // carries the ETag of the first answer.
        QCOMPARE(m_net->server()->requestCount(path), 2);
        QCOMPARE(m_net->server()->requests().last().header("If-None-Match"), QByteArray("\"m1\""));
    }

    // Each address has its own cached copy: one that differs only by its query is another pack, and a server
    // that answers "not modified" to every conditional request must not bring the first pack back for it.
    void eachAddressHasItsOwnCachedCopy_data()
    {
        QTest::addColumn<QString>("firstQuery");
        QTest::addColumn<QString>("secondQuery");
        QTest::addColumn<bool>("conditional");
        QTest::newRow("the same address again") << "id=1"
                                                << "id=1" << true;
        QTest::newRow("another query") << "id=1"
                                       << "id=2" << false;
        QTest::newRow("a query added") << ""
                                       << "id=2" << false;
    }
    void eachAddressHasItsOwnCachedCopy()
    {
        QFETCH(QString, firstQuery);
        QFETCH(QString, secondQuery);
        QFETCH(bool, conditional);
        QTemporaryDir packs;
        m_net->server()->route("GET", "/get", [&packs](const LoopbackHttpServer::Request& request) {
            // Answers not modified for whatever query comes with this ETag, and each pack is sent
            // with the same one. A condition sent for the wrong address would therefore bring back
            // the wrong pack.
            if (request.header("If-None-Match") == "\"one\"")
                return Response::withStatus(304).header("ETag", "\"one\"");
            const QString path = packs.filePath(request.query + ".zip");
            // The query is stored in the pack, so the staged pack.txt tells which address the
            // files came from.
            ArchiveFixture::write(path, {ArchiveFixture::file("instance.cfg", "name=x\n"),
                                         ArchiveFixture::file("pack.txt", request.query.toUtf8())});
            return Response::ok(readFile(path)).header("ETag", "\"one\"");
        });
        QUrl address = m_net->server()->url("/get");
        address.setQuery(firstQuery);
        QCOMPARE(outcome(makeTask(address, true).get()), QString("ok"));

        // A new folder, so that pack.txt below can only come from the second import.
        m_staging = std::make_unique<QTemporaryDir>();
        address.setQuery(secondQuery);
        QCOMPARE(outcome(makeTask(address, true).get()), QString("ok"));
        QCOMPARE(readFile(m_staging->filePath("pack.txt")), secondQuery.toUtf8());
        // Only a repeated address may be asked for conditionally; a different query must be
        // fetched as if for the first time.
        QCOMPARE(m_net->server()->requests().last().hasHeader("If-None-Match"), conditional);
    }

    void extraInfoGoesToTheCreationTask()
    {
        const QString path = archive({ArchiveFixture::file("modrinth.index.json", "{}")});
        // Without an address on the file host the project id can only come from this map, and the
        // untrusted flag has to reach the creation task just as the trusted one does.
        auto task = makeTask(QUrl::fromLocalFile(path), false,
                             {{"pack_id", "P1"}, {"pack_version_id", "V1"}, {"original_instance_id", "old"}});
        outcome(task.get());
        auto* creation = qobject_cast<ModrinthCreationTask*>(task->creationTask());
        QVERIFY(creation);
        QCOMPARE(creation->managedId(), QString("P1"));
        QCOMPARE(creation->managedVersionId(), QString("V1"));
        QCOMPARE(creation->originalInstanceID(), QString("old"));
        QCOMPARE(creation->name(), QString("Imported"));
        QVERIFY(!creation->trustedSource());
    }

    void remoteSourcesMustBeHttp_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("ftp") << "ftp://127.0.0.1/pack.zip";
        // The scheme is accepted, but the host part is empty, which is refused with the same
        // message.
        QTest::newRow("no host") << "https:///pack.zip";
    }
    void remoteSourcesMustBeHttp()
    {
        QFETCH(QString, address);
        const QString result = outcome(makeTask(QUrl(address)).get());
        QVERIFY2(result.contains("is not an http(s) address"), qPrintable(result));
        // The address is turned down before any request is sent.
        QCOMPARE(m_net->server()->requests().size(), 0);
    }

    // A pack that cannot be downloaded is named with what happened, in the player's words.
    void aFailedDownloadNamesThePack_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");
        QTest::newRow("busy") << 503
                              << "Could not download Imported: 127.0.0.1 is busy or having trouble; try again later.";
        QTest::newRow("not there") << 404 << "Could not download Imported: 127.0.0.1 does not have what was asked for.";
    }
    void aFailedDownloadNamesThePack()
    {
        QFETCH(int, status);
        QFETCH(QString, reason);
        // The body is markup and must not turn up in the reason, which is made from the status,
        // the name given to the task and the host without its port.
        m_net->server()->route("GET", "/packs/pack.zip", LoopbackHttpServer::Response::withStatus(status, "<html>"));
        QCOMPARE(outcome(makeTask(m_net->server()->url("/packs/pack.zip")).get()), reason);
    }

    void cleanPathDropsOnlyTheCurrentFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("dot") << "."
                             << "";
        // Only one leading ./ is removed, so the second stays. The function is not a full
        // normalisation of the path.
        QTest::newRow("dot slash once") << "././a"
                                        << "./a";
        QTest::newRow("plain") << "MyPack"
                               << "MyPack";
    }
    void cleanPathDropsOnlyTheCurrentFolder()
    {
        QFETCH(QString, path);
        QFETCH(QString, cleaned);
        QCOMPARE(PackImport::cleanPath(path), cleaned);
    }
};

QUILL_TEST(InstanceImportTaskTest)
#include "InstanceImportTaskTest.moc"
