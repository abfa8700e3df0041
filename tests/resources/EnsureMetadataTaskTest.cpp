/*
 * Runs EnsureMetadataTask against a loopback server that plays Modrinth, CurseForge or a made-up
 * platform, and checks which resources get a metadata record and which are told they got none. A
 * test writes files, teaches the server their digests and projects, builds the task, lets its
 * hashing end and then runs the task itself. The results are read from the recorded signals, the
 * requests the server saw and the .pw.toml files in the index folder. Tests that need an exact
 * moment use the request hook or the task's status texts, and hold the work pool or the disk queue
 * meanwhile.
 */
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QUrlQuery>

#include <QDeadlineTimer>
#include <algorithm>
#include <functional>
#include <optional>

#include "ArchiveFixture.h"
#include "CurseForgeFixtures.h"
#include "FakeCurseForgeApi.h"
#include "FakeModrinthApi.h"
#include "FakePlatform.h"
#include "FixtureHash.h"
#include "FixtureRecord.h"
#include "LogCapture.h"
#include "ModrinthFixtures.h"
#include "NetTestFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "archive/Hashing.h"
#include "filesystem/StagedBatch.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/packwiz/Packwiz.h"
#include "platform/WorkPool.h"
#include "resources/EnsureMetadataTask.h"
#include "resources/ModFolderModel.h"
#include "resources/Resource.h"
#include "tasks/SerialPoolQueue.h"

using Response = LoopbackHttpServer::Response;

namespace {
// The built-in platform of the byte, as the launcher registers it.
std::shared_ptr<const ModPlatform::Platform> builtIn(ModPlatform::ResourceProvider provider)
{
    return ModPlatform::PlatformRegistry::builtIn().find(provider);
}

// A Modrinth that knows some files by their SHA-512 and some projects, and answers the look-ups as the real one
// does: only for what it knows.
class KnownFiles
{
public:
    // Keeps references to both, so it has to be destroyed before them; cleanup() resets it first.
    KnownFiles(LoopbackHttpServer& server, FakeModrinthApi& modrinth) : m_server(server), m_modrinth(modrinth) {}

    // Files are known by digest and not by name, so equal copies share one version, and a second
    // call with the same digest replaces the first.
    void knowFile(const QString& sha512, const QJsonObject& version) { m_versions.insert(sha512, version); }
    // The project is entered twice because it can be asked for in two ways: the table here answers
    // the request for several projects, while the fake API answers the one for a single project.
    void knowProject(const QJsonObject& project)
    {
        m_projects.insert(project.value("id").toString(), project);
        m_modrinth.serveProject(project);
    }

    // Sets up both routes. The arguments are copied into them, while the tables are read when a
    // request arrives. With the defaults both requests are answered from the tables.
    void serve(int versionStatus = 200, const QByteArray& versionBody = {}, int projectsStatus = 200)
    {
        m_server.route("POST", "/v2/version_files",
                       [this, versionStatus, versionBody](const LoopbackHttpServer::Request& request) {
                           if (m_whenAsked)
                               m_whenAsked("/v2/version_files");
                           // A given body wins even with status 200, which is how a test sends a
                           // broken answer: (200, "{not json") arrives as a successful reply that
                           // does not parse.
                           if (versionStatus != 200 || !versionBody.isEmpty())
                               return Response::withStatus(versionStatus, versionBody);
                           QJsonObject answer;
                           const QJsonArray hashes =
                               QJsonDocument::fromJson(request.body).object().value("hashes").toArray();
                           // A digest that is not known is left out of the answer instead of being
                           // answered with an error. The task has to notice the gap by itself and
                           // fail that file.
                           for (const QJsonValue& hash : hashes) {
                               if (m_versions.contains(hash.toString()))
                                   answer.insert(hash.toString(), m_versions.value(hash.toString()));
                           }
                           return Response::ok(ModrinthFixtures::bytes(answer));
                       });
        m_server.route("GET", "/v2/projects", [this, projectsStatus](const LoopbackHttpServer::Request& request) {
            if (m_whenAsked)
                m_whenAsked("/v2/projects");
            if (projectsStatus != 200)
                return Response::withStatus(projectsStatus, "down");
            // The ids come as a JSON array inside the query, so the percent-encoding must be
            // undone completely before the text can be parsed.
            const QString ids = QUrlQuery(request.query).queryItemValue("ids", QUrl::FullyDecoded);
            // This searches the raw text, so "p1" would also hit "p10". The test that uses it pads
            // its ids to one width (p000, p001 and so on) to keep them apart. The delay lets the
            // answers to the other requests arrive first.
            if (!m_failingProject.isEmpty() && ids.contains(m_failingProject))
                return Response::withStatus(503, "down").delayed(200);
            QJsonArray answer;
            for (const QJsonValue& id : QJsonDocument::fromJson(ids.toUtf8()).array()) {
                if (m_projects.contains(id.toString()))
                    answer.append(m_projects.value(id.toString()));
            }
            return Response::ok(ModrinthFixtures::bytes(answer));
        });
    }

    // A projects request that asks for this id fails late, after the others were answered.
    void failLateFor(const QString& projectId) { m_failingProject = projectId; }
    // Called with the path of each version or projects request before it is answered.
    void whenAsked(std::function<void(const QString&)> hook) { m_whenAsked = std::move(hook); }

    // The path is compared without its query, so requests for different ids count together, and a
    // repeated request counts again.
    int count(const QByteArray& method, const QString& path) const
    {
        int n = 0;
        for (const auto& request : m_modrinth.requests())
            n += request.method == method && request.path == path ? 1 : 0;
        return n;
    }

private:
    LoopbackHttpServer& m_server;
    FakeModrinthApi& m_modrinth;
    // Version answers by the SHA-512 digest of the file.
    QHash<QString, QJsonObject> m_versions;
    QHash<QString, QJsonObject> m_projects;
    // Empty while no project is meant to fail.
    QString m_failingProject;
    std::function<void(const QString&)> m_whenAsked;
};

// Every resource's one outcome, and the task's ends.
struct Outcomes
{
    // A spy records only what is emitted after it was made, so this has to be built before the
    // hashing or the task is started.
    explicit Outcomes(EnsureMetadataTask& task)
        : ready(&task, &EnsureMetadataTask::metadataReady)
        , failed(&task, &EnsureMetadataTask::metadataFailed)
        , succeeded(&task, &Task::succeeded)
        , taskFailed(&task, &Task::failed)
        , lookupFailed(&task, &EnsureMetadataTask::lookupFailed)
        , finished(&task, &Task::finished)
    {}

    // For the spies whose first argument is a resource. Sorting makes the result independent of
    // the order in which files are finished. Duplicates are kept, so a resource signalled twice
    // shows as two names and fails the comparison.
    QStringList names(const QSignalSpy& spy) const
    {
        QStringList result;
        for (const auto& arguments : spy)
            result.append(arguments.at(0).value<Resource*>()->fileinfo().fileName());
        result.sort();
        return result;
    }

    QSignalSpy ready;
    QSignalSpy failed;
    QSignalSpy succeeded;
    QSignalSpy taskFailed;
    // Its arguments are the reason as text and then the list of resources that the failed step
    // took with it.
    QSignalSpy lookupFailed;
    QSignalSpy finished;
};

// Hashes what is on the disk at the moment of the call, so it has to be called before a test
// changes or removes the file.
QString sha512Of(const QString& path)
{
    return fixtureHash(path, Hashing::Sha512);
}

QJsonObject modrinthVersion(const QString& id, const QString& projectId, const QJsonArray& files = {})
{
    return ModrinthFixtures::version(id, projectId, "2024-01-10", files);
}

// The hashing is a task of its own that the caller has to run before the main one. A task without
// it, such as one that was given the digests, counts as hashed. A file that cannot be read does
// not make this false.
bool runHashes(EnsureMetadataTask& task)
{
    return !task.hashingTask() || runToEnd(task.hashingTask().get());
}
}  // namespace

// QtTest calls init() and cleanup() around every test function and every data row, so no row sees
// the files, requests or resources of another.
class EnsureMetadataTaskTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The spies store signal arguments as QVariant, for which the pointer type has to be known
        // to the meta-type system.
        qRegisterMetaType<Resource*>();
        QVERIFY(m_dir.emplace().isValid());
        m_mods = QDir(m_dir->filePath("mods"));
        QDir().mkpath(m_mods.path());
        // The network fixture comes before the fakes, which take its server and context, and
        // KnownFiles comes last because it refers to the server and to the Modrinth fake.
        QVERIFY(m_net.emplace().start());
        m_modrinth.emplace(*m_net->server());
        m_modrinth->install(*m_net->context(), nullptr);
        m_curseForge.emplace(*m_net->server());
        m_curseForge->install(*m_net->context(), nullptr);
        m_known.emplace(*m_net->server(), *m_modrinth);
    }
    // Tears down in the reverse order of init(), so nothing is left with a reference to something
    // already gone. The temporary folder stays until the next init() replaces it or the test
    // object ends.
    void cleanup()
    {
        m_known.reset();
        m_curseForge.reset();
        m_modrinth.reset();
        m_resources.clear();
        m_net.reset();
    }

    void aFolderOfJarsGetsMetadataForTheFilesModrinthKnows()
    {
        const QString a = jar("a.jar", "alpha"), b = jar("b.jar", "beta");
        jar("c.jar", "gamma");
        m_known->knowFile(sha512Of(a), modrinthVersion("va", "pa"));
        m_known->knowFile(sha512Of(b), modrinthVersion("vb", "pb"));
        m_known->knowProject(ModrinthFixtures::project("pa", "alpha-mod", "Alpha"));
        m_known->knowProject(ModrinthFixtures::project("pb", "beta-mod", "Beta"));
        m_known->serve();

        // The last argument is how many files are hashed at a time.
        EnsureMetadataTask task(*m_net->context(), folderResources(), indexDir(),
                                builtIn(ModPlatform::ResourceProvider::MODRINTH), 2);
        Outcomes outcomes(task);
        QVERIFY(runHashes(task));
        QVERIFY(runToEnd(&task));

        QCOMPARE(outcomes.succeeded.size(), 1);
        QCOMPARE(outcomes.finished.size(), 1);
        QCOMPARE(outcomes.names(outcomes.ready), (QStringList{"a.jar", "b.jar"}));
        // An unknown file fails by itself while the task as a whole still succeeds.
        QCOMPARE(outcomes.names(outcomes.failed), QStringList{"c.jar"});
        QCOMPARE(m_known->count("POST", "/v2/version_files"), 1);
        QCOMPARE(m_known->count("GET", "/v2/projects"), 1);
        // The first request is the one for the versions. It carries the digests of all three
        // files, since which of them are known shows only in the answer.
        const QJsonObject asked = QJsonDocument::fromJson(m_modrinth->requests().first().body).object();
        QCOMPARE(asked.value("hashes").toArray().size(), 3);
        QCOMPARE(asked.value("algorithm").toString(), QString("sha512"));

        QCOMPARE(indexDir().entryList({"*.pw.toml"}, QDir::Files).size(), 2);
        const Packwiz::V1::Mod alpha =
            Packwiz::V1::getIndexForMod(indexDir(), QString("alpha-mod"), ModPlatform::PlatformRegistry::builtIn());
        QVERIFY(alpha.isValid());
        QCOMPARE(alpha.filename, QString("a.jar"));
        QCOMPARE(alpha.projectId, QVariant("pa"));
        // The task updates the very resource it was given: resource() made it with NO_METADATA,
        // and the record is attached without a reload of the folder.
        QCOMPARE(resource("a.jar")->status(), ResourceStatus::INSTALLED);
        QCOMPARE(resource("a.jar")->metadata()->slug, QString("alpha-mod"));
    }

    // A batch of project answers is megabytes of JSON: while the pool is held, nothing of it is read yet.
    void theProjectsAnswerIsReadOnThePool()
    {
        const QString a = jar("a.jar", "alpha"), b = jar("b.jar", "beta");
        m_known->knowFile(sha512Of(a), modrinthVersion("va", "pa"));
        m_known->knowFile(sha512Of(b), modrinthVersion("vb", "pb"));
        m_known->knowProject(ModrinthFixtures::project("pa", "alpha-mod", "Alpha"));
        m_known->knowProject(ModrinthFixtures::project("pb", "beta-mod", "Beta"));
        m_known->serve();
        EnsureMetadataTask task(*m_net->context(), folderResources(), indexDir(),
                                builtIn(ModPlatform::ResourceProvider::MODRINTH), 2);
        Outcomes outcomes(task);
        QVERIFY(runHashes(task));
        // The pool is taken only when the projects are asked for. Held any earlier, it would also
        // stop the hashing and the reading of the versions answer, and that request would not be
        // reached.
        std::optional<ThreadPoolBlocker> pool;
        m_known->whenAsked([&](const QString& asked) {
            if (asked == "/v2/projects")
                pool.emplace();
        });
        QStringList statuses;
        connect(&task, &Task::status, this, [&](const QString& status) { statuses.append(status); });
        task.start();
        // The QTRY macro runs the event loop while it waits; the task needs that to get as far as
        // its projects request.
        QTRY_VERIFY_WITH_TIMEOUT(pool.has_value(), 10000);
        QVERIFY(pool->isBlocking());
        // Long enough for the answer to arrive over the loopback.
        QTest::qWait(300);
        QCOMPARE(m_known->count("GET", "/v2/projects"), 1);
        // The status with this text tells that a project is being read. It is looked for while the
        // pool is still held, because after the release it is expected to appear.
        const bool readMeanwhile = std::any_of(statuses.cbegin(), statuses.cend(), [](const QString& status) {
            return status.startsWith("Parsing API response");
        });
        pool->release();
        QVERIFY(!readMeanwhile);
        // wait() returns only for a signal that comes after the call, so one that has already been
        // recorded has to be accepted first.
        QVERIFY(outcomes.finished.size() == 1 || outcomes.finished.wait(10000));
        QCOMPARE(outcomes.succeeded.size(), 1);
        QCOMPARE(outcomes.names(outcomes.ready), (QStringList{"a.jar", "b.jar"}));
        QCOMPARE(indexDir().entryList({"*.pw.toml"}, QDir::Files).size(), 2);
    }

    void aNonPrimaryFileAndEqualCopiesAreEachSignalledOnce()
    {
        const QString extra = jar("extra.jar", "second file");
        // Both copies have one digest and so one version and one project. The record is named
        // after the project, so there is room for just one of them.
        const QString a = jar("a.jar", "same bytes");
        jar("a-copy.jar", "same bytes");
        // The version's primary file is another one: the answer's own digest is not the one asked.
        QJsonObject extraFile = ModrinthFixtures::file("extra.jar", false);
        // Gives the second file the digest of extra.jar. The task has to find this entry among the
        // version's files and take name, digest and address from it, not from main.jar.
        extraFile.insert("hashes", QJsonObject{{"sha512", sha512Of(extra)}});
        m_known->knowFile(sha512Of(extra),
                          modrinthVersion("vx", "px", {ModrinthFixtures::file("main.jar", true), extraFile}));
        m_known->knowFile(sha512Of(a), modrinthVersion("va", "pa"));
        m_known->knowProject(ModrinthFixtures::project("px", "extra-mod", "Extra"));
        m_known->knowProject(ModrinthFixtures::project("pa", "a-mod", "A"));
        m_known->serve();

        EnsureMetadataTask task(*m_net->context(), folderResources(), indexDir(),
                                builtIn(ModPlatform::ResourceProvider::MODRINTH), 3);
        Outcomes outcomes(task);
        QVERIFY(runHashes(task));
        QVERIFY(runToEnd(&task));

        QCOMPARE(outcomes.succeeded.size(), 1);
        // Three resources went in and three outcomes come out: none is forgotten and none is
        // signalled twice.
        QCOMPARE(outcomes.ready.size() + outcomes.failed.size(), 3);
        QVERIFY(outcomes.names(outcomes.ready).contains("extra.jar"));
        // The record is the one of the file looked up, so an update check decides about that file.
        const Packwiz::V1::Mod written =
            Packwiz::V1::getIndexForMod(indexDir(), QString("extra-mod"), ModPlatform::PlatformRegistry::builtIn());
        QCOMPARE(written.filename, QString("extra.jar"));
        QCOMPARE(written.hash, sha512Of(extra));
        QCOMPARE(written.url, QUrl(extraFile.value("url").toString()));
        // Of two equal files one carries the project's metadata; the other is told it did not get any.
        QStringList copies = outcomes.names(outcomes.ready) + outcomes.names(outcomes.failed);
        // With three files hashed at a time, either copy may be ready first. Only the two names
        // together and the single failure are fixed, not which copy failed.
        copies.removeAll("extra.jar");
        copies.sort();
        QCOMPARE(copies, (QStringList{"a-copy.jar", "a.jar"}));
        QCOMPARE(outcomes.failed.size(), 1);
    }

    // Of equal copies the record goes to the first whose file is still the one that was hashed: a copy that is
    // rewritten while the projects are asked, or after that while its record waits for its turn on the pool,
    // fails and gets none.
    void theRecordGoesToACopyThatDidNotChange_data()
    {
        QTest::addColumn<QString>("during");
        QTest::newRow("rewritten while the projects are asked") << "projects";
        QTest::newRow("rewritten before its record is written") << "write";
    }
    void theRecordGoesToACopyThatDidNotChange()
    {
        QFETCH(QString, during);
        // "a-copy.jar" sorts before "a.jar" because '-' (0x2D) comes before '.' (0x2E). That makes
        // the copy to be changed the first candidate for the record, so the task has to pass it
        // over.
        const QString first = jar("a-copy.jar", "same bytes");
        jar("a.jar", "same bytes");
        // A second project, so the projects are asked together.
        const QString other = jar("b.jar", "other bytes");
        m_known->knowFile(sha512Of(first), modrinthVersion("va", "pa"));
        m_known->knowFile(sha512Of(other), modrinthVersion("vb", "pb"));
        m_known->knowProject(ModrinthFixtures::project("pa", "a-mod", "A"));
        m_known->knowProject(ModrinthFixtures::project("pb", "b-mod", "B"));
        m_known->serve();
        const QList<Resource*> resources = folderResources();
        QCOMPARE(resources.first()->fileinfo().fileName(), QString("a-copy.jar"));
        // Moves the file time a minute ahead as well. Both writes may fall into the same tick of
        // the file system's clock, and the rewritten file would then have the time of the hashed
        // one.
        const auto change = [first] {
            writeFile(first, "the player's own bytes");
            QFile rewritten(first);
            if (rewritten.open(QIODevice::ReadWrite))
                rewritten.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
        };
        // One hash at a time: the copies wait in the folder's order, the changed one first.
        EnsureMetadataTask task(*m_net->context(), resources, indexDir(),
                                builtIn(ModPlatform::ResourceProvider::MODRINTH), 1);
        Outcomes outcomes(task);
        QVERIFY(runHashes(task));
        // Held from the projects answer's reading on, the pool takes the record only after the change.
        std::optional<ThreadPoolBlocker> pool;
        m_known->whenAsked([&](const QString& asked) {
            if (asked == "/v2/projects" && during != "write")
                change();
        });
        connect(&task, &Task::status, this, [&](const QString& status) {
            // The status comes once per project, so the check for an existing blocker keeps the
            // second project from making another.
            if (during == "write" && !pool && status.startsWith("Parsing API response"))
                pool.emplace();
            // In the "projects" row no blocker is ever made, so this returns every time and the
            // file is changed by the request hook alone.
            if (!pool || status != "Writing metadata...")
                return;
            // The change has to come before the release: the writer is already queued and may
            // start as soon as a thread is free.
            change();
            pool->release();
        });
        QVERIFY(runToEnd(&task));
        // Makes sure that the row went through the held pool. If the status texts no longer
        // matched, the file would not have been rewritten at all.
        if (during == "write")
            QVERIFY(pool && pool->isBlocking());

        QCOMPARE(outcomes.succeeded.size(), 1);
        QCOMPARE(outcomes.names(outcomes.ready), (QStringList{"a.jar", "b.jar"}));
        QCOMPARE(outcomes.names(outcomes.failed), QStringList{"a-copy.jar"});
        const Packwiz::V1::Mod written =
            Packwiz::V1::getIndexForMod(indexDir(), QString("a-mod"), ModPlatform::PlatformRegistry::builtIn());
        QCOMPARE(written.filename, QString("a.jar"));
        QCOMPARE(resource("a.jar")->metadata()->slug, QString("a-mod"));
        QVERIFY(!resource("a-copy.jar")->metadata());
    }

    // `unreadable` is the index of the file that is removed before the hashing, or -1 for none.
    void everyFileKeepsItsOwnDigestWhenHashedInSlices_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("concurrency");
        QTest::addColumn<int>("unreadable");
        QTest::newRow("one file") << 1 << 4 << -1;
        QTest::newRow("fewer files than threads") << 3 << 8 << -1;
        // Of m000 to m010 the even ones are known, but m006 is the removed one. That leaves five
        // ready files (0, 2, 4, 8 and 10), six failed ones and ten digests in the request.
        QTest::newRow("several slices, one file gone") << 11 << 2 << 6;
        // 131 known projects: more than one metadata writer takes.
        QTest::newRow("several metadata writers") << 262 << 4 << -1;
    }
    void everyFileKeepsItsOwnDigestWhenHashedInSlices()
    {
        QFETCH(int, files);
        QFETCH(int, concurrency);
        QFETCH(int, unreadable);
        QStringList known, unknown;
        for (int i = 0; i < files; ++i) {
            // Padding to three digits makes the order of names the order of numbers. The lists
            // built in this loop can therefore be compared directly with the sorted names: m002
            // comes before m010, while m2 would come after m10.
            const QString name = QString("m%1.jar").arg(i, 3, 10, QChar('0'));
            // The name is part of the content, so no two files share a digest.
            const QString path = jar(name, QByteArray("bytes of ") + name.toUtf8());
            if (i == unreadable) {
                unknown.append(name);
                continue;
            }
            // Every other file is known, so a digest paired with the wrong file shows.
            if (i % 2 == 0) {
                known.append(name);
                m_known->knowFile(sha512Of(path), modrinthVersion(QString("v%1").arg(i), QString("p%1").arg(i)));
                m_known->knowProject(ModrinthFixtures::project(QString("p%1").arg(i), QString("mod-%1").arg(i),
                                                               QString("Mod %1").arg(i)));
            } else {
                unknown.append(name);
            }
        }
        m_known->serve();

        EnsureMetadataTask task(*m_net->context(), folderResources(), indexDir(),
                                builtIn(ModPlatform::ResourceProvider::MODRINTH), concurrency);
        // Removed only after the task was built from the folder's list, so the file is still among
        // its resources and fails when it is hashed.
        if (unreadable >= 0)
            QVERIFY(QFile::remove(m_mods.filePath(QString("m%1.jar").arg(unreadable, 3, 10, QChar('0')))));
        Outcomes outcomes(task);
        // A file that cannot be read fails on its own; the others are still looked up.
        QVERIFY(runHashes(task));
        QVERIFY(runToEnd(&task));

        QCOMPARE(outcomes.succeeded.size(), 1);
        QCOMPARE(outcomes.names(outcomes.ready), known);
        QCOMPARE(outcomes.names(outcomes.failed), unknown);
        const QJsonArray asked =
            QJsonDocument::fromJson(m_modrinth->requests().first().body).object().value("hashes").toArray();
        QCOMPARE(asked.size(), files - (unreadable >= 0 ? 1 : 0));
        for (const QString& name : std::as_const(known)) {
            // Takes the number back out of the name: "m008.jar" gives "008", which reads as 8, and
            // the project's slug is "mod-8".
            const int i = name.mid(1, 3).toInt();
            QCOMPARE(Packwiz::V1::getIndexForMod(indexDir(), QString("mod-%1").arg(i),
                                                 ModPlatform::PlatformRegistry::builtIn())
                         .filename,
                     name);
        }
    }

    // Two files that need special care in one run: one that is switched off by its suffix, and one
    // that already carries metadata and is ready without being looked up.
    void disabledFilesAndKnownMetadata()
    {
        const QString x = jar("x.jar.disabled", "x bytes");
        const QString y = jar("y.jar", "y bytes");
        m_known->knowFile(sha512Of(x), modrinthVersion("vx", "px"));
        m_known->knowProject(ModrinthFixtures::project("px", "x-mod", "X"));
        m_known->serve();

        QList<Resource*> resources = folderResources();
        Packwiz::V1::Mod existing;
        existing.slug = "y-mod";
        existing.projectId = "py";
        existing.provider = ModPlatform::ResourceProvider::MODRINTH;
        // Attached before the task is built. The file counts as done, so its digest is missing
        // from the request checked below.
        resource("y.jar")->setMetadata(existing, builtIn(existing.provider));

        EnsureMetadataTask task(*m_net->context(), resources, indexDir(),
                                builtIn(ModPlatform::ResourceProvider::MODRINTH), 2);
        Outcomes outcomes(task);
        QVERIFY(runHashes(task));
        QVERIFY(runToEnd(&task));

        QCOMPARE(outcomes.names(outcomes.ready), (QStringList{"x.jar.disabled", "y.jar"}));
        QCOMPARE(outcomes.failed.size(), 0);
        // The record names the file without ".disabled", so it still fits when the file is
        // switched on again.
        QCOMPARE(Packwiz::V1::getIndexForMod(indexDir(), QString("x-mod"), ModPlatform::PlatformRegistry::builtIn())
                     .filename,
                 QString("x.jar"));
        const QJsonArray asked =
            QJsonDocument::fromJson(m_modrinth->requests().first().body).object().value("hashes").toArray();
        QCOMPARE(asked, QJsonArray{sha512Of(x)});
        // One project asked: the single-project request.
        QCOMPARE(m_known->count("GET", "/v2/project/px"), 1);
        QCOMPARE(m_known->count("GET", "/v2/projects"), 0);
    }

    void nothingToAskMakesNoRequest()
    {
        jar("y.jar", "y bytes");
        QList<Resource*> resources = folderResources();
        Packwiz::V1::Mod existing;
        existing.slug = "y-mod";
        existing.projectId = "py";
        // With the metadata attached, this file is reported ready and leaves nothing to look up.
        resource("y.jar")->setMetadata(existing, builtIn(existing.provider));
        // A file that is no resource at all is told so, without a request.
        resources.append(resource("gone.jar"));
        EnsureMetadataTask task(*m_net->context(), resources, indexDir(),
                                builtIn(ModPlatform::ResourceProvider::MODRINTH), 2);
        Outcomes outcomes(task);
        QVERIFY(runHashes(task));
        QVERIFY(runToEnd(&task));
        QCOMPARE(outcomes.succeeded.size(), 1);
        // The one ready resource is y.jar, by the metadata it already had.
        QCOMPARE(outcomes.ready.size(), 1);
        QCOMPARE(outcomes.names(outcomes.failed), QStringList{"gone.jar"});
        QCOMPARE(m_modrinth->requestCount(), 0);
    }

    void curseForgeMatchesByFingerprint()
    {
        const QString path = jar("cf.jar", "curse bytes");
        // The fingerprint is a number written in decimal. The answer below carries it as a JSON
        // number and the request as text, so the two have to be brought to one form before they
        // can be matched.
        const QString fingerprint = fixtureHash(path, Hashing::Murmur2);
        QJsonObject file = CurseForgeFixtures::file(456, 123, "2024-01-10");
        file.insert("fileFingerprint", fingerprint.toLongLong());
        m_curseForge->serveData("POST", "/fingerprints",
                                QJsonObject{{"exactMatches", QJsonArray{QJsonObject{{"id", 456}, {"file", file}}}},
                                            {"partialMatches", QJsonArray{}}});
        m_curseForge->serveProject(CurseForgeFixtures::project(123, "cf-mod", "CF Mod"));

        // The form for a single resource, which takes no number of parallel hashes.
        EnsureMetadataTask task(*m_net->context(), resource(path), indexDir(),
                                builtIn(ModPlatform::ResourceProvider::FLAME));
        Outcomes outcomes(task);
        QVERIFY(runHashes(task));
        QVERIFY(runToEnd(&task));

        QCOMPARE(outcomes.succeeded.size(), 1);
        QCOMPARE(outcomes.ready.size(), 1);
        const QJsonArray sent =
            QJsonDocument::fromJson(m_curseForge->requests().first().body).object().value("fingerprints").toArray();
        QCOMPARE(sent, QJsonArray{fingerprint});
        // Pins the type in the request: the fingerprint is sent as a JSON string.
        QVERIFY(sent.first().isString());
        const Packwiz::V1::Mod written =
            Packwiz::V1::getIndexForMod(indexDir(), QString("cf-mod"), ModPlatform::PlatformRegistry::builtIn());
        // The ids of this platform are numbers and must read back from the record as numbers, not
        // as text.
        QCOMPARE(written.projectId, QVariant(123));
        QCOMPARE(written.fileId, QVariant(456));
        QCOMPARE(written.provider, ModPlatform::ResourceProvider::FLAME);
    }

    void aFailedStepFailsEveryResourceAndTellsWhy_data()
    {
        QTest::addColumn<int>("versionStatus");
        QTest::addColumn<QByteArray>("versionBody");
        QTest::addColumn<int>("projectsStatus");
        QTest::newRow("version request 503") << 503 << QByteArray("busy") << 200;
        QTest::newRow("version answer not JSON") << 200 << QByteArray("{not json") << 200;
        // An empty body with status 200 lets serve() answer from its table, so the versions
        // succeed and the failure comes from the projects step.
        QTest::newRow("projects request 500") << 200 << QByteArray() << 500;
    }
    // The resources fail, not the task: the caller's other look-ups and second tries still run.
    void aFailedStepFailsEveryResourceAndTellsWhy()
    {
        QFETCH(int, versionStatus);
        QFETCH(QByteArray, versionBody);
        QFETCH(int, projectsStatus);
        const QString a = jar("a.jar", "alpha"), b = jar("b.jar", "beta");
        m_known->knowFile(sha512Of(a), modrinthVersion("va", "pa"));
        m_known->knowFile(sha512Of(b), modrinthVersion("vb", "pb"));
        m_known->serve(versionStatus, versionBody, projectsStatus);

        EnsureMetadataTask task(*m_net->context(), folderResources(), indexDir(),
                                builtIn(ModPlatform::ResourceProvider::MODRINTH), 2);
        Outcomes outcomes(task);
        bool toldAfterEveryResource = false;
        // Runs within the signal itself and notes whether both resources had been reported by
        // then. A listener may therefore rely on every outcome of a failed step being known when
        // it is told the reason.
        connect(&task, &EnsureMetadataTask::lookupFailed, this,
                [&] { toldAfterEveryResource = outcomes.failed.size() == 2; });
        QVERIFY(runHashes(task));
        LogCapture log;
        QVERIFY(runToEnd(&task));
        // Leaves time for signals that arrive after the end, which the counts below would then
        // show as a second outcome.
        QTest::qWait(50);

        QCOMPARE(outcomes.taskFailed.size(), 0);
        QCOMPARE(outcomes.finished.size(), 1);
        QCOMPARE(outcomes.succeeded.size(), 1);
        QCOMPARE(outcomes.lookupFailed.size(), 1);
        QVERIFY(!outcomes.lookupFailed.first().at(0).toString().isEmpty());
        QVERIFY(toldAfterEveryResource);
        QCOMPARE(outcomes.ready.size(), 0);
        QCOMPARE(indexDir().entryList({"*.pw.toml"}, QDir::Files), QStringList());
    }

    // Two project requests: the first one's records are being written when the second fails. Only the second
    // one's resource fails; the written records stay and the folder shows them.
    void aFailedProjectBatchFailsOnlyItsOwnResources()
    {
        // The smallest number of files that needs a second request: the first takes
        // projectBatchSize projects and the second the one left over.
        const int files = EnsureMetadataTask::projectBatchSize + 1;
        for (int i = 0; i < files; ++i) {
            // One width for all ids, because failLateFor() looks for the id as a piece of the
            // request's text.
            const QString id = QString("p%1").arg(i, 3, 10, QChar('0'));
            const QString path = jar(QString("m%1.jar").arg(i, 3, 10, QChar('0')), id.toUtf8());
            m_known->knowFile(sha512Of(path), modrinthVersion("v" + id, id));
            m_known->knowProject(ModrinthFixtures::project(id, "mod-" + id, "Mod " + id));
        }
        const QString last = QString("p%1").arg(files - 1, 3, 10, QChar('0'));
        m_known->failLateFor(last);
        m_known->serve();

        EnsureMetadataTask task(*m_net->context(), folderResources(), indexDir(),
                                builtIn(ModPlatform::ResourceProvider::MODRINTH), 4);
        Outcomes outcomes(task);
        QVERIFY(runHashes(task));
        LogCapture log;
        QVERIFY(runToEnd(&task, 20000));
        QTest::qWait(100);
        QCOMPARE(outcomes.taskFailed.size(), 0);
        QCOMPARE(outcomes.succeeded.size(), 1);
        QCOMPARE(outcomes.finished.size(), 1);
        QCOMPARE(outcomes.ready.size(), files - 1);
        QCOMPARE(outcomes.names(outcomes.failed), QStringList{QString("m%1.jar").arg(files - 1, 3, 10, QChar('0'))});
        QCOMPARE(outcomes.lookupFailed.size(), 1);
        // The list holds just the resource of the failed batch, so a caller that tries again
        // elsewhere does not repeat the files that already have their records.
        QCOMPARE(outcomes.lookupFailed.first().at(1).value<QList<Resource*>>().size(), 1);
        QCOMPARE(indexDir().entryList({"*.pw.toml"}, QDir::Files).size(), files - 1);
        QVERIFY(!QFileInfo::exists(indexDir().filePath("mod-" + last + ".pw.toml")));

        // Reads the folder afresh through the real model, which shows that the records are usable
        // on the disk and not merely attached to the resources in memory.
        ModFolderModel folder(m_mods, nullptr, true, false);
        const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
        folder.setPlatforms(&platforms);
        QSignalSpy loaded(&folder, &ResourceFolderModel::updateFinished);
        QVERIFY(folder.update());
        QVERIFY(loaded.wait(10000));
        QCOMPARE(folder.rowCount(), files);
        int shown = 0;
        for (Mod* mod : folder.allMods())
            shown += mod->provider() == "Modrinth" ? 1 : 0;
        // All files are listed, and just the one from the failed request has no provider to show.
        QCOMPARE(shown, files - 1);
    }

    // A file that cannot be hashed fails alone in either form: the hashing still succeeds, so the run it is part
    // of goes on, and nothing is asked about it.
    void aFileThatCannotBeHashedFailsAlone_data()
    {
        QTest::addColumn<bool>("single");
        QTest::newRow("one resource") << true;
        QTest::newRow("a list") << false;
    }
    void aFileThatCannotBeHashedFailsAlone()
    {
        QFETCH(bool, single);
        const QString path = jar("gone.jar", "gone bytes");
        // The resource is made while the file exists. The file is removed only after the task was
        // built, so the failure comes from the hashing.
        Resource* gone = resource(path);
        m_known->serve();
        const auto modrinth = builtIn(ModPlatform::ResourceProvider::MODRINTH);
        auto task =
            single ? makeShared<EnsureMetadataTask>(*m_net->context(), gone, indexDir(), modrinth)
                   : makeShared<EnsureMetadataTask>(*m_net->context(), QList<Resource*>{gone}, indexDir(), modrinth, 2);
        QVERIFY(QFile::remove(path));
        Outcomes outcomes(*task);
        QVERIFY(task->hashingTask());
        QVERIFY(runToEnd(task->hashingTask().get()));
        QVERIFY(task->hashingTask()->wasSuccessful());
        QVERIFY(runToEnd(task.get()));
        QCOMPARE(outcomes.names(outcomes.failed), QStringList{"gone.jar"});
        QCOMPARE(outcomes.succeeded.size(), 1);
        // No request went wrong, so there is no failed look-up to tell about: an unreadable file
        // is reported through its own signal only.
        QCOMPARE(outcomes.lookupFailed.size(), 0);
        QCOMPARE(m_modrinth->requestCount(), 0);
    }

    // The file goes or changes while the platform's answer is on its way or while its record is written: the
    // record would describe bytes that are not there, so the resource fails and no record of it stays; the other
    // file gets its record.
    void aFileThatChangesDuringTheLookUpGetsNoRecord_data()
    {
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QString>("during");
        QTest::newRow("removed while the versions are asked") << true << "versions";
        QTest::newRow("rewritten while the versions are asked") << false << "versions";
        QTest::newRow("removed while the projects are asked") << true << "projects";
        QTest::newRow("rewritten while the projects are asked") << false << "projects";
        QTest::newRow("removed while its record is written") << true << "write";
        QTest::newRow("rewritten while its record is written") << false << "write";
    }
    void aFileThatChangesDuringTheLookUpGetsNoRecord()
    {
        QFETCH(bool, removed);
        QFETCH(QString, during);
        const QString x = jar("x.jar", "x bytes"), y = jar("y.jar", "y bytes");
        m_known->knowFile(sha512Of(x), modrinthVersion("vx", "px"));
        m_known->knowFile(sha512Of(y), modrinthVersion("vy", "py"));
        m_known->knowProject(ModrinthFixtures::project("px", "x-mod", "X"));
        m_known->knowProject(ModrinthFixtures::project("py", "y-mod", "Y"));
        m_known->serve();
        // Captures copies, since it is called later from the request hook or from the status
        // signal. As in the test of equal copies, the file time is moved ahead so that a quick
        // rewrite can be told from the hashed file.
        const auto change = [x, removed] {
            if (removed) {
                QFile::remove(x);
                return;
            }
            writeFile(x, "other bytes of x");
            QFile rewritten(x);
            if (rewritten.open(QIODevice::ReadWrite))
                rewritten.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
        };
        QList<Resource*> resources = folderResources();
        EnsureMetadataTask task(*m_net->context(), resources, indexDir(),
                                builtIn(ModPlatform::ResourceProvider::MODRINTH), 2);
        Outcomes outcomes(task);
        QVERIFY(runHashes(task));
        // For the write, the pool is held from the projects answer's reading on, so the records are handed to
        // their writer unchanged and written only after the change.
        std::optional<ThreadPoolBlocker> pool;
        m_known->whenAsked([&](const QString& asked) {
            // For "projects" this compares with "/v2/projects". For "write" it compares with
            // "/v2/write", which is not asked for, so in those rows the status handler makes the
            // change instead.
            if (asked == (during == "versions" ? "/v2/version_files" : "/v2/" + during))
                change();
        });
        connect(&task, &Task::status, this, [&](const QString& status) {
            if (during == "write" && !pool && status.startsWith("Parsing API response"))
                pool.emplace();
            if (!pool || status != "Writing metadata...")
                return;
            // By now the writer has been queued with a record that was right when it was handed
            // over. It has to look at the file again itself.
            change();
            pool->release();
        });
        QVERIFY(runToEnd(&task));
        if (during == "write")
            QVERIFY(pool && pool->isBlocking());

        QCOMPARE(outcomes.succeeded.size(), 1);
        QCOMPARE(outcomes.names(outcomes.ready), QStringList{"y.jar"});
        QCOMPARE(outcomes.names(outcomes.failed), QStringList{"x.jar"});
        // Neither a stale nor a half-finished record of x.jar may stay, while the one written in
        // the same run for y.jar does.
        QCOMPARE(indexDir().entryList({"*.pw.toml"}, QDir::Files), QStringList{"y-mod.pw.toml"});
        QVERIFY(!resource("x.jar")->metadata());
    }

    // The records go in line with the folder's own disk changes: a removal the folder asked for before them lands
    // first, so the file fails instead of keeping a record that names it after it is gone.
    void recordsWaitForTheFoldersEarlierChanges()
    {
        const QString x = jar("x.jar", "x bytes");
        m_known->knowFile(sha512Of(x), modrinthVersion("vx", "px"));
        m_known->knowProject(ModrinthFixtures::project("px", "x-mod", "X"));
        m_known->serve();
        // Stands in for the folder's own queue, which runs its jobs one after the other. It is
        // declared before the task so that it outlives it.
        SerialPoolQueue folderChanges;
        // Shared with the job, because the job may still be waiting on a pool thread when a failed
        // check leaves this function.
        auto busy = std::make_shared<QSemaphore>();
        // Holds back everything queued behind it until the semaphore is released. The time limit
        // keeps a thread from waiting forever if the test ends early.
        folderChanges.run(nullptr, [busy] { return busy->tryAcquire(1, 10000); });
        // Stands for the removal the folder asked for first. It is queued now but runs only after
        // the job above, so x.jar can still be hashed.
        folderChanges.run(nullptr, [x] { return QFile::remove(x); });
        EnsureMetadataTask task(*m_net->context(), folderResources(), indexDir(),
                                builtIn(ModPlatform::ResourceProvider::MODRINTH), 2);
        task.setDiskChanges(folderChanges);
        Outcomes outcomes(task);
        QVERIFY(runHashes(task));
        // Gives the answers time to arrive while the file is still there. Its record then joins
        // the queue behind the removal, and the file is gone when the writer gets its turn.
        QTimer::singleShot(300, this, [busy] { busy->release(); });
        QVERIFY(runToEnd(&task));
        QCOMPARE(outcomes.names(outcomes.failed), QStringList{"x.jar"});
        QCOMPARE(outcomes.ready.size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(indexDir().entryList({"*.pw.toml"}, QDir::Files), QStringList(), 5000);
    }

    // While a writer waits for the disk, the records of the answers read meanwhile wait for the next writer, which
    // takes them all: three project answers, two writers, every record written.
    void recordsThatComeWhileAWriterWaitsGoTogether()
    {
        // Two full requests and one more project, which makes three answers.
        const int projects = 2 * EnsureMetadataTask::projectBatchSize + 1;
        // Where the process may hold few files open, a writer takes fewer records than two answers bring.
        if (StagedBatch::largestBatch() < projects)
            QSKIP("the open-file limit here makes writers too small for two answers at once");
        for (int i = 0; i < projects; ++i) {
            const QString path = jar(QString("m%1.jar").arg(i), QString("bytes of %1").arg(i).toUtf8());
            m_known->knowFile(sha512Of(path), modrinthVersion(QString("v%1").arg(i), QString("p%1").arg(i)));
            m_known->knowProject(
                ModrinthFixtures::project(QString("p%1").arg(i), QString("mod-%1").arg(i), QString("M%1").arg(i)));
        }
        m_known->serve();
        SerialPoolQueue folderChanges;
        auto busy = std::make_shared<QSemaphore>();
        // The records of the first answer start a writer that gets stuck behind this job. The
        // answers that follow find a writer waiting and collect their records for the next one.
        folderChanges.run(nullptr, [busy] { return busy->tryAcquire(1, 10000); });
        EnsureMetadataTask task(*m_net->context(), folderResources(), indexDir(),
                                builtIn(ModPlatform::ResourceProvider::MODRINTH), 2);
        task.setDiskChanges(folderChanges);
        Outcomes outcomes(task);
        QVERIFY(runHashes(task));
        // The status text differs from project to project, so the size of the set is the number of
        // projects read so far, however often a text is repeated.
        QSet<QString> parsed;
        connect(&task, &Task::status, this, [&](const QString& status) {
            if (status.startsWith("Parsing API response"))
                parsed.insert(status);
        });
        LogCapture log(true);
        task.start();
        // The disk is released only once all three answers have been read. Released earlier, the
        // first writer could end between two answers and a third writer would be needed.
        QTRY_COMPARE_WITH_TIMEOUT(parsed.size(), projects, 10000);
        busy->release();
        QVERIFY(outcomes.finished.size() == 1 || outcomes.finished.wait(10000));
        QCOMPARE(outcomes.ready.size(), projects);
        QCOMPARE(indexDir().entryList({"*.pw.toml"}, QDir::Files).size(), projects);
        const QStringList lines = log.lines();
        // Each writer is a task that logs its end, so these lines count the writers: one for the
        // first answer and one for the other two together.
        const auto writers = std::count_if(lines.cbegin(), lines.cend(), [](const QString& line) {
            return line.contains("PackwizWriteTask") && line.endsWith("succeeded");
        });
        QCOMPARE(writers, 2);
    }

    void abortDuringTheVersionRequestEndsSilently()
    {
        jar("a.jar", "alpha");
        // Three seconds are far more than the test needs, so the request is still open when the
        // task is aborted.
        m_net->server()->route("POST", "/v2/version_files", Response::ok("{}").delayed(3000));
        EnsureMetadataTask task(*m_net->context(), folderResources(), indexDir(),
                                builtIn(ModPlatform::ResourceProvider::MODRINTH), 2);
        Outcomes outcomes(task);
        QVERIFY(runHashes(task));
        task.start();
        // Waits until the server has seen the request; an abort before that would not test the
        // open one.
        QTRY_COMPARE_WITH_TIMEOUT(m_modrinth->requestCount(), 1, 5000);
        QSignalSpy aborted(&task, &Task::aborted);
        QVERIFY(task.abort());
        QTest::qWait(100);
        QCOMPARE(aborted.size(), 1);
        QCOMPARE(outcomes.finished.size(), 1);
        // An aborted look-up knows nothing about its files, so no resource is reported either way,
        // though the task still finishes once.
        QCOMPARE(outcomes.ready.size() + outcomes.failed.size(), 0);
    }

    // The answer is in, its reading waits for the pool, and the task is aborted: it ends once, and what the
    // reading's end finds afterwards says nothing more.
    void abortWhileAnAnswerWaitsToBeReadEndsOnce_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("versions") << "/v2/version_files";
        QTest::newRow("projects") << "/v2/projects";
    }
    void abortWhileAnAnswerWaitsToBeReadEndsOnce()
    {
        QFETCH(QString, answer);
        // Two projects: one alone is asked for on its own address.
        const QString a = jar("a.jar", "alpha"), b = jar("b.jar", "beta");
        m_known->knowFile(sha512Of(a), modrinthVersion("va", "pa"));
        m_known->knowFile(sha512Of(b), modrinthVersion("vb", "pb"));
        m_known->knowProject(ModrinthFixtures::project("pa", "alpha-mod", "Alpha"));
        m_known->knowProject(ModrinthFixtures::project("pb", "beta-mod", "Beta"));
        m_known->serve();
        EnsureMetadataTask task(*m_net->context(), folderResources(), indexDir(),
                                builtIn(ModPlatform::ResourceProvider::MODRINTH), 2);
        Outcomes outcomes(task);
        QVERIFY(runHashes(task));
        std::optional<ThreadPoolBlocker> pool;
        // Held from the moment the chosen request arrives, the pool cannot begin reading its
        // answer, while the steps before it have run undisturbed.
        m_known->whenAsked([&](const QString& asked) {
            if (asked == answer)
                pool.emplace();
        });
        LogCapture log;
        task.start();
        QTRY_VERIFY_WITH_TIMEOUT(pool.has_value(), 10000);
        QVERIFY(pool->isBlocking());
        // Long enough for the answer to arrive over the loopback and its reading to be queued.
        QTest::qWait(300);
        QVERIFY(task.abort());
        // Lets the queued reading run although its task has already ended. Waiting for the pool
        // and then for the event loop gives its result the chance to come back and do harm before
        // the counts are taken.
        pool.reset();
        QVERIFY(Platform::workPool()->waitForDone(10000));
        QTest::qWait(100);
        QCOMPARE(outcomes.finished.size(), 1);
        QCOMPARE(outcomes.succeeded.size(), 0);
        QCOMPARE(outcomes.ready.size(), 0);
        // An end reported to a task that has already ended leaves its trace in the log even where
        // no signal is sent, so the log is searched as well.
        QVERIFY2(!log.contains("while not running"), qPrintable(log.text()));
        QCOMPARE(indexDir().entryList({"*.pw.toml"}, QDir::Files), QStringList());
    }

    // This form is given the digests instead of working them out, so it has no hashing to run and
    // has to check the keys itself before it asks about them.
    void theMapFormRefusesMalformedKeysAndBatchesProjects()
    {
        // 101 known files of 101 projects and one key that is no SHA-512 digest.
        QHash<QString, Resource*> byHash;
        for (int i = 0; i < 101; ++i) {
            const QString path = jar(QString("m%1.jar").arg(i), QByteArray::number(i));
            const QString hash = sha512Of(path);
            const QString projectId = QString("p%1").arg(i);
            m_known->knowFile(hash, modrinthVersion(QString("v%1").arg(i), projectId));
            m_known->knowProject(ModrinthFixtures::project(projectId, QString("mod-%1").arg(i), projectId));
            // The keys go in with upper-case digits, while the server knows the digests as
            // sha512Of() returns them. All 101 files become ready only if the spelling is evened
            // out before the request and the match.
            byHash.insert(hash.toUpper(), resource(path));
        }
        byHash.insert("../not-a-digest", resource(jar("bad.jar", "bad")));
        m_known->serve();

        EnsureMetadataTask task(*m_net->context(), byHash, indexDir(),
                                builtIn(ModPlatform::ResourceProvider::MODRINTH));
        QVERIFY(!task.hashingTask());
        Outcomes outcomes(task);
        bool refusedFirst = false;
        // Notes whether a failure was signalled while no request had been made yet, which shows
        // that the malformed key is refused before anything goes out. Once set, the flag stays
        // set.
        connect(&task, &EnsureMetadataTask::metadataFailed, this,
                [&] { refusedFirst = refusedFirst || m_modrinth->requestCount() == 0; });
        QVERIFY(runToEnd(&task, 20000));

        QCOMPARE(outcomes.succeeded.size(), 1);
        QCOMPARE(outcomes.names(outcomes.failed), QStringList{"bad.jar"});
        QVERIFY(refusedFirst);
        QCOMPARE(outcomes.ready.size(), 101);
        for (const auto& request : m_modrinth->requests()) {
            if (request.path != "/v2/projects")
                continue;
            const QString ids = QUrlQuery(request.query).queryItemValue("ids", QUrl::FullyDecoded);
            // The batch size is an upper limit, so the last request may ask for fewer projects.
            QVERIFY(QJsonDocument::fromJson(ids.toUtf8()).array().size() <= EnsureMetadataTask::projectBatchSize);
        }
    }

    // A platform the tasks know only as a descriptor: its digest, its requests, its answers and its section.
    void anotherPlatformIsAskedThroughItsDescriptor_data()
    {
        // Each row gives what the server does and what must follow: the paths asked, in order,
        // whether the file is ready, and whether a failed look-up is reported.
        QTest::addColumn<int>("lookupStatus");
        QTest::addColumn<bool>("knowsFile");
        QTest::addColumn<bool>("projectReads");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("lookupFailed");
        const QStringList both{"/fake/lookup", "/fake/project/p1"};
        QTest::newRow("a known file") << 200 << true << true << both << true << false;
        QTest::newRow("a file it does not know")
            << 200 << false << true << QStringList{"/fake/lookup"} << false << false;
        // The look-up itself works here, so the resource fails without a failed look-up being
        // reported; the next row is the opposite case.
        QTest::newRow("a known file whose project does not read") << 200 << true << false << both << false << false;
        QTest::newRow("a failed look-up") << 503 << true << true << QStringList{"/fake/lookup"} << false << true;
    }
    void anotherPlatformIsAskedThroughItsDescriptor()
    {
        QFETCH(int, lookupStatus);
        QFETCH(bool, knowsFile);
        QFETCH(bool, projectReads);
        QFETCH(QStringList, asked);
        QFETCH(bool, ready);
        QFETCH(bool, lookupFailed);
        const QString path = jar("x.jar", "fake bytes");
        const QString sha1 = fixtureHash(path, Hashing::Sha1);
        LoopbackHttpServer& server = *m_net->server();
        QJsonObject answer;
        if (knowsFile)
            answer.insert(sha1, FakePlatform::version("v1", "p1", "x.jar", sha1));
        server.route("GET", "/fake/lookup",
                     lookupStatus == 200 ? Response::ok(QJsonDocument(answer).toJson())
                                         : Response::withStatus(lookupStatus, "down"));
        // The body "{}" is valid JSON with none of a project's fields, so the reading of the
        // project fails and not the parsing.
        server.route("GET", "/fake/project/p1",
                     Response::ok(projectReads ? QJsonDocument(FakePlatform::project("p1", "fake-mod", "Fake")).toJson()
                                               : QByteArray("{}")));
        const auto platform = std::make_shared<FakePlatform>(server.url("/fake").toString());
        platform->registerHosts(*m_net->context(), nullptr);

        EnsureMetadataTask task(*m_net->context(), QList<Resource*>{resource(path)}, indexDir(), platform, 1);
        Outcomes outcomes(task);
        QVERIFY(runHashes(task));
        QVERIFY(runToEnd(&task));

        QCOMPARE(outcomes.succeeded.size(), 1);
        QCOMPARE(outcomes.names(outcomes.ready), ready ? QStringList{"x.jar"} : QStringList());
        QCOMPARE(outcomes.names(outcomes.failed), ready ? QStringList() : QStringList{"x.jar"});
        QCOMPARE(outcomes.lookupFailed.size(), lookupFailed ? 1 : 0);
        QStringList paths;
        for (const auto& request : server.requests())
            paths.append(request.path);
        // A failed request may be retried.
        paths.removeDuplicates();
        // removeDuplicates() keeps the first of equal entries in place, so this checks the order
        // of the steps as well as which paths were asked.
        QCOMPARE(paths, asked);
        QCOMPARE(QUrlQuery(server.requests().first().query).queryItemValue("hashes"), sha1);
        QCOMPARE(m_modrinth->requestCount() + m_curseForge->requestCount(), 0);
        if (!ready)
            return;
        // The record goes into the platform's own update section and reads back through it.
        const QString file = readFile(indexDir().filePath("fake-mod.pw.toml"));
        QVERIFY2(file.contains("[update.fakeplatform]"), qPrintable(file));
        // A registry with nothing but this platform is enough to read the record, since the
        // platform itself explains its section.
        ModPlatform::PlatformRegistry platforms;
        platforms.add(platform);
        const Packwiz::V1::Mod written = Packwiz::V1::getIndexForMod(indexDir(), QString("fake-mod"), platforms);
        QCOMPARE(written.provider, FakePlatform::byte);
        QCOMPARE(written.projectId, QVariant("p1"));
        QCOMPARE(written.fileId, QVariant("v1"));
        QCOMPARE(written.hash, sha1);
        QCOMPARE(resource("x.jar")->metadata()->provider, FakePlatform::byte);
        // The built-in platforms do not know the section, so the same file yields no valid record
        // through them rather than one with a wrong provider.
        QVERIFY(!Packwiz::V1::getIndexForMod(indexDir(), QString("fake-mod"), ModPlatform::PlatformRegistry::builtIn())
                     .isValid());
    }

    // Whether a key is well formed depends on the platform: a SHA-512 digest has 128 hexadecimal
    // digits and a SHA-1 digest has 40, so a key that Modrinth takes is refused here.
    void anotherPlatformRefusesKeysNotInItsForm()
    {
        const QString path = jar("y.jar", "other bytes");
        const auto platform = std::make_shared<FakePlatform>(m_net->server()->url("/fake").toString());
        // A SHA-512 digest is no key of a platform that knows files by SHA-1.
        EnsureMetadataTask task(*m_net->context(), QHash<QString, Resource*>{{sha512Of(path), resource(path)}},
                                indexDir(), platform);
        Outcomes outcomes(task);
        QVERIFY(runToEnd(&task));
        QCOMPARE(outcomes.names(outcomes.failed), QStringList{"y.jar"});
        QCOMPARE(outcomes.succeeded.size(), 1);
        // Looks at the whole server and not at one fake, so a request to any platform would be
        // noticed.
        QVERIFY(m_net->server()->requests().isEmpty());
    }

    void aLoadedModFolderReadsTheWrittenMetadataBack()
    {
        // Writes a real archive, because the folder model has to parse these files, whereas plain
        // bytes are enough where files are merely hashed. A single arg() call fills both places
        // marked %1. A failing QVERIFY leaves the lambda and not the test.
        const auto fabricJar = [this](const QString& name, const QString& id) {
            const QByteArray json =
                QString(R"({"schemaVersion":1,"id":"%1","version":"1","name":"%1"})").arg(id).toUtf8();
            QVERIFY(
                ArchiveFixture::write(m_mods.filePath(name), {ArchiveFixture::file("fabric.mod.json", json)}, "zip"));
        };
        fabricJar("known.jar", "known");
        fabricJar("other.jar", "other");
        m_known->knowFile(sha512Of(m_mods.filePath("known.jar")), modrinthVersion("vk", "pk"));
        m_known->knowProject(ModrinthFixtures::project("pk", "known-mod", "Known"));
        m_known->serve();

        ModFolderModel folder(m_mods, nullptr, true, false);
        const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
        folder.setPlatforms(&platforms);
        // The mods have to be loaded first, as the task works on the model's own objects.
        QVERIFY(loadParsed(folder, 2));
        QList<Resource*> mods;
        for (Mod* mod : folder.allMods())
            mods.append(mod);
        // Takes the index folder from the model, so the records land where its next load will look
        // for them.
        EnsureMetadataTask task(*m_net->context(), mods, folder.indexDir(),
                                builtIn(ModPlatform::ResourceProvider::MODRINTH), 2);
        Outcomes outcomes(task);
        QVERIFY(runHashes(task));
        QVERIFY(runToEnd(&task));
        QCOMPARE(outcomes.names(outcomes.ready), QStringList{"known.jar"});
        QCOMPARE(outcomes.names(outcomes.failed), QStringList{"other.jar"});

        // The folder pairs the file with the new metadata on its next load.
        QVERIFY(loadParsed(folder, 2));
        QStringList providers;
        for (Mod* mod : folder.allMods())
            providers.append(mod->fileinfo().fileName() + "=" + mod->provider());
        providers.sort();
        QCOMPARE(providers, (QStringList{"known.jar=Modrinth", "other.jar=Unknown"}));
    }

private:
    // Loads the folder and waits in two stages, since the list is complete before the archives in
    // it have been parsed. Each stage waits up to ten seconds; false means that the update did not
    // start, did not end or left a mod unparsed.
    static bool loadParsed(ModFolderModel& folder, int count)
    {
        QSignalSpy finished(&folder, &ResourceFolderModel::updateFinished);
        // The signal may already have come during update(), in which case waiting for another one
        // would run into the time limit.
        if (!folder.update() || !(finished.size() > 0 || finished.wait(10000)))
            return false;
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            const QList<Mod*> mods = folder.allMods();
            // The count has to be checked too, because all_of is true for an empty list.
            if (mods.size() == count &&
                std::all_of(mods.cbegin(), mods.cend(), [](const Mod* mod) { return mod->valid(); }))
                return true;
            // Runs the event loop, through which the parsed details reach the model; a plain sleep
            // would hold them up.
            QTest::qWait(20);
        }
        return false;
    }

    // The content does not have to be an archive, since the task only hashes it. Equal bytes make
    // equal digests, so tests choose them to make files the same or different.
    QString jar(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_mods.filePath(name);
        writeFile(path, bytes);
        return path;
    }
    QDir indexDir() const { return QDir(m_mods.filePath(".index")); }

    // Takes a full path or a name in the mods folder and gives back the same object for the same
    // file, so that a test can look at what the task did to it. The file need not exist: a name
    // that was never written gives a resource whose hashing fails.
    Resource* resource(const QString& pathOrName)
    {
        const QString path = QFileInfo(pathOrName).isAbsolute() ? pathOrName : m_mods.filePath(pathOrName);
        for (const auto& existing : m_resources) {
            if (existing->fileinfo().absoluteFilePath() == QFileInfo(path).absoluteFilePath())
                return existing.get();
        }
        auto made = sharedFixtureRecord<Resource>(path);
        // Starts out as a file without a record, so that a status of INSTALLED afterwards can only
        // come from the task.
        made->setStatus(ResourceStatus::NO_METADATA);
        m_resources.append(made);
        return made.get();
    }
    // Lists the files that are in the folder now, sorted by name, which fixes the order the task
    // gets them in. The index is a folder and so is left out.
    QList<Resource*> folderResources()
    {
        QList<Resource*> result;
        for (const QString& name : m_mods.entryList(QDir::Files, QDir::Name))
            result.append(resource(name));
        return result;
    }

    // Optional members let init() build a fresh fixture for each row and cleanup() choose the
    // order in which the old ones go.
    std::optional<QTemporaryDir> m_dir;
    QDir m_mods;
    std::optional<NetTestFixture> m_net;
    std::optional<FakeModrinthApi> m_modrinth;
    std::optional<FakeCurseForgeApi> m_curseForge;
    std::optional<KnownFiles> m_known;
    // Keeps the resources alive. Tasks and tests hold plain pointers to them, so the list is
    // cleared only in cleanup(), when the task of the test function is already gone.
    QList<Resource::Ptr> m_resources;
};

// The moc output is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
QUILL_TEST(EnsureMetadataTaskTest)
#include "EnsureMetadataTaskTest.moc"
