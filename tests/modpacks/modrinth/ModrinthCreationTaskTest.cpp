/*
 * Runs whole pack installs against a loopback HTTP server and compares the instance folder, the
 * questions put to the player and the requests the server counted. Most tests set their routes,
 * build an archive with mrpack() and pass it to install(), which imports it through a staging task
 * and returns the outcome as text. Others prepare a staging folder themselves and run
 * ModrinthCreationTask on it directly, to plant links there or to act while the task is under way.
 * init() builds a new launcher and server for each row and points the Modrinth hosts at that
 * server, so routes have to be set after it.
 */
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <functional>
#include <memory>

#include "ArchiveFixture.h"
#include "CountingRetryPrompt.h"
#include "DiskQueuesSettled.h"
#include "FixtureSettings.h"
#include "GameCreationFixture.h"
#include "LogCapture.h"
#include "ModrinthFixtures.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "instances/InstanceQuestions.h"
#include "instances/InstanceStaging.h"
#include "modpacks/import/InstanceImportTask.h"
#include "modpacks/modrinth/ModrinthCreationTask.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "modplatform/packwiz/Packwiz.h"
#include "settings/INIFile.h"
#include "tasks/SerialPoolQueue.h"
#include "util/MainThreadCheck.h"

using Response = LoopbackHttpServer::Response;

namespace {
// Declines to trust any files and keeps what it was asked, so a test can check both that the
// install stopped and which files the player would have been shown. The other questions get fixed
// answers and leave no trace.
class RefusingQuestions final : public InstanceQuestions
{
public:
    // One entry for each time the question was put: the outer size tells how often, the inner list
    // which files.
    QList<QStringList> asked;
    UpdateChoice askIfShouldUpdate(const QString&) override { return UpdateChoice::CreateNew; }
    DeleteSavesChoice askIfShouldDeleteSaves() override { return DeleteSavesChoice::Keep; }
    bool askForChangingInstanceName(const QString&, const QString&) override { return false; }
    bool askToTrustFiles(const QStringList& files) override
    {
        asked << files;
        return false;
    }
    // This is an answer that picks no file, not a missing answer: the optional holds a value, an
    // empty list.
    std::optional<QStringList> askForOptionalFiles(const QStringList&) override { return QStringList(); }
};

// Says yes to every question, but first aborts the install when asked the one named `abortAt`.
class AbortingQuestions final : public InstanceQuestions
{
public:
    // Compared with the names the overrides below pass to ask(): update, saves, rename, trust and
    // optional. Any other name aborts nothing.
    QString abortAt;
    // Has to be set before the question named by abortAt comes up, as calling an empty
    // std::function throws.
    std::function<bool()> abortInstall;
    QStringList asked;
    // What abortInstall returned. It stays false when the question never came up, so a test can
    // tell an abort made here from an install that ended for another reason.
    bool abortTaken = false;

    UpdateChoice askIfShouldUpdate(const QString&) override
    {
        ask("update");
        return UpdateChoice::UpdateExisting;
    }
    DeleteSavesChoice askIfShouldDeleteSaves() override
    {
        ask("saves");
        return DeleteSavesChoice::Delete;
    }
    bool askForChangingInstanceName(const QString&, const QString&) override
    {
        ask("rename");
        return true;
    }
    bool askToTrustFiles(const QStringList&) override
    {
        ask("trust");
        return true;
    }
    // Picks all the files offered, so an install that carried on after the abort would go on to
    // want them.
    std::optional<QStringList> askForOptionalFiles(const QStringList& files) override
    {
        ask("optional");
        return files;
    }

private:
    // The abort happens inside the question, before the override returns its yes: the install gets
    // a willing answer after it was already cancelled.
    void ask(const QString& question)
    {
        asked << question;
        if (question == abortAt)
            abortTaken = abortInstall();
    }
};

// Lower-case hex. The same text serves as the hash in a pack's index and as the key in the
// platform's version_files reply, so the two match as strings.
QString sha512(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha512).toHex());
}
}  // namespace

// A Modrinth pack archive installed into a new instance: overrides, checked downloads with a second address,
// the kept index and override lists, settings and components.
class ModrinthCreationTaskTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<GameCreationFixture> m_launcher;
    // Lives as long as the test object, so it outlasts the launcher that is made anew for each
    // row.
    QTemporaryDir m_files;
    // The install that install() runs, while it runs.
    QPointer<Task> m_running;

    // The server belongs to the launcher, so this and url() work only between init() and
    // cleanup().
    LoopbackHttpServer* server() { return m_launcher->meta()->http(); }
    QString url(const QString& path) { return server()->url(path).toString(); }
    // One mod at /a.jar, which Modrinth knows by its digest.
    void serveOneMod(const QByteArray& jar)
    {
        server()->route("GET", "/a.jar", Response::ok(jar));
        QJsonObject file = ModrinthFixtures::file("a.jar", true, url("/a.jar"));
        // Gives the file the digest of the very bytes served, the same one that keys the reply
        // below and that packFile() writes into the index.
        file.insert("hashes", QJsonObject{{"sha512", sha512(jar)}});
        // The reply leads from the digest to version va of project pa. The project itself is not
        // served here: a test that needs its record written adds a route for
        // /modrinth-api/project/pa.
        server()->route("POST", "/modrinth-api/version_files",
                        Response::ok(ModrinthFixtures::bytes(
                            QJsonObject{{sha512(jar), ModrinthFixtures::version("va", "pa", "2024-01-10", {file})}})));
    }
    // A pack index of that mod alone.
    QJsonObject oneModIndex(const QByteArray& jar)
    {
        // Has no name or versionId, unlike the index mrpack() builds. It is meant to be written
        // straight into a staging folder as modrinth.index.json.
        return {{"formatVersion", 1},
                {"game", "minecraft"},
                {"files", QJsonArray{packFile("mods/a.jar", jar, {url("/a.jar")})}},
                {"dependencies", QJsonObject{{"minecraft", "1.20.1"}}}};
    }

    // An .mrpack with the given files and overrides; returns its path.
    QString mrpack(const QJsonArray& files, const QList<ArchiveFixture::Entry>& extra = {})
    {
        const QJsonObject index{{"formatVersion", 1}, {"game", "minecraft"},
                                {"name", "Pack"},     {"versionId", "v1"},
                                {"files", files},     {"dependencies", QJsonObject{{"minecraft", "1.20.1"}}}};
        QList<ArchiveFixture::Entry> entries{
            ArchiveFixture::file("modrinth.index.json", QJsonDocument(index).toJson())};
        entries << extra;
        const QString path = m_files.filePath("pack.mrpack");
        // Each call uses the same path, and the rows of a test share one test object, so the pack
        // of an earlier row may still be there.
        QFile::remove(path);
        // A write that fails gives an empty path rather than the name of a broken archive.
        if (!ArchiveFixture::write(path, entries))
            return {};
        return path;
    }
    static QJsonObject packFile(const QString& path, const QByteArray& bytes, const QStringList& urls)
    {
        // The addresses keep their order, which is the order they are tried in. No env entry is
        // set: a test that wants an optional file inserts one.
        return {{"path", path},
                {"hashes", QJsonObject{{"sha512", sha512(bytes)}}},
                {"downloads", QJsonArray::fromStringList(urls)}};
    }
    // Imports the archive as the dialog would; "ok" or the failure.
    // With `questions`, the pack comes from outside the platforms.
    QString install(const QString& archive, InstanceQuestions* questions = nullptr)
    {
        // The pointer decides two things: who answers the questions, and, through !questions
        // below, whether the import is told that the pack came from a platform.
        PackServices services{m_launcher->services().net(), m_launcher->services().metadata(), nullptr, questions};
        services.platforms = m_launcher->services().platforms();
        auto* task =
            new InstanceImportTask(services, QUrl::fromLocalFile(archive), !questions, {{"pack_id", "AbC123"}});
        task->setName(InstanceName("Pack", "v1"));
        task->setIconKey("default");
        std::unique_ptr<InstanceStaging> staging(m_launcher->instances()->wrapInstanceTask(task));
        // The wrapper is what runs, so it is what an abort from inside a question has to reach.
        // The QPointer turns null when the wrapper is deleted on return, so an abort that comes
        // too late finds no task instead of a dangling one.
        m_running = staging.get();
        // A spy records only what is emitted after it was made, so it has to exist before the run
        // starts.
        QSignalSpy aborted(staging.get(), &Task::aborted);
        if (!runToEnd(staging.get(), 30000))
            return "timed out";
        // Checked before success, so that a cancelled install gets a fixed text of its own and is
        // not reported through a failure reason.
        if (!aborted.isEmpty())
            return "aborted";
        return staging->wasSuccessful() ? QString("ok") : staging->failReason();
    }
    QString instanceFolder() const
    {
        const QStringList folders = QDir(m_launcher->instancesPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Gives a path only when exactly one instance folder exists. None or several give an empty
        // string, which the failing installs use to show that nothing was made.
        return folders.size() == 1 ? m_launcher->instancesPath() + '/' + folders.first() : QString();
    }
    // What is left in the staging area, where installs build their instances.
    QStringList staged() const
    {
        // Hidden entries count too, so a leftover whose name starts with a dot is not missed. A
        // staging area that does not exist gives an empty list as well.
        return QDir(m_launcher->instancesPath() + "/.tmp")
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private Q_SLOTS:
    void init()
    {
        m_launcher = std::make_unique<GameCreationFixture>();
        // A failed check returns from init(), so no address is asked of a server that did not come
        // up.
        QVERIFY(m_launcher->isValid());
        // Starts from the built-in hosts and replaces two of them, so that lookups and pack files
        // go to the loopback server instead of the real service.
        Modrinth::Hosts hosts = Modrinth::Hosts::builtIn();
        hosts.api = url("/modrinth-api");
        hosts.files = url("/");
        Modrinth::registerHosts(*m_launcher->services().net(), nullptr, hosts);
    }
    // The server goes with the launcher, so routes and request counts do not carry over: a test
    // can expect exactly one request in each of its rows.
    void cleanup() { m_launcher.reset(); }

    void aPackBecomesAnInstance()
    {
        const QByteArray jar = "mod jar bytes";
        server()->route("GET", "/data/AbC123/versions/v1/a.jar", Response::ok(jar));
        // config/a.cfg stands in both override folders with different bytes, so the installed copy
        // shows which was laid last. config/b.cfg is in the common folder alone and has to survive
        // the client's layer.
        const QString archive = mrpack({packFile("mods/a.jar", jar, {url("/data/AbC123/versions/v1/a.jar")})},
                                       {ArchiveFixture::file("overrides/config/a.cfg", "common"),
                                        ArchiveFixture::file("overrides/config/b.cfg", "b"),
                                        ArchiveFixture::file("client-overrides/config/a.cfg", "client")});
        LogCapture log;
        QCOMPARE(install(archive), QString("ok"));
        // The staging folder was arranged on the pool.
        QVERIFY(!log.contains(MainThreadCheck::warning));
        const QString folder = instanceFolder();
        QVERIFY(!folder.isEmpty());
        QVERIFY(QFileInfo::exists(folder + "/mrpack/modrinth.index.json"));
        QStringList listed = QString::fromUtf8(readFile(folder + "/mrpack/overrides.txt")).split('\n');
        // The list ends with a line break, so the split leaves an empty last piece. Taking it off
        // here also checks that ending.
        QCOMPARE(listed.takeLast(), QString());
        // The order in which the folder was walked is not fixed, so the names are sorted before
        // they are compared.
        listed.sort();
        // config/a.cfg stays in this list although the client's copy replaced it: each list tells
        // what its own folder held, with paths relative to that folder.
        QCOMPARE(listed, (QStringList{"config/a.cfg", "config/b.cfg"}));
        QCOMPARE(readFile(folder + "/mrpack/client-overrides.txt"), QByteArray("config/a.cfg\n"));
        QCOMPARE(readFile(folder + "/minecraft/config/a.cfg"), QByteArray("client"));
        QCOMPARE(readFile(folder + "/minecraft/mods/a.jar"), jar);
        INIFile config;
        QVERIFY(loadFixtureIni(config, folder + "/instance.cfg"));
        QCOMPARE(config.get("ManagedPackType", QVariant()).toString(), QString("modrinth"));
        QCOMPARE(config.get("ManagedPackID", QVariant()).toString(), QString("AbC123"));
        // install() set the icon to "default", so this value shows that the pack put its own in
        // place of it.
        QCOMPARE(config.get("iconKey", QVariant()).toString(), QString("modrinth"));
        QCOMPARE(packComponents(folder), QStringList{"net.minecraft 1.20.1 important"});
        // Checks the header on the pack's own file alone. That the file was requested at all is
        // already shown by the jar compared above; the game version in the header is the one from
        // the index's dependencies.
        for (const LoopbackHttpServer::Request& request : server()->requests()) {
            if (request.path == "/data/AbC123/versions/v1/a.jar")
                QCOMPARE(request.header("modrinth-download-meta"),
                         QByteArray("{\"game_version\":\"1.20.1\",\"reason\":\"modpack\"}"));
        }
    }

    void downloadedModsGetTheirMetadata_data()
    {
        QTest::addColumn<int>("apiStatus");
        QTest::newRow("Modrinth knows the jar") << 200;
        QTest::newRow("Modrinth is down") << 500;
    }
    void downloadedModsGetTheirMetadata()
    {
        QFETCH(int, apiStatus);
        const QByteArray jar = "alpha jar";
        const QByteArray pack = "resource pack";
        server()->route("GET", "/a.jar", Response::ok(jar));
        server()->route("GET", "/r.zip", Response::ok(pack));
        QJsonObject file = ModrinthFixtures::file("a.jar", true, url("/a.jar"));
        file.insert("hashes", QJsonObject{{"sha512", sha512(jar)}, {"sha1", QString(40, 'a')}});
        const QJsonObject known{{sha512(jar), ModrinthFixtures::version("va", "pa", "2024-01-10", {file})}};
        // In the failing row the lookup gets a bare status 500 while the files themselves are
        // still served, so only the metadata can go wrong.
        server()->route(
            "POST", "/modrinth-api/version_files",
            apiStatus == 200 ? Response::ok(ModrinthFixtures::bytes(known)) : Response::withStatus(apiStatus));
        server()->route("GET", "/modrinth-api/project/pa",
                        Response::ok(ModrinthFixtures::bytes(ModrinthFixtures::project("pa", "alpha-mod", "Alpha"))));

        // The resource pack is there to be left out: it downloads like the mod, but its digest
        // must not show up in the lookup below.
        QCOMPARE(install(mrpack({packFile("mods/a.jar", jar, {url("/a.jar")}),
                                 packFile("resourcepacks/r.zip", pack, {url("/r.zip")})})),
                 QString("ok"));

        // Looked up by the digest the index gave, only for what went into mods/ (a server error is retried).
        QVERIFY(server()->requestCount("/modrinth-api/version_files") >= 1);
        // Each attempt is checked, so a retry after the server error has to carry the same single
        // digest as the first one.
        for (const LoopbackHttpServer::Request& request : server()->requests()) {
            if (request.path == "/modrinth-api/version_files")
                QCOMPARE(QJsonDocument::fromJson(request.body).object().value("hashes").toArray(),
                         QJsonArray{sha512(jar)});
        }
        const QString folder = instanceFolder();
        QCOMPARE(readFile(folder + "/minecraft/mods/a.jar"), jar);
        const QDir index(folder + "/minecraft/mods/.index");
        const Packwiz::V1::Mod alpha =
            Packwiz::V1::getIndexForMod(index, QString("alpha-mod"), ModPlatform::PlatformRegistry::builtIn());
        // Metadata is an extra: with the lookup failing, the install above still ended "ok" and
        // the jar is in place, only without a record.
        if (apiStatus != 200) {
            QVERIFY(!alpha.isValid());
            QCOMPARE(index.entryList({"*.pw.toml"}, QDir::Files), QStringList());
            return;
        }
        QVERIFY(alpha.isValid());
        QCOMPARE(alpha.filename, QString("a.jar"));
        QCOMPARE(alpha.projectId, QVariant("pa"));
        // The record is named after the project's slug, alpha-mod, and not after the jar, a.jar.
        QCOMPARE(index.entryList({"*.pw.toml"}, QDir::Files), QStringList{"alpha-mod.pw.toml"});
    }

    void aFailedFirstAddressIsTriedOnceFromTheSecond_data()
    {
        QTest::addColumn<bool>("secondRight");
        QTest::newRow("right bytes") << true;
        QTest::newRow("wrong bytes") << false;
    }
    void aFailedFirstAddressIsTriedOnceFromTheSecond()
    {
        QFETCH(bool, secondRight);
        const QByteArray jar = "the jar";
        server()->route("GET", "/u1/a.jar", Response::withStatus(404));
        server()->route("GET", "/u2/a.jar", Response::ok(secondRight ? jar : QByteArray("other")));
        // The third address would give the right bytes, so an install that went on to it would
        // succeed. Its count of zero below shows that the tries end at the second.
        server()->route("GET", "/u3/a.jar", Response::ok(jar));
        const QString result =
            install(mrpack({packFile("mods/a.jar", jar, {url("/u1/a.jar"), url("/u2/a.jar"), url("/u3/a.jar")})}));
        QCOMPARE(server()->requestCount("/u1/a.jar"), 1);
        // Not an exact count, as the row with wrong bytes leaves open whether the second address
        // is asked again. The first one must be asked once only.
        QVERIFY(server()->requestCount("/u2/a.jar") >= 1);
        QCOMPARE(server()->requestCount("/u3/a.jar"), 0);
        if (secondRight) {
            QCOMPARE(result, QString("ok"));
            QCOMPARE(readFile(instanceFolder() + "/minecraft/mods/a.jar"), jar);
            return;
        }
        QVERIFY(result != "ok");
        // A failed download fails the whole pack: neither a listed instance nor a folder of one
        // may remain.
        QCOMPARE(m_launcher->instances()->count(), 0);
        QCOMPARE(instanceFolder(), QString());
    }

    void theSecondAddressIsTriedAtTheFirstFailureUnasked_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("firstBytes");
        // How many bytes are sent before the connection is cut; the rows with -1 send their whole
        // reply.
        QTest::addColumn<qint64>("dropAfter");
        QTest::newRow("missing") << 404 << QByteArray() << qint64(-1);
        QTest::newRow("server error") << 503 << QByteArray() << qint64(-1);
        // The transfer itself succeeds with status 200, so only comparing the digest with the
        // index can find this failure.
        QTest::newRow("wrong bytes") << 200 << QByteArray("not the jar") << qint64(-1);
        // The right bytes, cut after 3 of 7: "the" arrives and the rest does not.
        QTest::newRow("dropped connection") << 200 << QByteArray("the jar") << qint64(3);
    }
    void theSecondAddressIsTriedAtTheFirstFailureUnasked()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, firstBytes);
        QFETCH(qint64, dropAfter);
        CountingRetryPrompt prompt;
        m_launcher->services().net()->prompt = &prompt;
        const QByteArray jar = "the jar";
        Response first = Response::withStatus(status, firstBytes);
        first.dropAfterBytes = dropAfter;
        server()->route("GET", "/u1/a.jar", first);
        server()->route("GET", "/u2/a.jar", Response::ok(jar));
        // A file that downloads at its first try, so the change of address takes place beside
        // other work of the same pack.
        server()->route("GET", "/b.jar", Response::ok("b"));
        const QString result = install(mrpack({packFile("mods/a.jar", jar, {url("/u1/a.jar"), url("/u2/a.jar")}),
                                               packFile("mods/b.jar", "b", {url("/b.jar")})}));
        // The prompt is a local that the network context knows by address. It is taken off before
        // the first comparison, as a failing QCOMPARE returns from the function and would leave
        // the context pointing at a dead object.
        m_launcher->services().net()->prompt = nullptr;
        QCOMPARE(result, QString("ok"));
        // Going to the second address is not a matter for the player: the retry prompt must not
        // come up in between.
        QCOMPARE(prompt.asked, 0);
        QCOMPARE(server()->requestCount("/u1/a.jar"), 1);
        QCOMPARE(server()->requestCount("/u2/a.jar"), 1);
        QCOMPARE(readFile(instanceFolder() + "/minecraft/mods/a.jar"), jar);
    }

    void filesFromOutsideTheFileHostNeedThePlayersTrust()
    {
        // Served so that a download let through by mistake would work and be counted, rather than
        // fail and look like a refusal.
        server()->route("GET", "/a.jar", Response::ok("a"));
        RefusingQuestions questions;
        const QString result = install(
            mrpack({packFile("mods/a.jar", "a", {url("/a.jar"), "https://elsewhere.example/a.jar"})}), &questions);
        QCOMPARE(result, QString("aborted"));
        // Listed once, though both of its addresses are outside.
        QCOMPARE(questions.asked, QList<QStringList>{QStringList{"mods/a.jar"}});
        QCOMPARE(server()->requestCount("/a.jar"), 0);
        QCOMPARE(m_launcher->instances()->count(), 0);
    }

    void theFileHostIsTrustedOnlyOnItsOwnPort_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("asked");
        // Nothing listens on this machine's https port: a trusted file fails its download, unasked.
        QTest::newRow("the file host") << "https://127.0.0.1/a.jar" << false;
        // 443 is the default port of https, so naming it gives the same host and port as the row
        // above.
        QTest::newRow("the file host with its port named") << "https://127.0.0.1:443/a.jar" << false;
        QTest::newRow("another port of the file host") << "https://127.0.0.1:8443/a.jar" << true;
        QTest::newRow("plain http on the file host") << "http://127.0.0.1/a.jar" << true;
        QTest::newRow("another host") << "https://elsewhere.example/a.jar" << true;
    }
    void theFileHostIsTrustedOnlyOnItsOwnPort()
    {
        QFETCH(QString, address);
        QFETCH(bool, asked);
        // Registers the hosts again over those from init(). Only the file host changes, to an
        // https address without a port; the API stays on the loopback server.
        Modrinth::Hosts hosts = Modrinth::Hosts::builtIn();
        hosts.api = url("/modrinth-api");
        hosts.files = "https://127.0.0.1/";
        Modrinth::registerHosts(*m_launcher->services().net(), nullptr, hosts);
        RefusingQuestions questions;
        const QString result = install(mrpack({packFile("mods/a.jar", "a", {address})}), &questions);
        QCOMPARE(questions.asked, asked ? QList<QStringList>{QStringList{"mods/a.jar"}} : QList<QStringList>());
        // The two ends are told apart: a refused question gives "aborted", while a file that needs
        // no question goes on to its download and fails there with another text.
        QCOMPARE(result == "aborted", asked);
        QVERIFY(result != "ok");
    }

    void jarsFromTheOverridesNeedThePlayersTrust()
    {
        RefusingQuestions questions;
        // Two jars and one text file: a jar counts in a folder below mods/ as well, and in the
        // client's overrides as in the common ones, while config/x.txt must not be listed.
        const QString result = install(mrpack({}, {ArchiveFixture::file("overrides/mods/b.jar", "b"),
                                                   ArchiveFixture::file("client-overrides/mods/sub/c.jar", "c"),
                                                   ArchiveFixture::file("overrides/config/x.txt", "x")}),
                                       &questions);
        QCOMPARE(result, QString("aborted"));
        // One question for both folders, with the paths as they will stand in the game folder,
        // without the name of the overrides folder in front.
        QCOMPARE(questions.asked, (QList<QStringList>{QStringList{"mods/b.jar", "mods/sub/c.jar"}}));
        QCOMPARE(m_launcher->instances()->count(), 0);
    }

    // The player may cancel the install while a question is open; the answer that follows must not carry it on.
    void anAbortWhileThePlayerIsAskedEndsTheInstall_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("asked");
        // The choice of optional files comes first, so an abort there must also keep the question
        // of trust from being put. In the next row both are asked, and the abort comes at the
        // second.
        QTest::newRow("which optional files to enable") << "optional" << QStringList{"optional"};
        QTest::newRow("whether to trust the files") << "trust" << QStringList{"optional", "trust"};
    }
    void anAbortWhileThePlayerIsAskedEndsTheInstall()
    {
        QFETCH(QString, question);
        QFETCH(QStringList, asked);
        server()->route("GET", "/a.jar", Response::ok("a"));
        server()->route("GET", "/o.txt", Response::ok("o"));
        QJsonObject optional = packFile("config/o.txt", "o", {url("/o.txt")});
        // Marking the file as optional for the client is what brings up the question about
        // optional files; without it only trust would be asked.
        optional.insert("env", QJsonObject{{"client", "optional"}});
        AbortingQuestions questions;
        questions.abortAt = question;
        // Looks up the running task when it is called, not now: install() sets m_running only once
        // the task exists.
        questions.abortInstall = [this] { return m_running && m_running->abort(); };

        // Plain http on the loopback server is outside the file host: the files need the player's trust.
        const QString result = install(mrpack({packFile("mods/a.jar", "a", {url("/a.jar")}), optional}), &questions);
        // Without this, an install that was aborted in some other way, before the named question,
        // would pass the checks below.
        QVERIFY(questions.abortTaken);
        QCOMPARE(result, QString("aborted"));
        QCOMPARE(questions.asked, asked);
        QCOMPARE(server()->requestCount("/a.jar"), 0);
        QCOMPARE(server()->requestCount("/o.txt"), 0);
        QCOMPARE(m_launcher->instances()->count(), 0);
        QCOMPARE(staged(), QStringList());
    }

    // The staging folder goes with the install's end: work on the pool inside it has to stop first.
    void anAbortDuringWorkOnThePoolEndsOnceTheWorkHasStopped()
    {
        // Declared before the task, so it is destroyed after it: the folder is still there while
        // the task is torn down.
        QTemporaryDir staging;
        const QJsonObject index{{"formatVersion", 1},
                                {"game", "minecraft"},
                                {"files", QJsonArray()},
                                {"dependencies", QJsonObject{{"minecraft", "1.20.1"}}}};
        writeFile(staging.filePath("modrinth.index.json"), QJsonDocument(index).toJson());
        ModrinthCreationTask task({m_launcher->services().net(), m_launcher->services().metadata()}, staging.path(),
                                  m_launcher->globalSettings(), true, "AbC123");
        QSignalSpy aborted(&task, &Task::aborted);
        task.start();
        // The index is being read on the pool, which cannot hand its end back before the event loop runs.
        QVERIFY(task.abort());
        // The abort was accepted, yet the task still counts as running: it may end only when the
        // work on the pool has stopped.
        QVERIFY(task.isRunning());
        QVERIFY(aborted.wait(10000));
        QVERIFY(!task.isRunning());
        // One end, one signal: neither the abort nor the work coming back may report it a second
        // time.
        QCOMPARE(aborted.size(), 1);
    }

    void aPathLeavingTheGameFolderIsRefusedBeforeAnyRequest()
    {
        server()->route("GET", "/evil.jar", Response::ok("x"));
        // The path is written with backslashes, and the message below shows it with forward ones:
        // separators are made alike before the check. Otherwise "..\..\evil.jar" could pass for a
        // plain file name where a backslash is no separator.
        const QString result = install(mrpack({packFile("..\\..\\evil.jar", "x", {url("/evil.jar")})}));
        QCOMPARE(result, QString("Error while creating new instance:\nOne of the files has a path that leads to an "
                                 "arbitrary location (../../evil.jar). This is a security risk and isn't allowed."));
        QCOMPARE(server()->requestCount("/evil.jar"), 0);
        QCOMPARE(m_launcher->instances()->count(), 0);
    }

    // No link comes from an archive; one already in the staging folder carries no download out of the game folder,
    // wherever in a large pack's list the file stands.
    void aLinkLeadingOutIsRefusedBeforeAnyRequest_data()
    {
        QTest::addColumn<int>("files");
        QTest::newRow("the only file") << 1;
        QTest::newRow("the last of many") << 300;
    }
    void aLinkLeadingOutIsRefusedBeforeAnyRequest()
    {
        QFETCH(int, files);
        server()->route("GET", "/a.jar", Response::ok("a"));
        QJsonArray entries;
        // Starts at 1 because the jar after the loop is one of the files: 1 gives the jar alone,
        // 300 gives f1.txt to f299.txt and then the jar as the 300th.
        for (int i = 1; i < files; ++i)
            entries.append(packFile(QString("config/f%1.txt").arg(i), "f", {url("/f.txt")}));
        entries.append(packFile("mods/a.jar", "a", {url("/a.jar")}));
        QTemporaryDir staging;
        QTemporaryDir outside;
        const QJsonObject index{{"formatVersion", 1},
                                {"game", "minecraft"},
                                {"files", entries},
                                {"dependencies", QJsonObject{{"minecraft", "1.20.1"}}}};
        writeFile(staging.filePath("modrinth.index.json"), QJsonDocument(index).toJson());
        QVERIFY(QDir().mkpath(staging.filePath("overrides")));
        // The link takes the place of the mods folder itself, so "mods/a.jar" looks harmless as
        // text and leads out only once the link is followed.
        QVERIFY(QFile::link(outside.path(), staging.filePath("overrides/mods")));
        ModrinthCreationTask task({m_launcher->services().net(), m_launcher->services().metadata()}, staging.path(),
                                  m_launcher->globalSettings(), true, "AbC123");
        QVERIFY(runToEnd(&task, 30000));
        QVERIFY(!task.wasSuccessful());
        QCOMPARE(task.failReason(),
                 QString("Error while creating new instance:\nOne of the files has a path that leads "
                         "to an arbitrary location (mods/a.jar). This is a security risk and "
                         "isn't allowed."));
        // The harmless files in front of the jar must not be requested either: the whole list is
        // checked before the first download starts.
        QCOMPARE(server()->requestCount("/a.jar") + server()->requestCount("/f.txt"), 0);
        QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // A link in the staging folder where the mods' records go carries none of them out: the pack is installed,
    // its mods stay without metadata, and the platform is not asked.
    void aMetadataFolderLeadingOutGetsNoRecords()
    {
        const QByteArray jar = "alpha jar";
        serveOneMod(jar);
        QTemporaryDir staging;
        QTemporaryDir outside;
        const QJsonObject index = oneModIndex(jar);
        writeFile(staging.filePath("modrinth.index.json"), QJsonDocument(index).toJson());
        QVERIFY(QDir().mkpath(staging.filePath("overrides/mods")));
        // Only the records' folder is a link; mods/ around it is a real folder, so the jar may go
        // there while its record may not.
        QVERIFY(QFile::link(outside.path(), staging.filePath("overrides/mods/.index")));
        PackServices services{m_launcher->services().net(), m_launcher->services().metadata()};
        // With the platforms set, a lookup would be possible, so the count of zero below comes
        // from the link and not from a missing registry.
        services.platforms = m_launcher->services().platforms();
        ModrinthCreationTask task(services, staging.path(), m_launcher->globalSettings(), true, "AbC123");
        QSignalSpy warnings(&task, &Task::warningLogged);
        QVERIFY(runToEnd(&task, 30000));
        QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));
        QCOMPARE(readFile(staging.filePath("minecraft/mods/a.jar")), jar);
        QCOMPARE(server()->requestCount("/modrinth-api/version_files"), 0);
        QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        // One warning for the folder as a whole, and the install still succeeds.
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.first().first().toString(),
                 QString("The mods' metadata folder leads outside the instance; the mods stay without metadata."));
    }

    // The mods' records are written in line with the staging folder's other changes: an install cancelled
    // while they are on their way has its staging folder removed after them, and no record makes it again.
    void theModsRecordsLandBeforeTheStagingFolderGoes()
    {
        const QByteArray jar = "alpha jar";
        serveOneMod(jar);
        server()->route("GET", "/modrinth-api/project/pa",
                        Response::ok(ModrinthFixtures::bytes(ModrinthFixtures::project("pa", "alpha-mod", "Alpha"))));
        // A plain path and not a QTemporaryDir of its own, as the test has the folder removed and
        // then checks that it is gone.
        const QString staging = m_files.filePath("staging");
        const QJsonObject index = oneModIndex(jar);
        writeFile(staging + "/modrinth.index.json", QJsonDocument(index).toJson());
        PackServices services{m_launcher->services().net(), m_launcher->services().metadata()};
        services.platforms = m_launcher->services().platforms();
        ModrinthCreationTask task(services, staging, m_launcher->globalSettings(), true, "AbC123");
        QSignalSpy aborted(&task, &Task::aborted);
        // A change of the folder asked before the records, still under way.
        SerialPoolQueue::Hold earlier = SerialPoolQueue::ofFolder(staging).hold();
        // Started only after the hold was taken, so what the task queues for this folder has to
        // wait behind it.
        task.start();
        QTRY_COMPARE_WITH_TIMEOUT(server()->requestCount("/modrinth-api/project/pa"), 1, 10000);
        // The project's details have been asked for, so the records are about to be written. A
        // write that should not happen gives no signal to wait for, so this leaves it time to show
        // up.
        QTest::qWait(300);
        const QDir records(staging + "/minecraft/mods/.index");
        QVERIFY2(records.entryList({"*.pw.toml"}, QDir::Files).isEmpty(),
                 "a record was written out of the staging folder's line");
        // The task must not end while its records are still waiting in the folder's queue.
        QVERIFY(task.isRunning());

        QVERIFY(task.abort());
        QTRY_COMPARE_WITH_TIMEOUT(aborted.size(), 1, 10000);
        // Shared with the callback, which may still come after a failed check has left this
        // function; a plain local would be gone by then. The atomic allows it to be set from
        // another thread.
        const auto removed = std::make_shared<std::atomic<bool>>(false);
        // Asked while the hold is still in place, so the removal lines up behind the records.
        // Letting go first could empty the queue before the removal joined it.
        m_launcher->instances()->destroyStagingPath(staging, this, [removed](bool) { *removed = true; });
        earlier.letGo();
        QTRY_VERIFY_WITH_TIMEOUT(removed->load(), 10000);
        // Waits for whatever is still queued before looking: a record written after the removal
        // would make the folder again, and a check made too early would miss it.
        QVERIFY(diskQueuesSettled());
        QVERIFY(!QFileInfo::exists(staging));
    }
};

// The class with Q_OBJECT is declared in a .cpp, so its generated code has to be included at the
// end, after the class; without that the test would not link.
QUILL_TEST(ModrinthCreationTaskTest)
#include "ModrinthCreationTaskTest.moc"
