/*
 * Installs a pack version into a fixture launcher, alters the instance as a player might, installs
 * the next version over it and checks files, requests, questions and settings. mrpack() builds an
 * archive and registers its downloads on a loopback server, so it has to run before install(),
 * which wraps an import task in a staging task and turns its end into a string. The scripted
 * answers reply to the questions on the way and can abort the install from inside one. Tests of
 * stopped updates compare the old instance before and after, and those taking folder snapshots
 * first wait for pending disk writes.
 */
#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

#include "ArchiveFixture.h"
#include "FixtureSettings.h"
#include "FolderSnapshot.h"
#include "GameCreationFixture.h"
#include "HeldDurableSync.h"
#include "PackRead.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "UpdateFaultScope.h"
#include "instances/InstanceQuestions.h"
#include "instances/InstanceStaging.h"
#include "minecraft/MinecraftInstance.h"
#include "modpacks/Override.h"
#include "modpacks/import/InstanceImportTask.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "settings/INIFile.h"
#include "tasks/DurableWrites.h"
#include "versionmodel/PackProfile.h"

using Response = LoopbackHttpServer::Response;

namespace {
// Scripted answers; every question asked is noted by a short name.
class UpdateAnswers final : public InstanceQuestions
{
public:
    // The defaults carry an update through: update the instance, keep its name, go on without the
    // old index. A test sets only the answer it is about.
    UpdateChoice update = UpdateChoice::UpdateExisting;
    bool rename = false;
    bool withoutIndex = true;
    // Returned as a set optional even when empty, so an empty list means that nothing was chosen,
    // not that the question was cancelled.
    QStringList chosenOptional;
    QStringList asked;
    // The question, by the start of its short name, on which the install is aborted before it is answered.
    QString abortAt;
    // Has to be set whenever abortAt is: note() calls it without a check, and calling an empty
    // std::function throws.
    std::function<bool()> abortInstall;
    // Holds what the abort call returned, so a test can tell an abort that was accepted from one
    // that was refused or never tried.
    bool abortTaken = false;

    UpdateChoice askIfShouldUpdate(const QString& versionText) override
    {
        note("update" + versionText);
        return update;
    }
    DeleteSavesChoice askIfShouldDeleteSaves() override
    {
        note("saves");
        return DeleteSavesChoice::Keep;
    }
    bool askForChangingInstanceName(const QString& oldName, const QString& newName) override
    {
        note(QString("rename %1 -> %2").arg(oldName, newName));
        return rename;
    }
    bool askToTrustFiles(const QStringList&) override
    {
        note("trust");
        return true;
    }
    std::optional<QStringList> askForOptionalFiles(const QStringList&) override
    {
        note("optional");
        return chosenOptional;
    }
    bool askToUpdateWithoutIndex() override
    {
        note("no index");
        return withoutIndex;
    }

private:
    // Called before the answer is returned, so the abort happens while the question is still open.
    // The question is listed first and therefore shows in `asked` even when it is the one aborted
    // on. Matching by the start lets "update" find "update (version v1)".
    void note(const QString& question)
    {
        asked << question;
        if (!abortAt.isEmpty() && question.startsWith(abortAt))
            abortTaken = abortInstall();
    }
};

// Every file below `root` with its bytes.
QMap<QString, QByteArray> filesBelow(const QString& root)
{
    // Keys are paths relative to the root, so two maps of the same folder compare directly. Hidden
    // files are included; empty folders leave no trace.
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), readFile(path));
    }
    return files;
}

// Tests fill this by position, as in {"config/opt.txt", "opt", true}, so the order of the fields
// matters.
struct PackFile
{
    QString path;
    QByteArray bytes;
    bool optional = false;
};
}  // namespace

// A Modrinth pack installed over the instance an earlier version of it made: what changed is fetched, what
// is gone or moved is removed, what stayed is left as the player has it.
class ModrinthUpdateTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<GameCreationFixture> m_launcher;
    // Lives as long as the test object, across all tests, so archives of earlier tests are still
    // in it.
    QTemporaryDir m_archives;
    UpdateAnswers m_answers;
    // The install that install() runs, while it runs.
    QPointer<Task> m_running;

    // Reached through m_launcher, so it can be used only between init() and cleanup().
    LoopbackHttpServer* server() { return m_launcher->meta()->http(); }

    // A pack version whose files are served below /f/<version>/.
    QString mrpack(const QString& version, const QList<PackFile>& files, const QList<ArchiveFixture::Entry>& extra = {})
    {
        QJsonArray entries;
        for (const PackFile& file : files) {
            // The version is part of the route, which lets fetched() tell the downloads of one
            // version from another's: mods/z.jar of v2 is served at /f/v2/mods/z.jar.
            const QString route = QString("/f/%1/%2").arg(version, file.path);
            server()->route("GET", route, Response::ok(file.bytes));
            // The digest is computed from the bytes given, so the same bytes in two versions get
            // the same digest. The tests of unchanged and moved files rest on that.
            QJsonObject entry{
                {"path", file.path},
                {"hashes",
                 QJsonObject{
                     {"sha512",
                      QString::fromLatin1(QCryptographicHash::hash(file.bytes, QCryptographicHash::Sha512).toHex())}}},
                {"downloads", QJsonArray{server()->url(route).toString()}}};
            if (file.optional)
                entry.insert("env", QJsonObject{{"client", "optional"}});
            entries.append(entry);
        }
        // Game and loader versions are the same in all packs made here, so updates between them
        // differ in their files alone.
        const QJsonObject index{
            {"formatVersion", 1}, {"game", "minecraft"},
            {"name", "Pack"},     {"versionId", version},
            {"files", entries},   {"dependencies", QJsonObject{{"minecraft", "1.20.1"}, {"fabric-loader", "0.14.21"}}}};
        QList<ArchiveFixture::Entry> archive{
            ArchiveFixture::file("modrinth.index.json", QJsonDocument(index).toJson())};
        archive << extra;
        // Named by version, so a "v1" from an earlier test is in the way and is removed first. A
        // failed write gives an empty path instead of an old archive.
        const QString path = m_archives.filePath(version + ".mrpack");
        QFile::remove(path);
        return ArchiveFixture::write(path, archive) ? path : QString();
    }
    // Installs as the Modrinth page would; "ok", "aborted" or the failure. With `abortWhen`, the install is
    // aborted once that answers true.
    QString install(const QString& archive,
                    const QString& version,
                    bool confirmUpdate = true,
                    const std::function<bool()>& abortWhen = {},
                    const std::function<void()>& whenBuilt = {})
    {
        PackServices services{
            m_launcher->services().net(), m_launcher->services().metadata(), nullptr, &m_answers, nullptr,
            m_launcher->instances()};
        services.platforms = m_launcher->services().platforms();
        auto* task = new InstanceImportTask(services, QUrl::fromLocalFile(archive), true,
                                            {{"pack_id", "AbC123"}, {"pack_version_id", version}});
        // Gives names such as "Pack v1", which the renaming question and the "name" setting are
        // compared with.
        task->setName(InstanceName("Pack", version));
        task->setIconKey("default");
        task->setConfirmUpdate(confirmUpdate);
        std::unique_ptr<InstanceStaging> staging(m_launcher->instances()->wrapInstanceTask(task));
        // After the staging task's own slot: the commit is about to begin.
        if (whenBuilt)
            connect(task, &Task::succeeded, staging.get(), whenBuilt);
        // A QPointer goes null by itself once the staging task is destroyed at the end of this
        // function, so no later abort can reach a dead task.
        m_running = staging.get();
        // Set up before the task runs, so that an abort from inside a question is caught too.
        QSignalSpy aborted(staging.get(), &Task::aborted);
        // Declared after the staging task and therefore destroyed before it. The slot below takes
        // local variables by reference, which is sound because they last until runToEnd() has
        // returned.
        QTimer watch;
        if (abortWhen) {
            connect(&watch, &QTimer::timeout, staging.get(), [&] {
                // A step that cannot be stopped refuses; the next look tries again.
                if (staging->isRunning() && abortWhen() && staging->abort())
                    watch.stop();
            });
            // Looks about once a millisecond, so abortWhen is called many times and has to be
            // cheap and bear repetition.
            watch.start(1);
        }
        // The limit of 30 seconds is longer than the 20 by which some tests delay a reply.
        if (!runToEnd(staging.get(), 30000))
            return "timed out";
        // Asked before success and failure, so that an abort is not reported as a failure reason.
        if (!aborted.isEmpty())
            return "aborted";
        return staging->wasSuccessful() ? QString("ok") : staging->failReason();
    }
    QStringList instanceFolders() const
    {
        // Hidden folders are not listed, so on Unix the launcher's own .tmp and .old-files do not
        // count as instances.
        QStringList folders;
        for (const QString& name : QDir(m_launcher->instancesPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            folders << m_launcher->instancesPath() + '/' + name;
        return folders;
    }
    // The requests for files of one pack version, by path below the game folder.
    QStringList fetched(const QString& version)
    {
        QStringList paths;
        const QString prefix = QString("/f/%1/").arg(version);
        for (const LoopbackHttpServer::Request& request : server()->requests()) {
            if (request.path.startsWith(prefix))
                paths << request.path.mid(prefix.size());
        }
        // Downloads may be requested in any order, so the list is sorted for comparing. Repeats
        // stay in: a file fetched twice shows up twice and fails the comparison.
        paths.sort();
        return paths;
    }
    QString setting(const QString& folder, const QString& key)
    {
        // An unreadable file and a missing key both give an empty string, so compare with a value
        // that is not empty where the difference matters.
        INIFile config;
        return loadFixtureIni(config, folder + "/instance.cfg") ? config.get(key, QVariant()).toString() : QString();
    }
    // Version v1 with mods/x.jar, mods/y.jar and two override files, installed; its folder.
    QString installFirstVersion()
    {
        // Against secondVersion(), x.jar stays the same, y.jar and old.cfg disappear, and both.cfg
        // changes its content.
        const QString archive = mrpack("v1", {{"mods/x.jar", "x bytes"}, {"mods/y.jar", "y bytes"}},
                                       {ArchiveFixture::file("overrides/config/old.cfg", "old"),
                                        ArchiveFixture::file("overrides/config/both.cfg", "both v1")});
        // QVERIFY leaves a function with a bare return, which does not work where a QString is
        // due. Failure is an empty string instead, and callers have to check it before they use
        // the folder.
        if (install(archive, "v1") != "ok" || instanceFolders().size() != 1)
            return {};
        // Forgets whatever the first install asked, so that tests see only the questions of the
        // update.
        m_answers.asked.clear();
        return instanceFolders().first();
    }
    QString secondVersion()
    {
        // Adds z.jar as a new file and opt.txt as an optional one. Calling this also registers the
        // v2 downloads, even if the update never gets to them.
        return mrpack("v2", {{"mods/x.jar", "x bytes"}, {"mods/z.jar", "z bytes"}, {"config/opt.txt", "opt", true}},
                      {ArchiveFixture::file("overrides/config/both.cfg", "both v2")});
    }

private Q_SLOTS:
    void init()
    {
        m_launcher = std::make_unique<GameCreationFixture>();
        QVERIFY(m_launcher->isValid());
        // The API and file hosts both lead to the loopback server. They have to be registered
        // before the first install, so that look-ups go below /modrinth-api and pack files come
        // from the same server.
        Modrinth::Hosts hosts = Modrinth::Hosts::builtIn();
        hosts.api = server()->url("/modrinth-api").toString();
        hosts.files = server()->url("/").toString();
        Modrinth::registerHosts(*m_launcher->services().net(), nullptr, hosts);
        m_answers = UpdateAnswers();
    }
    void cleanup() { m_launcher.reset(); }

    void anUpdateFetchesWhatChangedAndRemovesWhatIsGone()
    {
        const QString folder = installFirstVersion();
        QVERIFY(!folder.isEmpty());
        const QString game = folder + "/minecraft";
        // The player's own edits: x.jar changed in place, a disabled twin of y.jar, and a line in the old
        // override list that points out of the game folder.
        writeFile(game + "/mods/x.jar", "player's x");
        writeFile(game + "/mods/y.jar.disabled", "y twin");
        // Sits beside the game folder, exactly where "../canary" leads from inside it. If the
        // update followed that line of the override list, this file would be removed.
        writeFile(folder + "/canary", "stays");
        QFile list(folder + "/mrpack/overrides.txt");
        QVERIFY(list.open(QIODevice::Append));
        list.write("../canary\n");
        list.close();

        QCOMPARE(install(secondVersion(), "v2"), QString("ok"));

        QCOMPARE(instanceFolders(), QStringList{folder});
        // x.jar is not fetched, although the player's copy no longer has the bytes of the pack.
        // The new index is matched with the old one, not with the disk; otherwise the player's
        // edit would be overwritten.
        QCOMPARE(fetched("v2"), (QStringList{"config/opt.txt", "mods/z.jar"}));
        // The loop checks nothing if z.jar was never requested, but the comparison of fetched
        // files above has already shown that it was.
        for (const LoopbackHttpServer::Request& request : server()->requests()) {
            if (request.path == "/f/v2/mods/z.jar")
                QCOMPARE(request.header("modrinth-download-meta"),
                         QByteArray("{\"game_version\":\"1.20.1\",\"loader\":\"fabric\",\"reason\":\"update\"}"));
        }
        // Optional files of an update are not asked about: they come disabled.
        QCOMPARE(m_answers.asked, (QStringList{"update (version v1)", "rename Pack v1 -> Pack v2"}));
        QVERIFY(QFileInfo::exists(game + "/config/opt.txt.disabled"));
        QCOMPARE(readFile(game + "/mods/x.jar"), QByteArray("player's x"));
        QCOMPARE(readFile(game + "/mods/z.jar"), QByteArray("z bytes"));
        // The plain file and its disabled twin both have to go, or the player could switch a
        // dropped mod back on.
        QVERIFY(!QFileInfo::exists(game + "/mods/y.jar"));
        QVERIFY(!QFileInfo::exists(game + "/mods/y.jar.disabled"));
        QVERIFY(!QFileInfo::exists(game + "/config/old.cfg"));
        QCOMPARE(readFile(game + "/config/both.cfg"), QByteArray("both v2"));
        QCOMPARE(readFile(folder + "/canary"), QByteArray("stays"));
        QCOMPARE(setting(folder, "ManagedPackVersionID"), QString("v2"));
        // The saved index has to be the new one too, since the next update compares against it.
        // The space after the colon is how QJsonDocument writes its indented form.
        QVERIFY(readFile(folder + "/mrpack/modrinth.index.json").contains("\"versionId\": \"v2\""));
    }

    // An override list beyond the bound is not read in part: the update stops, saying why, and the old version
    // stays whole.
    void anOverrideListBeyondTheBoundStopsTheUpdate()
    {
        const QString folder = installFirstVersion();
        QVERIFY(!folder.isEmpty());
        {
            // The inner block closes the file before the update opens it.
            QFile list(folder + "/mrpack/overrides.txt");
            QVERIFY(list.open(QIODevice::ReadWrite));
            // Sparse: the size alone refuses it.
            QVERIFY(list.resize(Override::maxListBytes + 1));
        }
        const QString outcome = install(secondVersion(), "v2");
        QVERIFY2(outcome.contains("The list of the files the installed version placed cannot be read") &&
                     outcome.contains("is larger than"),
                 qPrintable(outcome));
        // The files checked here, old.cfg and y.jar, are ones v2 does not have, so their presence
        // shows that no removal took place.
        QCOMPARE(instanceFolders(), QStringList{folder});
        QCOMPARE(readFile(folder + "/minecraft/config/old.cfg"), QByteArray("old"));
        QCOMPARE(readFile(folder + "/minecraft/mods/y.jar"), QByteArray("y bytes"));
        QCOMPARE(setting(folder, "ManagedPackVersionID"), QString("v1"));
    }

    // An empty playerRenamesTo means the player touched nothing. The files in `present` must still
    // hold the same bytes, and fetchedAgain lists what v2 may download.
    void filesAreMatchedByBytesAndPath_data()
    {
        QTest::addColumn<QString>("oldPath");
        QTest::addColumn<QString>("newPath");
        QTest::addColumn<bool>("newOptional");
        QTest::addColumn<QString>("playerRenamesTo");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<QStringList>("fetchedAgain");

        QTest::newRow("moved: fetched to the new path, old one removed")
            << "mods/a.jar"
            << "mods/sub/a.jar" << false << "" << QStringList{"mods/sub/a.jar"} << QStringList{"mods/a.jar"}
            << QStringList{"mods/sub/a.jar"};
        QTest::newRow("disabled by the player: stays disabled")
            << "mods/a.jar"
            << "mods/a.jar" << false << "mods/a.jar.disabled" << QStringList{"mods/a.jar.disabled"}
            << QStringList{"mods/a.jar"} << QStringList{};
        QTest::newRow("optional now: the enabled copy stays") << "mods/a.jar"
                                                              << "mods/a.jar" << true << "" << QStringList{"mods/a.jar"}
                                                              << QStringList{"mods/a.jar.disabled"} << QStringList{};
    }
    void filesAreMatchedByBytesAndPath()
    {
        QFETCH(QString, oldPath);
        QFETCH(QString, newPath);
        QFETCH(bool, newOptional);
        QFETCH(QString, playerRenamesTo);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        QFETCH(QStringList, fetchedAgain);

        // Both packs hold one file with the same bytes, hence the same digest, so only path,
        // optional flag and the player's renaming differ between rows.
        QCOMPARE(install(mrpack("v1", {{oldPath, "a bytes"}}), "v1"), QString("ok"));
        QCOMPARE(instanceFolders().size(), 1);
        const QString game = instanceFolders().first() + "/minecraft/";
        if (!playerRenamesTo.isEmpty())
            QVERIFY(QFile::rename(game + oldPath, game + playerRenamesTo));

        QCOMPARE(install(mrpack("v2", {{newPath, "a bytes", newOptional}}), "v2"), QString("ok"));
        QCOMPARE(instanceFolders().size(), 1);
        QCOMPARE(fetched("v2"), fetchedAgain);
        for (const QString& path : present)
            QCOMPARE(readFile(game + path), QByteArray("a bytes"));
        for (const QString& path : absent)
            QVERIFY2(!QFileInfo::exists(game + path), qPrintable(path));
    }

    void theUpdateQuestion_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<UpdateChoice>("answer");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("instances");
        QTest::addColumn<QStringList>("asked");

        QTest::newRow("update") << true << UpdateChoice::UpdateExisting << "ok" << 1
                                << QStringList{"update (version v1)", "rename Pack v1 -> Pack v2"};
        // The scripted answer is to cancel, so the result "ok" proves that the question was never
        // put.
        QTest::newRow("not asked when no confirmation is wanted")
            << false << UpdateChoice::Cancel << "ok" << 1 << QStringList{"rename Pack v1 -> Pack v2"};
        // A new instance does not take over an existing name, so the renaming question is not
        // expected.
        QTest::newRow("create new") << true << UpdateChoice::CreateNew << "ok" << 2
                                    << QStringList{"update (version v1)"};
        QTest::newRow("cancel") << true << UpdateChoice::Cancel << "aborted" << 1 << QStringList{"update (version v1)"};
    }
    void theUpdateQuestion()
    {
        QFETCH(bool, confirm);
        QFETCH(UpdateChoice, answer);
        QFETCH(QString, result);
        QFETCH(int, instances);
        QFETCH(QStringList, asked);

        const QString folder = installFirstVersion();
        QVERIFY(!folder.isEmpty());
        // A game folder of the hidden name: the new version's files must land in it.
        QVERIFY(QDir(folder).rename("minecraft", ".minecraft"));
        // Looked at again, as at the next start of the launcher.
        QCOMPARE(m_launcher->instances()->count(), 1);
        // The folder was renamed behind the launcher's back; without a new look the instance
        // object could still go by the old name.
        InstanceFixture::takeFolderLook(*m_launcher->instances()->at(0));
        m_answers.update = answer;

        QCOMPARE(install(secondVersion(), "v2", confirm), result);
        QCOMPARE(m_answers.asked, asked);
        QCOMPARE(instanceFolders().size(), instances);
        // An "ok" with two instances means that v2 went into a folder of its own, so the old one
        // must still be v1 with y.jar in place.
        const bool updated = result == "ok" && instances == 1;
        QCOMPARE(QFileInfo::exists(folder + "/.minecraft/mods/y.jar"), !updated);
        QCOMPARE(QFileInfo::exists(folder + "/.minecraft/mods/z.jar"), updated);
        QCOMPARE(setting(folder, "ManagedPackVersionID"), QString(updated ? "v2" : "v1"));
        QVERIFY(!QFileInfo::exists(folder + "/minecraft"));
        if (instances == 2) {
            QStringList folders = instanceFolders();
            folders.removeAll(folder);
            QCOMPARE(readFile(folders.first() + "/.minecraft/mods/x.jar"), QByteArray("x bytes"));
            QVERIFY(!QFileInfo::exists(folders.first() + "/minecraft"));
        }
    }

    void anAbortDuringTheMetadataLookUpLeavesTheOldVersion()
    {
        const QString folder = installFirstVersion();
        QVERIFY(!folder.isEmpty());
        // The look-up hangs until the abort, which comes once the new files are in the staging folder: nothing of
        // the new version may replace the old one.
        server()->route("POST", "/modrinth-api/version_files", Response::ok("{}").delayed(20000));
        // Works in two steps over many calls: the first sighting of z.jar starts the clock and
        // still answers false, and later calls answer true once more than 200 ms have passed. It
        // goes on answering true, so a refused abort is tried again.
        QElapsedTimer sinceFetched;
        const auto fetchedAndLookingUp = [&] {
            if (!sinceFetched.isValid()) {
                // The name of the staging folder is not known here, so the search covers
                // everything below .tmp.
                QDirIterator staged(m_launcher->instancesPath() + "/.tmp", {"z.jar"}, QDir::Files,
                                    QDirIterator::Subdirectories);
                if (staged.hasNext())
                    sinceFetched.start();
                return false;
            }
            // Time for the download job to end after its last file landed.
            return sinceFetched.elapsed() > 200;
        };

        QCOMPARE(install(secondVersion(), "v2", true, fetchedAndLookingUp), QString("aborted"));
        QCOMPARE(instanceFolders(), QStringList{folder});
        QCOMPARE(readFile(folder + "/minecraft/mods/y.jar"), QByteArray("y bytes"));
        QVERIFY(QFileInfo::exists(folder + "/minecraft/config/old.cfg"));
        QVERIFY(!QFileInfo::exists(folder + "/minecraft/mods/z.jar"));
        QCOMPARE(setting(folder, "ManagedPackVersionID"), QString("v1"));
    }

    // The player may cancel the update while a question is open; the answer that follows must not carry it on.
    void anAbortWhileThePlayerIsAskedLeavesTheOldVersion_data()
    {
        // The first column goes into abortAt. Each expected list ends with that question: once the
        // abort is taken, nothing more may be asked, not even about the name.
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("whether to update") << "update" << QStringList{"update (version v1)"};
        QTest::newRow("whether to go on without the old index")
            << "no index" << QStringList{"update (version v1)", "no index"};
        QTest::newRow("whether saves may go") << "saves" << QStringList{"update (version v1)", "saves"};
    }
    void anAbortWhileThePlayerIsAskedLeavesTheOldVersion()
    {
        QFETCH(QString, question);
        QFETCH(QStringList, asked);
        // The world in the old override list makes the update ask about saves.
        const QString v1 =
            mrpack("v1", {{"mods/y.jar", "y bytes"}}, {ArchiveFixture::file("overrides/saves/w/level.dat", "world")});
        QCOMPARE(install(v1, "v1"), QString("ok"));
        QCOMPARE(instanceFolders().size(), 1);
        const QString folder = instanceFolders().first();
        // With its index in place the update has no reason to ask this question, so the row has to
        // remove it first.
        if (question == "no index")
            QVERIFY(QFile::remove(folder + "/mrpack/modrinth.index.json"));
        m_answers.asked.clear();
        m_answers.abortAt = question;
        // Reads m_running when called, not now: the staging task does not exist until install()
        // has made it.
        m_answers.abortInstall = [this] { return m_running && m_running->abort(); };

        QCOMPARE(install(secondVersion(), "v2"), QString("aborted"));
        // Shows that the task accepted the abort made inside the question, so the "aborted" above
        // does come from it.
        QVERIFY(m_answers.abortTaken);
        QCOMPARE(m_answers.asked, asked);
        QCOMPARE(instanceFolders(), QStringList{folder});
        QCOMPARE(readFile(folder + "/minecraft/mods/y.jar"), QByteArray("y bytes"));
        QCOMPARE(readFile(folder + "/minecraft/saves/w/level.dat"), QByteArray("world"));
        QCOMPARE(fetched("v2"), QStringList());
        QCOMPARE(setting(folder, "ManagedPackVersionID"), QString("v1"));
        // The staging folder has to be cleared as well. Hidden entries are listed so that a
        // leftover dot folder counts too.
        QCOMPARE(QDir(m_launcher->instancesPath() + "/.tmp")
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    void anInstanceWithoutItsOldIndex_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("ok: updated, nothing removed") << true;
        QTest::newRow("cancel: left as it was") << false;
    }
    void anInstanceWithoutItsOldIndex()
    {
        QFETCH(bool, goOn);
        const QString folder = installFirstVersion();
        QVERIFY(!folder.isEmpty());
        QVERIFY(QFile::remove(folder + "/mrpack/modrinth.index.json"));
        m_answers.withoutIndex = goOn;

        QCOMPARE(install(secondVersion(), "v2"), QString(goOn ? "ok" : "aborted"));
        // The question about the name comes only after the player has agreed to go on without the
        // index.
        const QStringList asked = goOn ? QStringList{"update (version v1)", "no index", "rename Pack v1 -> Pack v2"}
                                       : QStringList{"update (version v1)", "no index"};
        QCOMPARE(m_answers.asked, asked);
        QCOMPARE(instanceFolders().size(), 1);
        // v2 has no y.jar, yet the file stays in both rows: without the old index nothing says
        // that the pack placed it.
        QVERIFY(QFileInfo::exists(folder + "/minecraft/mods/y.jar"));
        QCOMPARE(QFileInfo::exists(folder + "/minecraft/mods/z.jar"), goOn);
        // Without the old list nothing counts as already there.
        const QStringList fetchedAgain =
            goOn ? QStringList{"config/opt.txt", "mods/x.jar", "mods/z.jar"} : QStringList{};
        QCOMPARE(fetched("v2"), fetchedAgain);
    }

    // Only the commit takes the old version's files out, once everything of the new version is on disk; a download
    // that fails, an abort and a commit that cannot go through each leave the instance byte for byte as it was, the
    // player's edited options (which the new overrides bring) and the version it says it is among it.
    void aFailedUpdateKeepsTheOldVersionsFiles_data()
    {
        // The result column is compared as the start of the outcome, so paths and details that
        // follow it may differ.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("result");
        QTest::newRow("a game file fails to download") << "download"
                                                       << "Could not download game files: ";
        QTest::newRow("aborted during the game files") << "abort"
                                                       << "aborted";
        QTest::newRow("a player's file where the new version has a folder")
            << "clash"
            << "Failed to commit instance: The instance has files in the new version's way:\nminecraft/config/new is a "
               "file";
        QTest::newRow("a write of the commit fails") << "locked"
                                                     << "Failed to commit instance, even after multiple retries.";
        // Tried again, a commit would lay itself over what the first one left aside.
        QTest::newRow("the commit's record and then its undo fail")
            << "undo"
            << "Failed to commit instance: Could not put the new version in place (its record in ";
    }
    void aFailedUpdateKeepsTheOldVersionsFiles()
    {
        QFETCH(QString, failure);
        QFETCH(QString, result);
        const QString v1 =
            mrpack("v1", {{"mods/old.jar", "old jar"}}, {ArchiveFixture::file("overrides/config/a.cfg", "a")});
        QCOMPARE(install(v1, "v1"), QString("ok"));
        QCOMPARE(instanceFolders().size(), 1);
        const QString folder = instanceFolders().first();
        const QString game = folder + "/minecraft";
        // v2 brings an options.txt of its own, so this edit is lost if the new overrides are laid
        // down and not taken back.
        writeFile(game + "/options.txt", "the player's options");
        // With the renaming accepted, a name changed too early would show: the instance must still
        // be called "Pack v1" after the failure.
        m_answers.rename = true;

        const QString jarPath = "com/mojang/minecraft/1.20.1/minecraft-1.20.1-client.jar";
        const QString jarRoute = m_launcher->meta()->storeUrl(jarPath).path();
        std::function<bool()> abortWhen;
        // The faults hold from emplace() until reset(). Their callback returns true to let a step
        // happen and false to make it fail.
        std::optional<UpdateFaultScope> faults;
        int commits = 0;
        bool recordRefused = false;
        bool undoRefused = false;
        if (failure == "clash") {
            // A plain file named "new", while v2 places new/b.cfg: the folder it needs cannot be
            // made without removing the player's file.
            writeFile(game + "/config/new", "mine");
        } else if (failure == "locked") {
            // Here config/new is already a folder with a player's file in it, so undoing the
            // commit must not take the whole folder away.
            writeFile(game + "/config/new/mine.cfg", "mine");
            faults.emplace([](UpdateFaults::Step step, const QString&, const QString& to) {
                return step != UpdateFaults::Step::Place || !to.contains("/config/new/");
            });
        } else if (failure == "undo") {
            faults.emplace([&](UpdateFaults::Step step, const QString&, const QString& to) {
                // v2 has one file of this name, so the number of times it is placed is the number
                // of commits tried.
                if (step == UpdateFaults::Step::Place && to.endsWith("/mods/new.jar"))
                    ++commits;
                // std::exchange returns the old value: the first attempt to drop the record gets
                // false and fails, and later ones get true and pass.
                if (step == UpdateFaults::Step::DropRecord)
                    return std::exchange(recordRefused, true);
                // Moves pass until the record has been refused. The first one after that belongs
                // to the undo and fails, since undoRefused was still false; later ones pass, so
                // the old files can be put back in the end.
                return step != UpdateFaults::Step::Move || !recordRefused || std::exchange(undoRefused, true);
            });
        } else {
            // The game's jar must come again, from a store that fails or does not answer.
            QVERIFY(QFile::remove(m_launcher->games().dataPath() + "/libraries/" + jarPath));
            server()->route("GET", jarRoute,
                            failure == "abort" ? Response::ok("main jar").delayed(20000) : Response::withStatus(500));
            // The first install may have requested the jar already, so the count is taken now and
            // the abort waits for it to grow.
            const int fetched = server()->requestCount(jarRoute);
            // The route and the count are captured by value, because the count no longer exists
            // once this block ends, while the function is called later, inside install().
            if (failure == "abort")
                abortWhen = [this, jarRoute, fetched] { return server()->requestCount(jarRoute) > fetched; };
        }
        // A write of the first install that landed after the snapshot would look like a change
        // made by the update.
        QVERIFY(DurableWrites::waitForAll(10000));
        const auto before = folderSnapshot(folder);

        const QString v2 = mrpack("v2", {{"mods/new.jar", "new jar"}},
                                  {ArchiveFixture::file("overrides/config/new/b.cfg", "b"),
                                   ArchiveFixture::file("overrides/options.txt", "the pack's options")});
        const QString outcome = install(v2, "v2", true, abortWhen);
        // The faults are lifted before the checks, so nothing that runs from here on is refused.
        faults.reset();
        QVERIFY2(outcome.startsWith(result), qPrintable(outcome));
        if (failure == "undo") {
            QVERIFY2(
                outcome.endsWith("), nor put all of the old one back.\nAll of the old version's files have been put "
                                 "back since."),
                qPrintable(outcome));
            // Shows that the undo was really refused once, so the message comes from the path this
            // row is about.
            QVERIFY(undoRefused);
            // The commit must not be repeated after a failed undo.
            QCOMPARE(commits, 1);
        }
        QVERIFY(DurableWrites::waitForAll(10000));
        QCOMPARE(folderSnapshot(folder), before);
        QCOMPARE(setting(folder, "ManagedPackVersionID"), QString("v1"));
        QCOMPARE(setting(folder, "name"), QString("Pack v1"));
        // The settings above are read from disk; the launcher's own object is checked as well,
        // since it could carry the new version in memory while the file is unchanged.
        const BaseInstance* instance = m_launcher->instances()->getInstanceById(QFileInfo(folder).fileName());
        QVERIFY(instance);
        QCOMPARE(instance->getManagedPackVersionID(), QString("v1"));
        QCOMPARE(instance->name(), QString("Pack v1"));
        // Nothing of it is left to undo at the next start.
        QCOMPARE(QDir(m_launcher->instancesPath() + "/.old-files")
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    // A game folder that is a link (to a folder shared with another launcher, say) is not updated in place: the
    // update stops before anything of the folder it leads to is moved, removed or replaced.
    void aLinkedGameFolderIsNotUpdatedInPlace()
    {
        const QString folder = installFirstVersion();
        QVERIFY(!folder.isEmpty());
        QTemporaryDir outside;
        const QString shared = outside.filePath("shared");
        // Moves the real game folder out and puts a link in its place, so the instance looks
        // complete while its files live elsewhere.
        QVERIFY(QDir().rename(folder + "/minecraft", shared));
        QVERIFY(QFile::link(shared, folder + "/minecraft"));
        QVERIFY(DurableWrites::waitForAll(10000));
        // The two snapshots guard both sides: the files the link leads to, and the instance that
        // holds the link.
        const auto sharedBefore = folderSnapshot(shared);
        const auto instanceBefore = folderSnapshot(folder);

        const QString outcome = install(secondVersion(), "v2");
        QVERIFY2(outcome.contains("The game folder of the instance is a link (" + folder + "/minecraft leads to " +
                                  shared + ")"),
                 qPrintable(outcome));
        QCOMPARE(folderSnapshot(shared), sharedBefore);
        QCOMPARE(folderSnapshot(folder), instanceBefore);
        QVERIFY(QFileInfo(folder + "/minecraft").isSymLink());
        // Nothing was downloaded, so the link is noticed before the new version's files are
        // fetched.
        QCOMPARE(fetched("v2"), QStringList());
    }

    // A link the player made in the instance is removed or replaced as a link: nothing it leads to changes.
    void anUpdateNeverWritesThroughThePlayersLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("toFolder");
        // The value "link" means that the update stops and the link stays, and "gone" that the
        // link is removed without a replacement. In the last two rows it is the content of the
        // regular file that takes the link's place.
        QTest::addColumn<QString>("after");
        // Replaced by a folder, the instance would stop showing what the link leads to: the update stops.
        QTest::newRow("old files below a linked folder") << "config" << true << "link";
        QTest::newRow("a dropped file that is a link") << "mods/y.jar" << false << "gone";
        QTest::newRow("a replaced file that is a link") << "config/both.cfg" << false << "both v2";
        // The first version has no z.jar, so this link leads to a file of the player's own, which
        // must keep its bytes while the new z.jar takes the link's name.
        QTest::newRow("a new file where the player has a link") << "mods/z.jar" << false << "z bytes";
    }
    void anUpdateNeverWritesThroughThePlayersLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, toFolder);
        QFETCH(QString, after);
        const QString folder = installFirstVersion();
        QVERIFY(!folder.isEmpty());
        const QString inInstance = folder + "/minecraft/" + link;
        QTemporaryDir outside;
        const QString target = outside.filePath("target");
        // What the first version put there moves out and is linked back; else the link leads to the player's own.
        if (QFileInfo::exists(inInstance))
            QVERIFY(QDir().rename(inInstance, target));
        else if (toFolder)
            writeFile(target + "/mine.txt", "mine");
        else
            writeFile(target, "mine");
        QVERIFY(QFile::link(target, inInstance));
        const QMap<QString, QByteArray> before = filesBelow(outside.path());

        const QString outcome = install(secondVersion(), "v2");
        // Checked before the outcome is looked at, so it holds for the update that stops as well
        // as for those that go through.
        QCOMPARE(filesBelow(outside.path()), before);
        const QFileInfo now(inInstance);
        if (after == "link") {
            QVERIFY2(outcome.startsWith("Failed to commit instance: The instance has files in the new version's "
                                        "way:\nminecraft/config is a link where the new version has a folder"),
                     qPrintable(outcome));
            QVERIFY(now.isSymLink());
            QCOMPARE(setting(folder, "ManagedPackVersionID"), QString("v1"));
            return;
        }
        QCOMPARE(outcome, QString("ok"));
        // Had the new bytes been written through the link, reading the path would give the right
        // content too; only this check and the one on the outside files tell the cases apart.
        QVERIFY(!now.isSymLink());
        if (after == "gone")
            QVERIFY(!now.exists());
        else if (after == "folder")
            QVERIFY(now.isDir());
        else
            QCOMPARE(readFile(inInstance), after.toUtf8());
    }

    // The instance object kept through the update must not write its old settings or components over the new
    // files: a setting changed and a component list change waiting for its save as the commit begins, with a write
    // of the settings held on its way meanwhile.
    void theKeptInstanceWritesNothingOverTheCommit()
    {
        const QString folder = installFirstVersion();
        QVERIFY(!folder.isEmpty());
        auto* instance =
            dynamic_cast<MinecraftInstance*>(m_launcher->instances()->getInstanceById(QFileInfo(folder).fileName()));
        QVERIFY(instance);
        PackProfile* components = instance->getPackProfile();
        // The component list has to be read before versions can be asked for or changed.
        QVERIFY(readPack(*components).success);
        QCOMPARE(components->getComponentVersion("net.fabricmc.fabric-loader"), QString("0.14.21"));
        // Finishes the writes of the first install, so the hold below meets only later ones.
        QVERIFY(DurableWrites::waitForAll(10000));

        HeldDurableSync held(folder + "/instance.cfg");
        // Runs when the import task has succeeded, just before the commit. No pack contains
        // 0.14.99, so finding it in the file later would prove that the old object wrote over the
        // new version.
        const auto changeTheOldObject = [instance, components] {
            instance->setNotes("written during the commit");
            components->setComponentVersion("net.fabricmc.fabric-loader", "0.14.99");
        };
        // install() returns only when the task has ended, so the release has to come from a timer
        // in its event loop; a commit waiting for the held write could not finish otherwise. The
        // timer is declared after `held` and destroyed before it, so its slot never sees a dead
        // object.
        QTimer release;
        release.setSingleShot(true);
        connect(&release, &QTimer::timeout, [&held] { held.release(); });
        release.start(3000);
        QCOMPARE(install(secondVersion(), "v2", true, {}, changeTheOldObject), QString("ok"));
        // The install may have ended before the 3 seconds were up, so the write is let go here in
        // any case.
        held.release();
        // A save still waiting on its timer would go now.
        components->saveNow();
        QVERIFY(DurableWrites::waitForAll(10000));

        QCOMPARE(setting(folder, "ManagedPackVersionID"), QString("v2"));
        // Disk and object have to agree: the kept object must have taken up the new settings, not
        // merely have refrained from writing the old ones.
        QCOMPARE(instance->getManagedPackVersionID(), QString("v2"));
        QVERIFY(readFile(folder + "/ovx-pack.json").contains("0.14.21"));
        QVERIFY(!readFile(folder + "/ovx-pack.json").contains("0.14.99"));
        QCOMPARE(components->getComponentVersion("net.fabricmc.fabric-loader"), QString("0.14.21"));
        // The change of the old object is dropped with the files it was made to.
        QCOMPARE(instance->notes(), QString());
        // And the object writes again afterwards.
        instance->setNotes("after the commit");
        QVERIFY(DurableWrites::waitForAll(10000));
        // The note lands in the file next to version v2, so the later save does not bring back the
        // settings from before the update.
        QCOMPARE(setting(folder, "notes"), QString("after the commit"));
        QCOMPARE(setting(folder, "ManagedPackVersionID"), QString("v2"));
    }

    void theRenamingQuestion_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::addColumn<QString>("name");
        QTest::newRow("yes") << true << "Pack v2";
        QTest::newRow("no") << false << "Pack v1";
    }
    void theRenamingQuestion()
    {
        QFETCH(bool, rename);
        QFETCH(QString, name);
        const QString folder = installFirstVersion();
        QVERIFY(!folder.isEmpty());
        QCOMPARE(setting(folder, "name"), QString("Pack v1"));
        m_answers.rename = rename;

        QCOMPARE(install(secondVersion(), "v2"), QString("ok"));
        // The question is the same in both rows; only the answer differs.
        QCOMPARE(m_answers.asked, (QStringList{"update (version v1)", "rename Pack v1 -> Pack v2"}));
        QCOMPARE(setting(folder, "name"), name);
        // The recorded pack version moves on even when the player keeps the old instance name.
        QCOMPARE(setting(folder, "ManagedPackVersionName"), QString("v2"));
    }
};

QUILL_TEST(ModrinthUpdateTest)
#include "ModrinthUpdateTest.moc"
