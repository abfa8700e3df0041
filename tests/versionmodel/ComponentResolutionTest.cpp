/*
 * Runs component lists through resolution against a fake metadata server and a pack folder. Before
 * each test init publishes a small index of game, mappings and loader, and creates a new pack. A
 * test then writes patch files and the pack file, and starts the resolution either directly with
 * runTask or through PackProfile::reload. It looks at the failure text, the problems on the
 * components, the order of the list or the merged launch profile. A resolution may end inside the
 * starting call or later from the event loop, so the helpers look at the state first and wait only
 * if needed.
 */
#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include "ComponentTestData.h"
#include "FakeMetaFixture.h"
#include "PackFixture.h"
#include "PackRead.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "filesystem/FileIO.h"
#include "meta/Index.h"
#include "versionmodel/ComponentUpdateTask.h"

namespace {
QJsonObject library(const QString& name)
{
    return {{"name", name}};
}

// Keeps the row order, which the tests compare because it decides how version files are merged and
// where an added component lands.
QStringList uids(PackProfile& profile)
{
    QStringList result;
    for (int row = 0; row < profile.rowCount(); ++row)
        result.append(profile.getComponent(row)->getID());
    return result;
}
}  // namespace

// Binding a component list to its local patch files and metadata versions, checking and resolving the
// requirements, and merging the bound version files into the launch profile.
class ComponentResolutionTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeMetaFixture> m_fake;
    // Taken from m_fake once the server has started, and set again by init for each test. It is of
    // no use after cleanup has destroyed m_fake.
    FakeMetaServer* m_meta = nullptr;
    std::unique_ptr<PackFixture> m_pack;

    MetaTestEnvironment* env() const { return m_fake->env(); }
    // A launcher restart: only what was stored on disk is known.
    // A launcher restart: the list resolves against the new index.
    void restart()
    {
        m_fake->restart();
        // The pack still holds the context from before the restart, so it has to be given the new
        // one or it would go on resolving against the old index.
        m_pack->metadata = m_fake->env()->context();
    }
    // Loads a version while the server can still answer, so that an offline run after restart()
    // finds it on disk.
    void cacheLocally(const QString& uid, const QString& version)
    {
        QVERIFY(env()->loadVersion(uid, version)->isLoaded());
    }
    // The file name comes from the uid argument, not from the document. A test can therefore store
    // a patch whose own "uid" says something else.
    void writePatch(const QString& uid, const QJsonObject& file)
    {
        QVERIFY(QDir().mkpath(m_pack->path("patches")));
        writeFixtureFile(m_pack->path("patches/" + uid + ".json"), QJsonDocument(file).toJson());
    }
    // Runs a task over the loaded list and returns its failure text, or "ok".
    QString runTask(Net::Mode netmode)
    {
        const auto loaded = readPack(*m_pack->profile);
        // A list that can't be read gives its own error text, so a broken fixture is not mistaken
        // for a resolution result.
        if (!loaded.success)
            return loaded.error;
        ComponentUpdateTask task(ComponentUpdateTask::Mode::Resolution, netmode, m_pack->profile.get());
        // Both spies have to exist before start(), since an offline task can end inside that call
        // and its signals would be missed.
        QSignalSpy finished(&task, &Task::finished);
        QSignalSpy failed(&task, &Task::failed);
        task.start();
        // Waiting on a spy counts only new signals, so a finish that has already come in is
        // checked for first; otherwise the wait would run its full ten seconds.
        if (finished.isEmpty() && !finished.wait(10000))
            return "timed out";
        // The reason is the first argument of the failed signal. No such signal means success.
        return failed.isEmpty() ? QString("ok") : failed.first().first().toString();
    }
    // Tells only that nothing is running any more, not how it ended. Tests that care about the
    // outcome also watch a signal or ask the task.
    bool waitForCurrentTask()
    {
        // The profile lets go of its task when that ends, so having none counts as finished. The
        // local copy of the pointer keeps the task alive during the wait.
        const auto task = m_pack->profile->getCurrentTask();
        if (!task)
            return true;
        QSignalSpy finished(task.get(), &Task::finished);
        return task->isFinished() || finished.wait(10000);
    }

private Q_SLOTS:
    void init()
    {
        m_fake = std::make_unique<FakeMetaFixture>();
        QVERIFY(m_fake->startServer());
        m_meta = m_fake->meta();
        m_meta->addPackage("net.minecraft", "Minecraft");
        // Both game versions bring game-lib 1.0. The loader below brings 2.0 of the same library,
        // which gives the merge test something to replace.
        for (const QString version : {"1.20.1", "1.20.4"}) {
            m_meta->addVersion("net.minecraft",
                               {version,
                                "release",
                                "2023-06-12T13:25:51+00:00",
                                version == "1.20.1",
                                {},
                                QJsonObject{{"name", "Minecraft"},
                                            {"mainClass", "net.minecraft.client.Main"},
                                            {"libraries", QJsonArray{library("org.example:game-lib:1.0")}}}});
        }
        m_meta->addPackage("net.fabricmc.intermediary", "Intermediary Mappings");
        // These mappings are tied to exactly one game version. That tie is what lets a resolution
        // choose 1.20.1 for a component that was asked for without a version.
        m_meta->addVersion(
            "net.fabricmc.intermediary",
            {"1.20.1", "release", "2023-06-12T13:25:51+00:00", true, QJsonArray{requirement("net.minecraft", "1.20.1")},
             QJsonObject{{"name", "Intermediary Mappings"}, {"volatile", true}}});
        m_meta->addPackage("net.fabricmc.fabric-loader", "Fabric Loader");
        // The loader needs the mappings but names no version of them, so the version has to be
        // worked out from the rest of the list.
        m_meta->addVersion("net.fabricmc.fabric-loader",
                           {"0.14.21", "release", "2023-06-12T13:25:51+00:00", true,
                            QJsonArray{requirement("net.fabricmc.intermediary")},
                            QJsonObject{{"name", "Fabric Loader"},
                                        {"mainClass", "net.fabricmc.loader.Launch"},
                                        {"libraries", QJsonArray{library("org.example:game-lib:2.0"),
                                                                 library("net.fabricmc:loader:0.14.21")}}}});
        // The order counts: the index is published first, then the launcher side is restarted
        // against it, and only then does the pack take its context.
        m_meta->publish();
        m_fake->restart();
        m_pack = std::make_unique<PackFixture>();
        m_pack->metadata = m_fake->env()->context();
    }
    void cleanup()
    {
        // The pack goes first because it holds a context that comes from the environment of
        // m_fake.
        m_pack.reset();
        m_fake.reset();
    }

    // "failure" is the text of the whole run and "problemOfA" the text expected on test.a. The two
    // are independent: a run can succeed and still leave a warning on the component.
    void checksReportTheirFailures_data()
    {
        QTest::addColumn<QByteArray>("pack");
        QTest::addColumn<QJsonObject>("patchA");
        QTest::addColumn<QJsonObject>("patchB");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("problemOfA");

        // The name is the uid in capitals, so a message shows which of the two it used: "TEST.A"
        // for a listed component, "test.c" for one that is absent and known by uid alone.
        auto patch = [](const QString& uid, const QJsonArray& requirements) {
            return QJsonObject{{"formatVersion", 1},
                               {"uid", uid},
                               {"name", uid.toUpper()},
                               {"version", "1"},
                               {"requires", requirements}};
        };
        const QByteArray twoPatches = packOf({QJsonObject{{"uid", "test.a"}}, QJsonObject{{"uid", "test.b"}}});
        QTest::newRow("satisfied") << twoPatches << patch("test.a", {requirement("test.b", "1")}) << patch("test.b", {})
                                   << "ok"
                                   << "";
        // test.c is not in the list, and an offline run adds nothing, so even a mere suggestion of
        // 2.0 ends the run as unresolved.
        QTest::newRow("missing requirement")
            << twoPatches << patch("test.a", {requirement("test.c", {}, "2.0")}) << patch("test.b", {})
            << "Instance has unresolved dependencies while loading/checking for launch."
            << "TEST.A is missing requirement test.c 2.0";
        // 3.2.2 and 3.3.1 are both exact, so no version of test.c can meet the two. This is
        // reported as a conflict, not as a missing component.
        QTest::newRow("two exact versions") << twoPatches << patch("test.a", {requirement("test.c", "3.2.2")})
                                            << patch("test.b", {requirement("test.c", "3.3.1")})
                                            << "Conflicting requirements detected during dependency checking!"
                                            << "TEST.A is missing requirement test.c 3.2.2";
        // test.b is listed as version 1 while exactly 2 is required, which fails the run.
        QTest::newRow("listed with another version")
            << twoPatches << patch("test.a", {requirement("test.b", "2")}) << patch("test.b", {})
            << "Instance has conflicting dependencies."
            << "TEST.B, a dependency of this component, is not the required version 2";
        // The same mismatch against a suggested version is only noted on the component, and the
        // run succeeds.
        QTest::newRow("suggested version differs")
            << twoPatches << patch("test.a", {requirement("test.b", {}, "2")}) << patch("test.b", {}) << "ok"
            << "TEST.B, a dependency of this component, is not the suggested version 2";
        const QString notHeld = "Could not download metadata for %1 %2. Please change the version or try again later.";
        // Nothing has been cached, so the offline run has no file for 9.9. The message falls back
        // to the uid because the list entry has no cached name.
        QTest::newRow("version unknown") << packOf({QJsonObject{{"uid", "test.a"}},
                                                    QJsonObject{{"uid", "net.minecraft"}, {"version", "9.9"}}})
                                         << patch("test.a", {}) << QJsonObject() << notHeld.arg("net.minecraft", "9.9")
                                         << "";
        // Each component without a file gets a line of its own, in list order, and the healthy
        // test.a between them is skipped. The first is called by its "cachedName", the second by
        // its uid.
        QTest::newRow("two versions unknown")
            << packOf({QJsonObject{{"uid", "net.minecraft"}, {"version", "9.9"}, {"cachedName", "Minecraft"}},
                       QJsonObject{{"uid", "test.a"}}, QJsonObject{{"uid", "org.example.unknown"}, {"version", "2"}}})
            << patch("test.a", {}) << QJsonObject()
            << notHeld.arg("Minecraft", "9.9") + "\n" + notHeld.arg("org.example.unknown", "2") << "";
    }

    void checksReportTheirFailures()
    {
        QFETCH(QByteArray, pack);
        QFETCH(QJsonObject, patchA);
        QFETCH(QJsonObject, patchB);
        QFETCH(QString, failure);
        QFETCH(QString, problemOfA);
        writePatch("test.a", patchA);
        // An empty object means that the row has no test.b, neither as a patch file nor in its
        // list.
        if (!patchB.isEmpty())
            writePatch("test.b", patchB);
        m_pack->writePack(pack);

        QCOMPARE(runTask(Net::Mode::Offline), failure);
        const auto a = m_pack->profile->getComponent("test.a");
        // Without an expected text the component must be free of problems; with one it may have
        // others beside it, so only its presence is checked.
        if (problemOfA.isEmpty())
            QVERIFY2(a->getProblems().isEmpty(), qPrintable(problemTexts(*a).join('\n')));
        else
            QVERIFY2(problemTexts(*a).contains(problemOfA), qPrintable(problemTexts(*a).join('\n')));
    }

    // A broken library yields no file; the component shows why, and the launch profile names the ones a launch
    // would use.
    void brokenLibrariesAreReportedByTheComponent_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("entry");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<bool>("usedByLaunch");

        // The common start of the messages about addresses; each row adds the address just as its
        // document gives it.
        const QString notWeb = "Library org.example:bad:1 has an address that is not a web address: ";
        const QJsonObject fileArtifact{
            {"name", "org.example:bad:1"},
            {"downloads",
             QJsonObject{{"artifact", QJsonObject{{"url", "file:///etc/passwd"}, {"sha1", ""}, {"size", 1}}}}}};
        QTest::newRow("file artifact") << "libraries" << QJsonValue(QJsonArray{fileArtifact})
                                       << notWeb + "file:///etc/passwd" << true;
        // The repository address itself is refused and shown, not the file path that would be
        // built from it.
        QTest::newRow("file repository") << "libraries"
                                         << QJsonValue(QJsonArray{
                                                QJsonObject{{"name", "org.example:bad:1"}, {"url", "file:///etc/"}}})
                                         << notWeb + "file:///etc/" << true;
        QTest::newRow("file absolute address as main jar")
            << "mainJar" << QJsonValue(QJsonObject{{"name", "org.example:bad:1"}, {"OVX-absoluteUrl", "file:///x.jar"}})
            << notWeb + "file:///x.jar" << true;
        // The name climbs out of the library folder with "..", so it is refused although no
        // address is involved.
        QTest::newRow("agent whose file name leaves the folder")
            << "+agents"
            << QJsonValue(QJsonArray{QJsonObject{{"name", "org.example:bad:1"}, {"OVX-filename", "../../evil.jar"}}})
            << "Library org.example:bad:1 names a file outside the library folder." << true;
        QTest::newRow("maven file") << "mavenFiles"
                                    << QJsonValue(QJsonArray{
                                           QJsonObject{{"name", "org.example:bad:1"}, {"url", "ftp://repo.example/"}}})
                                    << notWeb + "ftp://repo.example/" << true;
        // The rule allows the library on osx only, while the test runs as linux. The component
        // still reports the fault, but a launch here would not use the file.
        QTest::newRow("broken but not for this system")
            << "libraries"
            << QJsonValue(QJsonArray{QJsonObject{
                   {"name", "org.example:bad:1"},
                   {"url", "file:///etc/"},
                   {"rules", QJsonArray{QJsonObject{{"action", "allow"}, {"os", QJsonObject{{"name", "osx"}}}}}}}})
            << notWeb + "file:///etc/" << false;
        // An empty address is not a wrong one, so nothing is reported. The last column plays no
        // part in this row, because the test returns before looking at it.
        const QJsonObject emptyArtifact{
            {"name", "org.example:made-by-installer:1"},
            {"downloads", QJsonObject{{"artifact", QJsonObject{{"url", ""}, {"sha1", ""}, {"size", 1}}}}}};
        QTest::newRow("artifact without address is not broken")
            << "libraries" << QJsonValue(QJsonArray{emptyArtifact}) << QString() << true;
    }
    void brokenLibrariesAreReportedByTheComponent()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, entry);
        QFETCH(QString, problem);
        QFETCH(bool, usedByLaunch);
        // A fixed system makes the osx rule give the same answer on whatever machine runs the
        // tests.
        m_pack->context.system = "linux";
        m_pack->context.javaRealArchitecture = "amd64";
        // The row's key decides which list the entry goes under, so the same check covers
        // libraries, main jar, agents and maven files.
        writePatch("test.a", {{"formatVersion", 1}, {"uid", "test.a"}, {"version", "1"}, {key, entry}});
        m_pack->writePack(packOf({QJsonObject{{"uid", "test.a"}}}));
        // A broken library does not fail the resolution. It is left to the problems checked below
        // to make it known.
        QCOMPARE(runTask(Net::Mode::Offline), QString("ok"));

        const auto component = m_pack->profile->getComponent("test.a");
        const auto profile = m_pack->profile->getProfile();
        QVERIFY(profile);
        QStringList used;
        for (const PatchProblem& found : profile->usedLibraryProblems())
            used.append(found.description);
        if (problem.isEmpty()) {
            QVERIFY2(component->getProblems().isEmpty(), qPrintable(problemTexts(*component).join('\n')));
            QCOMPARE(used, QStringList());
            return;
        }
        // Exactly one problem is expected, so the same library must not be reported twice by one
        // component.
        QCOMPARE(problemTexts(*component), QStringList{problem});
        QCOMPARE(int(component->getProblemSeverity()), int(ProblemSeverity::Error));
        // The profile's own severity is Error even when the broken library isn't meant for this
        // system. Only usedLibraryProblems separates what a launch would really touch.
        QCOMPARE(int(profile->getProblemSeverity()), int(ProblemSeverity::Error));
        QCOMPARE(used, usedByLaunch ? QStringList{problem} : QStringList());
    }

    // Whether the resolution ends inside start() or later, its outcome reaches the caller of reload: as the
    // reload's own failure, or through the task it leaves to follow.
    // A launch resolves the list each time; when that finds what the file already says, nothing is written,
    // so the launch waits for no disk.
    void resolvingAnUnchangedListLeavesNothingToSave()
    {
        writePatch("test.a", {{"formatVersion", 1},
                              {"uid", "test.a"},
                              {"name", "A"},
                              {"version", "1"},
                              {"requires", QJsonArray{requirement("test.b", "1")}}});
        writePatch("test.b", {{"formatVersion", 1}, {"uid", "test.b"}, {"name", "B"}, {"version", "1"}});
        m_pack->writePack(packOf({QJsonObject{{"uid", "test.a"}}, QJsonObject{{"uid", "test.b"}}}));
        QCOMPARE(runTask(Net::Mode::Offline), QString("ok"));
        // The first resolution fills in the cached names and versions.
        QVERIFY(m_pack->profile->saveIsScheduled());
        // The pending save has to be written out before the rounds below, or saveIsScheduled would
        // still answer for the first resolution. The spy comes before saveNow so that a quick save
        // is not missed.
        QSignalSpy saved(m_pack->profile.get(), &PackProfile::saved);
        m_pack->profile->saveNow();
        QVERIFY(saved.wait(10000));

        // The second round shows that a resolution without changes leaves nothing behind that
        // would make the next one want to save.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(runTask(Net::Mode::Offline), QString("ok"));
            QVERIFY(!m_pack->profile->saveIsScheduled());
        }
    }

    // A problem is no part of the list file: finding it again at each launch writes nothing, though its row shows
    // it each time.
    void aProblemFoundAgainLeavesNothingToSave()
    {
        // test.b is listed as version 1 against a suggested 2, which gives a warning at each
        // resolution without failing the run.
        writePatch("test.a", {{"formatVersion", 1},
                              {"uid", "test.a"},
                              {"name", "A"},
                              {"version", "1"},
                              {"requires", QJsonArray{requirement("test.b", {}, "2")}}});
        writePatch("test.b", {{"formatVersion", 1}, {"uid", "test.b"}, {"name", "B"}, {"version", "1"}});
        m_pack->writePack(packOf({QJsonObject{{"uid", "test.a"}}, QJsonObject{{"uid", "test.b"}}}));
        QCOMPARE(runTask(Net::Mode::Offline), QString("ok"));
        QSignalSpy saved(m_pack->profile.get(), &PackProfile::saved);
        m_pack->profile->saveNow();
        QVERIFY(saved.wait(10000));

        for (int round = 0; round < 2; ++round) {
            // A new spy for each round, so that a row change from the round before can't satisfy
            // the check.
            QSignalSpy rows(m_pack->profile.get(), &QAbstractItemModel::dataChanged);
            QCOMPARE(runTask(Net::Mode::Offline), QString("ok"));
            QVERIFY(!m_pack->profile->saveIsScheduled());
            QVERIFY(!rows.isEmpty());
            QCOMPARE(m_pack->profile->getComponent("test.a")->getProblemSeverity(), ProblemSeverity::Warning);
        }
    }

    // The rows are shared with checksReportTheirFailures, so reload has to give the same failure
    // text as a task run directly.
    void reloadReportsTheResolutionOutcome_data() { checksReportTheirFailures_data(); }
    void reloadReportsTheResolutionOutcome()
    {
        QFETCH(QByteArray, pack);
        QFETCH(QJsonObject, patchA);
        QFETCH(QJsonObject, patchB);
        QFETCH(QString, failure);
        writePatch("test.a", patchA);
        if (!patchB.isEmpty())
            writePatch("test.b", patchB);
        m_pack->writePack(pack);

        const PackProfile::Result result = m_pack->profile->reload(Net::Mode::Offline);
        QString outcome = result.success ? QString("ok") : result.error;
        // With a task left to follow, reload itself must have succeeded and the task supplies the
        // outcome. Without one the resolution is already over and the result of reload carries it.
        if (const auto task = m_pack->profile->getCurrentTask()) {
            QVERIFY(result.success);
            QSignalSpy finished(task.get(), &Task::finished);
            QVERIFY(task->isFinished() || finished.wait(10000));
            // Asked from the local pointer, since the profile may have dropped its own by the time
            // the task is finished.
            outcome = task->wasSuccessful() ? QString("ok") : task->failReason();
        }
        QCOMPARE(outcome, failure);
        // The list itself loaded either way.
        QVERIFY(m_pack->profile->getComponent("test.a"));
    }

    void onlineResolutionAddsTheMissingMappingsForTheGameVersion()
    {
        // The mappings are missing from this list on purpose. The loader requires them without a
        // version, and their published 1.20.1 requires game 1.20.1, so that is the version to be
        // added.
        m_pack->writePack(packOf({
            QJsonObject{{"uid", "net.minecraft"}, {"version", "1.20.1"}, {"important", true}},
            QJsonObject{{"uid", "net.fabricmc.fabric-loader"}, {"version", "0.14.21"}},
        }));
        QVERIFY(m_pack->profile->reload(Net::Mode::Online).success);
        const auto task = m_pack->profile->getCurrentTask();
        QVERIFY(task);
        // waitForCurrentTask doesn't say how the task ended, so success is counted separately. The
        // online task needs the event loop to get its answers, which leaves time to attach the
        // spy.
        QSignalSpy succeeded(task.get(), &Task::succeeded);
        QVERIFY(waitForCurrentTask());
        QCOMPARE(succeeded.size(), 1);
        QVERIFY(m_pack->profile->getCurrentTask() == nullptr);

        // The added component is placed just before the loader that needs it, not at the end of
        // the list.
        QCOMPARE(uids(*m_pack->profile),
                 QStringList({"net.minecraft", "net.fabricmc.intermediary", "net.fabricmc.fabric-loader"}));
        const auto added = m_pack->profile->getComponent("net.fabricmc.intermediary");
        QCOMPARE(added->getVersion(), QString("1.20.1"));
        // The mark tells a component that was pulled in by a requirement from one that was listed
        // by choice.
        QVERIFY(added->m_dependencyOnly);
        // The list now has a row that the file lacks, so it must be written.
        QVERIFY(m_pack->profile->saveIsScheduled());
    }

    // Loads started together share the package index; a component added later reuses the lists fetched.
    void onlineResolutionFetchesEachDocumentOnce()
    {
        m_pack->writePack(packOf({
            QJsonObject{{"uid", "net.minecraft"}, {"version", "1.20.1"}, {"important", true}},
            QJsonObject{{"uid", "net.fabricmc.fabric-loader"}, {"version", "0.14.21"}},
        }));
        // Starting up in init may already have made requests; they must not count towards the
        // numbers below.
        m_fake->http()->clearLog();
        QVERIFY(m_pack->profile->reload(Net::Mode::Online).success);
        QVERIFY(waitForCurrentTask());
        QCOMPARE(uids(*m_pack->profile).size(), 3);

        QCOMPARE(m_meta->requestCount("index.json"), 1);
        for (const QString uid : {"net.minecraft", "net.fabricmc.intermediary", "net.fabricmc.fabric-loader"}) {
            QCOMPARE(m_meta->requestCount(uid + "/index.json"), 1);
            // The version is read from the resolved list, because the mappings were not in the
            // pack file and got theirs only from the resolution.
            const QString version = m_pack->profile->getComponent(uid)->getVersion();
            QCOMPARE(m_meta->requestCount(uid + '/' + version + ".json"), 1);
        }
        // One package index, three version lists and three version files make 7. The total also
        // catches requests for documents that the loop does not name.
        QCOMPARE(m_meta->totalRequests(), 7);
    }

    void onlineResolutionNamesTheVersionThatCouldNotBeDownloaded()
    {
        // The game version can be fetched and the loader's 0.99 was never published, so the text
        // must name the loader alone.
        m_pack->writePack(packOf({
            QJsonObject{{"uid", "net.minecraft"}, {"version", "1.20.1"}},
            QJsonObject{{"uid", "net.fabricmc.fabric-loader"}, {"version", "0.99"}},
        }));
        QCOMPARE(runTask(Net::Mode::Online),
                 QString("Component metadata update task failed while downloading from remote server:\n"
                         "Could not download metadata for net.fabricmc.fabric-loader 0.99. Please change the "
                         "version or try again later."));
    }

    // Two patches require test.c, which is not listed. Their requirements are merged first, and
    // the version added is the one the merged requirement asks for.
    void mergedRequirementChoosesTheAddedVersion_data()
    {
        QTest::addColumn<QJsonObject>("requiredByA");
        QTest::addColumn<QJsonObject>("requiredByB");
        QTest::addColumn<QString>("added");

        // Versions are compared part by part as numbers: 10 is more than 2, so 1.10 beats 1.2
        // although plain text order would say the opposite. The next row swaps the two to show
        // that the order of meeting them does not matter.
        QTest::newRow("higher suggestion wins")
            << requirement("test.c", {}, "1.2") << requirement("test.c", {}, "1.10") << "1.10";
        QTest::newRow("higher suggestion wins when met first")
            << requirement("test.c", {}, "1.10") << requirement("test.c", {}, "1.2") << "1.10";
        // "1.10+a" and "1.10+b" rank as equal, and in a tie the one met later replaces the
        // earlier.
        QTest::newRow("equal suggestions keep the later text")
            << requirement("test.c", {}, "1.10+a") << requirement("test.c", {}, "1.10+b") << "1.10+b";
        // An exact version is binding while a suggestion is not, so 1.2 stays even though 1.10 is
        // higher.
        QTest::newRow("exact version over a higher suggestion")
            << requirement("test.c", "1.2") << requirement("test.c", {}, "1.10") << "1.2";
    }

    void mergedRequirementChoosesTheAddedVersion()
    {
        QFETCH(QJsonObject, requiredByA);
        QFETCH(QJsonObject, requiredByB);
        QFETCH(QString, added);
        m_meta->addPackage("test.c", "Test C");
        // All candidates are published, so the result depends on the merge and not on what happens
        // to be available.
        for (const QString version : {"1.2", "1.10", "1.10+a", "1.10+b"})
            m_meta->addVersion("test.c", {version});
        m_meta->publish();
        const auto writeRequirer = [this](const QString& uid, const QJsonObject& required) {
            writePatch(uid, {{"formatVersion", 1}, {"uid", uid}, {"version", "1"}, {"requires", QJsonArray{required}}});
        };
        writeRequirer("test.a", requiredByA);
        writeRequirer("test.b", requiredByB);
        m_pack->writePack(packOf({QJsonObject{{"uid", "test.a"}}, QJsonObject{{"uid", "test.b"}}}));

        QCOMPARE(runTask(Net::Mode::Online), QString("ok"));
        // test.c goes before the first component that requires it, here at the top of the list.
        QCOMPARE(uids(*m_pack->profile), QStringList({"test.c", "test.a", "test.b"}));
        QCOMPARE(m_pack->profile->getComponent("test.c")->getVersion(), added);
    }

    // Each side of a known conflict gets a warning of its own that starts with its own name, hence
    // the two texts.
    void knownLoaderConflictsAreWarnedAbout_data()
    {
        QTest::addColumn<bool>("quiltIsLocal");
        QTest::addColumn<QStringList>("forgeProblems");
        QTest::addColumn<QStringList>("quiltProblems");

        const QString forgeWithQuilt =
            "Forge and Quilt Loader are known to not work together. It is recommended to remove one of them.";
        const QString quiltWithForge =
            "Quilt Loader and Forge are known to not work together. It is recommended to remove one of them.";
        QTest::newRow("both from the index") << false << QStringList{forgeWithQuilt} << QStringList{quiltWithForge};
        // A loader that comes from a local patch file is not held against the others, so Forge
        // stays without a warning. The local loader itself is still checked and warned about
        // Forge.
        QTest::newRow("a local loader is not blamed") << true << QStringList{} << QStringList{quiltWithForge};
    }

    void knownLoaderConflictsAreWarnedAbout()
    {
        QFETCH(bool, quiltIsLocal);
        QFETCH(QStringList, forgeProblems);
        QFETCH(QStringList, quiltProblems);
        m_meta->addPackage("net.minecraftforge", "Forge");
        m_meta->addVersion(
            "net.minecraftforge",
            {"47.2.0", "release", "2023-06-12T13:25:51+00:00", true, {}, QJsonObject{{"name", "Forge"}}});
        m_meta->addPackage("org.quiltmc.quilt-loader", "Quilt Loader");
        m_meta->addVersion(
            "org.quiltmc.quilt-loader",
            {"0.19.0", "release", "2023-06-12T13:25:51+00:00", true, {}, QJsonObject{{"name", "Quilt Loader"}}});
        m_meta->publish();
        // The patch has the same name and version as the published one, so the only difference
        // between the two rows is where the file comes from.
        if (quiltIsLocal)
            writePatch("org.quiltmc.quilt-loader", {{"formatVersion", 1},
                                                    {"uid", "org.quiltmc.quilt-loader"},
                                                    {"name", "Quilt Loader"},
                                                    {"version", "0.19.0"}});
        m_pack->writePack(packOf({QJsonObject{{"uid", "net.minecraftforge"}, {"version", "47.2.0"}},
                                  QJsonObject{{"uid", "org.quiltmc.quilt-loader"}, {"version", "0.19.0"}}}));

        // Only a warning: the run still succeeds.
        QCOMPARE(runTask(Net::Mode::Online), QString("ok"));
        QCOMPARE(problemTexts(*m_pack->profile->getComponent("net.minecraftforge")), forgeProblems);
        QCOMPARE(problemTexts(*m_pack->profile->getComponent("org.quiltmc.quilt-loader")), quiltProblems);
        QCOMPARE(int(m_pack->profile->getComponent("net.minecraftforge")->getProblemSeverity()),
                 int(forgeProblems.isEmpty() ? ProblemSeverity::None : ProblemSeverity::Warning));
    }

    void reloadKeepsATaskOfTheSameModeAndQuietlyReplacesTheOther()
    {
        m_pack->writePack(packOf({QJsonObject{{"uid", "net.minecraft"}, {"version", "1.20.1"}}}));
        // The answer of the server can come in only through the event loop, so this task is still
        // running when the next reload is called.
        QVERIFY(m_pack->profile->reload(Net::Mode::Online).success);
        const auto online = m_pack->profile->getCurrentTask();
        QVERIFY(online && online->isRunning());
        QVERIFY(m_pack->profile->reload(Net::Mode::Online).success);
        // The same task object must still be there: a second online reload joins the one under way
        // and does not start the downloads again.
        QVERIFY(m_pack->profile->getCurrentTask() == online);

        // Attached before the offline reload, because the replaced task may end inside that call.
        // For the same reason the check below accepts a signal that has already arrived.
        QSignalSpy onlineFinished(online.get(), &Task::finished);
        // Nothing is cached yet, so the offline task ends failed at once.
        QVERIFY(m_pack->profile->reload(Net::Mode::Offline).success);
        QVERIFY(m_pack->profile->getCurrentTask() != online);
        QVERIFY(onlineFinished.size() == 1 || onlineFinished.wait(10000));
        // Being replaced counts as not having succeeded, so whoever waits for the old task is not
        // told that the list was resolved.
        QVERIFY(!online->wasSuccessful());
        // Lets the replacement end before cleanup takes the pack and the server away.
        QVERIFY(waitForCurrentTask());
    }

    void reloadSavesPendingChangesAndRefusesABrokenPack()
    {
        m_pack->writePack(packOf({QJsonObject{{"uid", "test.a"}}}));
        writePatch("test.a", {{"formatVersion", 1}, {"uid", "test.a"}, {"version", "1"}});
        QVERIFY(readPack(*m_pack->profile).success);
        // This change exists in memory only, with a save pending. If reload read the file without
        // writing first, the component would come back enabled.
        QVERIFY(m_pack->profile->getComponent("test.a")->setEnabled(false));
        QVERIFY(m_pack->profile->saveIsScheduled());
        QVERIFY(m_pack->profile->reload(Net::Mode::Offline).success);
        // The patch file is read on the pool.
        QVERIFY(waitForCurrentTask());
        // Looks at the file, and the next line at the list read from it, so the change is seen to
        // survive both the save and the read.
        QVERIFY(m_pack->readPack().value("components").toArray().at(0).toObject().value("disabled").toBool());
        QVERIFY(!m_pack->profile->getComponent("test.a")->isEnabled());

        // The checks just made leave a save pending; it would overwrite the broken file.
        QSignalSpy saved(m_pack->profile.get(), &PackProfile::saved);
        m_pack->profile->saveNow();
        QVERIFY(saved.wait(10000));
        m_pack->writePack("{ not json");
        // The file is read on the pool: its failure ends the resolution, with the words the player is shown.
        QSignalSpy readFailed(m_pack->profile.get(), &PackProfile::readFailed);
        QVERIFY(m_pack->profile->reload(Net::Mode::Offline).success);
        // Fetched now because the profile no longer has it once the read has failed; the local
        // pointer is what the reason is asked from.
        const auto task = m_pack->profile->getCurrentTask();
        QVERIFY(task);
        QVERIFY(waitForCurrentTask());
        QVERIFY(!task->wasSuccessful());
        const QString damaged("Couldn't parse ovx-pack.json as json: the file is damaged");
        QCOMPARE(task->failReason(), damaged);
        // The signal comes once and carries the same text as the task, so a listener to either
        // shows the same message.
        QCOMPARE(readFailed.size(), 1);
        QCOMPARE(readFailed.first().first().toString(), damaged);
        QVERIFY(m_pack->profile->getCurrentTask() == nullptr);
        // A failed read leaves the list as it was; it is neither emptied nor half replaced.
        QCOMPARE(uids(*m_pack->profile), QStringList({"test.a"}));
    }

    void offlineReloadMergesCachedAndLocalVersionsInListOrder()
    {
        // Each version is fetched once, and the restart then drops what is in memory. The offline
        // reload can use only what was stored on disk.
        cacheLocally("net.minecraft", "1.20.1");
        cacheLocally("net.fabricmc.intermediary", "1.20.1");
        cacheLocally("net.fabricmc.fabric-loader", "0.14.21");
        restart();
        // The document names another uid than the file and the list do. The list's uid has to win,
        // as the last part of this test checks on disk.
        writePatch("custom.agent", {{"formatVersion", 1},
                                    {"uid", "renamed.elsewhere"},
                                    {"name", "Custom"},
                                    {"version", "1"},
                                    {"libraries", QJsonArray{library("org.example:custom:1")}}});
        m_pack->writePack(packOf({
            QJsonObject{{"uid", "net.minecraft"}, {"version", "1.20.1"}, {"important", true}},
            QJsonObject{{"uid", "net.fabricmc.intermediary"}, {"version", "1.20.1"}, {"dependencyOnly", true}},
            QJsonObject{{"uid", "net.fabricmc.fabric-loader"}, {"version", "0.14.21"}},
            QJsonObject{{"uid", "custom.agent"}},
        }));
        // Cleared after the caching above, so that the count of 0 below covers the offline reload
        // alone.
        m_fake->http()->clearLog();

        const auto result = m_pack->profile->reload(Net::Mode::Offline);
        QVERIFY2(result.success, qPrintable(result.error));
        QVERIFY(waitForCurrentTask());
        QVERIFY(m_pack->profile->getCurrentTask() == nullptr);
        QCOMPARE(m_fake->http()->requests().size(), 0);
        QVERIFY(m_pack->profile->getComponent("net.fabricmc.fabric-loader")->m_loaded);

        const auto profile = m_pack->profile->getProfile();
        QVERIFY(profile);
        // Both the game and the loader set a main class. Files are merged in list order, so the
        // loader, coming later, has the last word.
        QCOMPARE(profile->getMainClass(), QString("net.fabricmc.loader.Launch"));
        QStringList libraries;
        for (const auto& entry : profile->getLibraries())
            libraries.append(entry->name().serialize());
        // The loader's newer game-lib replaces the game's in its place.
        QCOMPARE(libraries,
                 QStringList({"org.example:game-lib:2.0", "net.fabricmc:loader:0.14.21", "org.example:custom:1"}));
        // The merged profile is kept between calls; asking again without a change in between gives
        // the same object.
        QVERIFY(m_pack->profile->getProfile() == profile);
        for (int row = 0; row < m_pack->profile->rowCount(); ++row)
            QVERIFY2(m_pack->profile->getComponent(row)->getProblems().isEmpty(),
                     qPrintable(m_pack->profile->getComponent(row)->getID()));
        // A patch file naming another uid is corrected on disk.
        const auto patch = QJsonDocument::fromJson(readFixtureFile(m_pack->path("patches/custom.agent.json"))).object();
        QCOMPARE(patch.value("uid").toString(), QString("custom.agent"));

        QVERIFY(m_pack->profile->reload(Net::Mode::Offline).success);
        QVERIFY(waitForCurrentTask());
        // A reload has to throw the merged profile away, even when the list reads the same,
        // because the patch files may have changed.
        QVERIFY(m_pack->profile->getProfile() != profile);
    }
};

QUILL_TEST(ComponentResolutionTest)
#include "ComponentResolutionTest.moc"
