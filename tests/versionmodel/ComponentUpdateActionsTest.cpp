/*
 * Runs a real PackProfile against a fake metadata server on the loopback interface and checks
 * which components, versions and problems the update task leaves behind. A test writes a pack
 * file, reloads the profile to settle it, changes a version or edits the list, then follows the
 * current task to its end. init() publishes the shared package set, and tests that need more
 * versions add and publish them before their first reload. Delayed answers from the server hold a
 * task in the middle of a load, so that edits, destruction or a replacement land at a known point.
 */
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include "ComponentTestData.h"
#include "FakeMetaFixture.h"
#include "PackFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "filesystem/FileIO.h"
#include "tasks/DurableWrites.h"
#include "versionmodel/ComponentUpdateTask.h"

namespace {
// Starts from extra and writes uid and version last, so the arguments win over equal keys in
// extra.
QJsonObject listed(const QString& uid, const QString& version, const QJsonObject& extra = {})
{
    QJsonObject object = extra;
    object.insert("uid", uid);
    object.insert("version", version);
    return object;
}

// "uid version" per row.
QStringList rows(PackProfile& profile)
{
    QStringList result;
    for (int row = 0; row < profile.rowCount(); ++row) {
        const auto component = profile.getComponent(row);
        result.append(component->getID() + ' ' + component->getVersion());
    }
    return result;
}

// The component data starts with just a name; a caller can add further keys before the entry goes
// to addVersion, as init() does with "volatile".
FakeMetaServer::VersionEntry entry(const QString& name,
                                   const QString& version,
                                   const QJsonArray& requirements,
                                   bool recommended = true)
{
    FakeMetaServer::VersionEntry result;
    result.version = version;
    result.recommended = recommended;
    result.requirements = requirements;
    result.component = {{"name", name}};
    return result;
}
}  // namespace

// Carrying out the actions that edits leave on components, changing versions on request, and edits of the
// list while the update task waits for metadata.
class ComponentUpdateActionsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeMetaFixture> m_fake;
    // Both raw pointers belong to m_fake and are valid until cleanup() resets it.
    LoopbackHttpServer* m_http = nullptr;
    FakeMetaServer* m_meta = nullptr;
    std::unique_ptr<PackFixture> m_pack;

    // The failure text of the current task, "ok" on success, "none" when there is no task.
    QString followCurrentTask()
    {
        // Keeps its own reference, so the task stays alive here even if the profile drops or
        // replaces it during the wait.
        const auto task = m_pack->profile->getCurrentTask();
        if (!task)
            return "none";
        QSignalSpy finished(task.get(), &Task::finished);
        QSignalSpy failed(task.get(), &Task::failed);
        // Waiting on finished covers success and failure alike, and the failed spy then tells
        // which it was. A task that is already finished is not waited for, as its signal would not
        // come again and the full ten seconds would pass.
        if (!task->isFinished() && !finished.wait(10000))
            return "timed out";
        return failed.isEmpty() ? QString("ok") : failed.first().first().toString();
    }
    QString reloadAndFollow(Net::Mode netmode)
    {
        // When the pack cannot even be read there is no task to follow, so the reload's own error
        // becomes the outcome and tests compare one string in both cases.
        const auto result = m_pack->profile->reload(netmode);
        return result.success ? followCurrentTask() : result.error;
    }
    void delayVersionFile(const QString& uid, const QString& version, int ms)
    {
        // Serves the same file the fake server holds, just later, so the delay is the sole
        // difference a test sees.
        m_http->route("GET", "/v1/" + uid + '/' + version + ".json",
                      LoopbackHttpServer::Response::ok(m_meta->versionFile(uid, version)).delayed(ms));
    }

private Q_SLOTS:
    void init()
    {
        m_fake = std::make_unique<FakeMetaFixture>();
        QVERIFY(m_fake->startServer());
        m_http = m_fake->http();
        m_meta = m_fake->meta();
        m_meta->addPackage("net.minecraft", "Minecraft");
        // Each game version needs its own library set.
        m_meta->addVersion("net.minecraft", entry("Minecraft", "1.20.1", {requirement("org.lwjgl", {}, "2.9.4")}));
        m_meta->addVersion("net.minecraft", entry("Minecraft", "1.20.4", {requirement("org.lwjgl3", {}, "3.3.1")}));
        m_meta->addPackage("org.lwjgl", "LWJGL 2");
        m_meta->addVersion("org.lwjgl", entry("LWJGL 2", "2.9.4", {}));
        m_meta->addPackage("org.lwjgl3", "LWJGL 3");
        // Two versions let a test tell a deliberate choice from the sole candidate: a listed 3.3.0
        // has to move to the 3.3.1 that game 1.20.4 names.
        for (const QString version : {"3.3.0", "3.3.1"})
            m_meta->addVersion("org.lwjgl3", entry("LWJGL 3", version, {}));
        m_meta->addPackage("net.neoforged", "NeoForge");
        // The loader pins the game through the second argument, so 20.1.5 conflicts with any game
        // but 1.20.1. The games name their library version in the third argument and leave the
        // second empty.
        m_meta->addVersion("net.neoforged", entry("NeoForge", "20.1.5", {requirement("net.minecraft", "1.20.1")}));
        m_meta->addPackage("net.fabricmc.intermediary", "Intermediary Mappings");
        auto mappings = entry("Intermediary Mappings", "1.20.1", {requirement("net.minecraft", "1.20.1")});
        mappings.component.insert("volatile", true);
        m_meta->addVersion("net.fabricmc.intermediary", mappings);
        m_meta->addPackage("net.fabricmc.fabric-loader", "Fabric Loader");
        // The loader asks for the mappings without naming a version, and the mappings in turn pin
        // the game. With game 1.20.1 listed, resolution therefore adds mappings 1.20.1.
        m_meta->addVersion("net.fabricmc.fabric-loader",
                           entry("Fabric Loader", "0.14.21", {requirement("net.fabricmc.intermediary")}));
        m_meta->publish();
        m_fake->restart();
        m_pack = std::make_unique<PackFixture>();
        // Resolution in this pack reads its versions through this context, so it sees the packages
        // published above.
        m_pack->metadata = m_fake->env()->context();
    }
    void cleanup()
    {
        // The pack goes first, because its profile uses the metadata context of m_fake and may
        // still have a task under way.
        m_pack.reset();
        m_fake.reset();
    }

    void importantGameVersionChangeMovesTheLinkedComponents_data()
    {
        QTest::addColumn<bool>("lwjgl3Listed");
        QTest::addColumn<bool>("loaderForNewGame");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QStringList>("after");

        // The recommended loader for the new game wins over a newer one that is not recommended; the
        // library only the old game needed goes, the new game's library is added.
        QTest::newRow("loader follows, library replaced")
            << false << true << "ok" << QStringList{"org.lwjgl3 3.3.1", "net.minecraft 1.20.4", "net.neoforged 20.4.1"};
        QTest::newRow("listed library moved to the version the new game names")
            << true << true << "ok" << QStringList{"net.minecraft 1.20.4", "org.lwjgl3 3.3.1", "net.neoforged 20.4.1"};
        // The failure does not undo the change: the game stays at 1.20.4 and org.lwjgl is gone,
        // while the loader remains at 20.1.5, which still pins 1.20.1. The new game's library is
        // not in the list either.
        QTest::newRow("no loader for the new game") << false << false << "Instance has conflicting dependencies."
                                                    << QStringList{"net.minecraft 1.20.4", "net.neoforged 20.1.5"};
    }

    void importantGameVersionChangeMovesTheLinkedComponents()
    {
        QFETCH(bool, lwjgl3Listed);
        QFETCH(bool, loaderForNewGame);
        QFETCH(QString, outcome);
        QFETCH(QStringList, after);
        if (loaderForNewGame) {
            // Published before the first reload, so the version list the profile loads already
            // holds both candidates. Choosing by the highest number would give 20.4.2, choosing by
            // the recommended flag gives 20.4.1.
            m_meta->addVersion("net.neoforged", entry("NeoForge", "20.4.1", {requirement("net.minecraft", "1.20.4")}));
            m_meta->addVersion("net.neoforged",
                               entry("NeoForge", "20.4.2", {requirement("net.minecraft", "1.20.4")}, false));
            m_meta->publish();
        }
        // Marked dependencyOnly, org.lwjgl counts as pulled in by the game and not chosen by the
        // user, which lets resolution drop it once 1.20.4 no longer asks for it.
        QJsonArray components{listed("net.minecraft", "1.20.1", {{"important", true}}),
                              listed("org.lwjgl", "2.9.4", {{"dependencyOnly", true}})};
        if (lwjgl3Listed)
            components.append(listed("org.lwjgl3", "3.3.0", {{"dependencyOnly", true}}));
        components.append(listed("net.neoforged", "20.1.5"));
        m_pack->writePack(packOf(components));
        // Settles the old state first, so that whatever the next task does comes from the version
        // change alone.
        QCOMPARE(reloadAndFollow(Net::Mode::Online), QString("ok"));

        QVERIFY(m_pack->profile->setComponentVersion("net.minecraft", "1.20.4", true));
        QCOMPARE(followCurrentTask(), outcome);
        QCOMPARE(rows(*m_pack->profile), after);
        QVERIFY(m_pack->profile->getComponent("net.minecraft")->m_important);
        const auto loader = m_pack->profile->getComponent("net.neoforged");
        const QString noLoader = "No compatible version of NeoForge found for Minecraft 1.20.4";
        // The problem text sits on the loader itself, and just in the row where no loader fits the
        // new game.
        QCOMPARE(problemTexts(*loader).contains(noLoader), !loaderForNewGame);
        // Nothing is left to do on a later run.
        for (int row = 0; row < m_pack->profile->rowCount(); ++row)
            QVERIFY(std::holds_alternative<std::monostate>(m_pack->profile->getComponent(row)->getUpdateAction()));
    }

    void settingAVersionAddsOrRevertsWithoutResolving()
    {
        m_pack->writePack(packOf({listed("test.local", "1")}));
        QVERIFY(QDir().mkpath(m_pack->path("patches")));
        const QString patch = m_pack->path("patches/test.local.json");
        writeFixtureFile(
            patch, QJsonDocument(QJsonObject{{"formatVersion", 1}, {"uid", "test.local"}, {"version", "1"}}).toJson());
        // Binding the patch file makes the component custom; with nothing to fetch that ends inside reload.
        const QString bound = reloadAndFollow(Net::Mode::Offline);
        QVERIFY2(bound == "ok" || bound == "none", qPrintable(bound));
        QVERIFY(m_pack->profile->getComponent("test.local")->isCustom());

        // The game is not listed, so this call adds it behind test.local, at row 1, and the last
        // argument marks it important. The next call finds a custom component and turns it back
        // into a plain one at version 2.
        QVERIFY(m_pack->profile->setComponentVersion("net.minecraft", "1.20.1", true));
        QVERIFY(m_pack->profile->setComponentVersion("test.local", "2"));
        QVERIFY(m_pack->profile->getCurrentTask() == nullptr);
        // The patch file goes on the pool, with the save the change handed over at once.
        QVERIFY(DurableWrites::waitForAll(10000));
        QVERIFY(!QFile::exists(patch));
        const auto local = m_pack->profile->getComponent("test.local");
        QVERIFY(!local->isCustom());
        // Reads the stored field directly, since no resolution has run for the new version.
        QCOMPARE(local->m_version, QString("2"));
        const auto game = m_pack->profile->getComponent(1);
        QCOMPARE(game->getID(), QString("net.minecraft"));
        QCOMPARE(game->m_version, QString("1.20.1"));
        QVERIFY(game->m_important);
        // Reverting a custom component saves at once, so that no resolution finds its patch file again: the
        // pack file holds both changes.
        QVERIFY(!m_pack->profile->saveIsScheduled());
        // Keyed by uid, so the check does not depend on the order of the components in the pack
        // file.
        QMap<QString, QString> versions;
        for (const auto& value : m_pack->readPack().value("components").toArray())
            versions.insert(value.toObject().value("uid").toString(), value.toObject().value("version").toString());
        QCOMPARE(versions.value("test.local"), QString("2"));
        QCOMPARE(versions.value("net.minecraft"), QString("1.20.1"));
    }

    void resolutionChangesReachThePackFileAfterTheDelay()
    {
        m_pack->writePack(packOf({listed("net.minecraft", "1.20.1", {{"important", true}}),
                                  listed("net.fabricmc.fabric-loader", "0.14.21")}));
        QCOMPARE(reloadAndFollow(Net::Mode::Online), QString("ok"));
        // Reads the file anew on each call, which is what makes it usable in the polling
        // comparison below.
        const auto componentsOnDisk = [this] {
            QStringList uids;
            for (const auto& value : m_pack->readPack().value("components").toArray())
                uids.append(value.toObject().value("uid").toString());
            return uids;
        };
        // The task has finished, yet the file still lists the two original components: resolution
        // changes the list in memory and leaves the save to a delayed write.
        QCOMPARE(componentsOnDisk(), QStringList({"net.minecraft", "net.fabricmc.fabric-loader"}));
        QTRY_COMPARE_WITH_TIMEOUT(
            componentsOnDisk(),
            QStringList({"org.lwjgl", "net.minecraft", "net.fabricmc.intermediary", "net.fabricmc.fabric-loader"}),
            10000);
        // Index 2 is the mappings entry, behind the library and the game. It was added by
        // resolution, so it must carry dependencyOnly, or a later load would take it for a
        // component the user chose.
        const QJsonObject added = m_pack->readPack().value("components").toArray().at(2).toObject();
        QCOMPARE(added.value("version").toString(), QString("1.20.1"));
        QVERIFY(added.value("dependencyOnly").toBool());
        QVERIFY(!m_pack->profile->saveIsScheduled());
    }

    void editingTheListWhileALoadWaits_data()
    {
        QTest::addColumn<bool>("removeWaiting");
        QTest::addColumn<QStringList>("after");

        // With the loader gone nothing asks for the mappings, so they must not turn up in the
        // result.
        QTest::newRow("waiting component removed") << true << QStringList{"org.lwjgl 2.9.4", "net.minecraft 1.20.1"};
        // The load's report must reach the loader, not whatever now holds its old row.
        QTest::newRow("component inserted before the waiting one")
            << false
            << QStringList{"test.local 1", "org.lwjgl 2.9.4", "net.minecraft 1.20.1",
                           "net.fabricmc.intermediary 1.20.1", "net.fabricmc.fabric-loader 0.14.21"};
    }

    void editingTheListWhileALoadWaits()
    {
        QFETCH(bool, removeWaiting);
        QFETCH(QStringList, after);
        m_pack->writePack(packOf({listed("net.minecraft", "1.20.1", {{"important", true}}),
                                  listed("net.fabricmc.fabric-loader", "0.14.21")}));
        // The delay has to outlast the wait for the request and the edit that follows, or the task
        // could end before the list changes.
        delayVersionFile("net.fabricmc.fabric-loader", "0.14.21", 1500);
        QVERIFY(m_pack->profile->reload(Net::Mode::Online).success);
        const auto task = m_pack->profile->getCurrentTask();
        QVERIFY(task);
        // A counted request shows that the load has reached the server, and the running check
        // below shows that its answer is still awaited. The edit falls between the two.
        QTRY_COMPARE_WITH_TIMEOUT(m_meta->requestCount("net.fabricmc.fabric-loader/0.14.21.json"), 1, 5000);
        QVERIFY(task->isRunning());

        if (removeWaiting) {
            QVERIFY(m_pack->profile->remove("net.fabricmc.fabric-loader"));
        } else {
            // The component brings its own file, so it needs nothing from the server. Inserted at
            // row 0 it pushes the others down by one, and the row the loader had when its load
            // began is no longer its own.
            auto file = std::make_shared<VersionFile>();
            file->uid = "test.local";
            file->version = "1";
            m_pack->profile->insertComponent(0, makeShared<Component>(m_pack->profile.get(), "test.local", file));
        }
        QCOMPARE(followCurrentTask(), QString("ok"));
        QCOMPARE(rows(*m_pack->profile), after);
        for (int row = 0; row < m_pack->profile->rowCount(); ++row) {
            const auto component = m_pack->profile->getComponent(row);
            // A report delivered to the wrong component, or a load left open, would show up here
            // as a problem.
            QVERIFY2(component->getProblems().isEmpty(), qPrintable(problemTexts(*component).join('\n')));
        }
    }

    void destroyingTheListEndsItsResolution_data()
    {
        // Serves as the route below /v1/, as the name of the file to answer with and as the key
        // for counting requests.
        QTest::addColumn<QString>("awaited");
        QTest::addColumn<QString>("reason");

        // The first pass waits for the new game version itself.
        QTest::newRow("while the components load")
            << "net.minecraft/1.20.4.json"
            << "Component metadata update task failed while downloading from remote server:\nCould not download "
               "metadata for Minecraft 1.20.4.";
        // The game's change makes the loader follow: the task waits for the loader version it picked.
        QTest::newRow("while a version change loads") << "net.neoforged/20.4.1.json"
                                                      << "Aborted";
    }

    void destroyingTheListEndsItsResolution()
    {
        QFETCH(QString, awaited);
        QFETCH(QString, reason);
        m_meta->addVersion("net.neoforged", entry("NeoForge", "20.4.1", {requirement("net.minecraft", "1.20.4")}));
        m_meta->publish();
        m_pack->writePack(
            packOf({listed("net.minecraft", "1.20.1", {{"important", true}}),
                    listed("org.lwjgl", "2.9.4", {{"dependencyOnly", true}}), listed("net.neoforged", "20.1.5")}));
        QCOMPARE(reloadAndFollow(Net::Mode::Online), QString("ok"));

        // The instance goes away while the awaited file is on its way.
        const QByteArray file = m_meta->file(awaited);
        // The reset is queued, so the profile is destroyed from the event loop and not inside the
        // request handler. The answer is held back 300 ms, which lets the reset come first and
        // leaves the task without its file.
        m_http->route("GET", "/v1/" + awaited, [this, file](const LoopbackHttpServer::Request&) {
            QMetaObject::invokeMethod(
                this, [this] { m_pack->profile.reset(); }, Qt::QueuedConnection);
            return LoopbackHttpServer::Response::ok(file).delayed(300);
        });
        QVERIFY(m_pack->profile->setComponentVersion("net.minecraft", "1.20.4", true));
        // Held the way a launch step holds it, so the task outlives the list.
        const auto task = m_pack->profile->getCurrentTask();
        QVERIFY(task);
        QSignalSpy finished(task.get(), &Task::finished);
        QTRY_VERIFY_WITH_TIMEOUT(!m_pack->profile, 10000);
        // Checked as soon as the profile is gone: destroying it has to end the task by itself,
        // without help from the late answer.
        QCOMPARE(finished.count(), 1);
        QVERIFY(!task->wasSuccessful());
        // Compares just the beginning, so further text after the expected reason is accepted.
        QVERIFY2(task->failReason().startsWith(reason), qPrintable(task->failReason()));
        QCOMPARE(m_meta->requestCount(awaited), 1);

        // Whatever was still under way when the list went comes to nothing.
        QTest::qWait(600);
        // The wait is twice the 300 ms delay, so the late answer has had time to arrive and must
        // not finish the task a second time.
        QCOMPARE(finished.count(), 1);
    }

    void replacingTheTaskWhileAnActionLoadsStopsTheOldOne()
    {
        m_meta->addVersion("net.neoforged", entry("NeoForge", "20.4.1", {requirement("net.minecraft", "1.20.4")}));
        m_meta->publish();
        m_pack->writePack(
            packOf({listed("net.minecraft", "1.20.1", {{"important", true}}),
                    listed("org.lwjgl", "2.9.4", {{"dependencyOnly", true}}), listed("net.neoforged", "20.1.5")}));
        QCOMPARE(reloadAndFollow(Net::Mode::Online), QString("ok"));

        // While the old task waits for the loader's new version, the list is read again from disk and an
        // offline check replaces the task.
        const QByteArray loaderFile = m_meta->versionFile("net.neoforged", "20.4.1");
        // The profile is the context object of the queued call, so Qt drops the call if the
        // profile is destroyed before it runs. The reload comes before the delayed answer, while
        // the old task is still waiting.
        m_http->route("GET", "/v1/net.neoforged/20.4.1.json", [this, loaderFile](const LoopbackHttpServer::Request&) {
            QMetaObject::invokeMethod(
                m_pack->profile.get(), [this] { m_pack->profile->reload(Net::Mode::Offline); }, Qt::QueuedConnection);
            return LoopbackHttpServer::Response::ok(loaderFile).delayed(300);
        });
        QVERIFY(m_pack->profile->setComponentVersion("net.minecraft", "1.20.4", true));
        // Holding this reference keeps the old task's address from being reused, so the later
        // comparison of the two pointers really tells two tasks apart.
        const auto replaced = m_pack->profile->getCurrentTask();
        QVERIFY(replaced);
        QSignalSpy failed(replaced.get(), &Task::failed);
        QVERIFY(failed.wait(10000));
        // Replacement must end the old task with a failure; merely dropping it would leave whoever
        // follows it waiting.
        QCOMPARE(failed.first().first().toString(), QString("Aborted"));
        QVERIFY(m_pack->profile->getCurrentTask() != replaced);
        // The offline check cannot add the new game's library; only the old task could have.
        QVERIFY(followCurrentTask() != "ok");
        // Had the old task gone on after its file arrived, it would have added org.lwjgl3 3.3.1
        // for game 1.20.4.
        QVERIFY(!m_pack->profile->getComponent("org.lwjgl3"));
    }
};

QUILL_TEST(ComponentUpdateActionsTest)
#include "ComponentUpdateActionsTest.moc"
