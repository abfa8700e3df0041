/*
 * Runs instance creation end to end against a fixture that supplies the version index, the network
 * context and a loopback HTTP server, then checks the instance list, the log and the files on
 * disk. The success and failure tests build a task and hand it to create(), which wraps it in
 * staging, blocks until it ends and returns the outcome as a string. The cancel test drives the
 * staging itself because it has to act in the middle of a download. Server routes have to be
 * overridden before the task starts.
 */
#include <QDirIterator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "GameCreationFixture.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "instances/InstanceStaging.h"
#include "minecraft/VanillaCreationTask.h"

using Response = LoopbackHttpServer::Response;

// A plain game instance built from a game version and an optional loader version, staged, its game files
// downloaded and committed into the instance list.
class VanillaCreationTaskTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<GameCreationFixture> m_launcher;

    // Runs the task through the instance list's staging; "ok" or the fail reason. Records the statuses.
    QString create(VanillaCreationTask* task, QStringList* statuses = nullptr)
    {
        // The name comes from the version's descriptor, so the task must carry a non-null game
        // version. For 1.20.1 the instance ends up named "1.20.1".
        task->setName(InstanceName(task->gameVersion()->descriptor(), QString()));
        task->setIconKey("grass");
        std::unique_ptr<InstanceStaging> staging(m_launcher->instances()->wrapInstanceTask(task));
        // Connected before the run starts, since statuses emitted earlier would be lost. The
        // lambda writes through the caller's pointer, so the list has to outlive the run.
        if (statuses)
            connect(task, &Task::status, this, [statuses](const QString& status) { statuses->append(status); });
        if (!runToEnd(staging.get(), 20000))
            return "timed out";
        return staging->wasSuccessful() ? QString("ok") : staging->failReason();
    }
    BaseVersion::Ptr version(const QString& uid, const QString& id) const { return m_launcher->index()->get(uid, id); }
    const Net::Context& net() const { return *m_launcher->services().net(); }
    Meta::Context& metadata() const { return *m_launcher->services().metadata(); }

private Q_SLOTS:
    void init()
    {
        // Qt Test calls init() before every data row as well as every test function, so a route
        // overridden in one row doesn't carry over to the next.
        m_launcher = std::make_unique<GameCreationFixture>();
        QVERIFY(m_launcher->isValid());
    }
    void cleanup() { m_launcher.reset(); }

    void createdInstanceHoldsTheChosenComponents_data()
    {
        QTest::addColumn<QString>("loaderUid");
        QTest::addColumn<QString>("loaderVersion");
        QTest::addColumn<QStringList>("components");
        // An empty loader uid selects the constructor without a loader. Each expected entry is the
        // uid, the version and, for the game itself, the word "important".
        QTest::newRow("game only") << QString() << QString() << QStringList{"net.minecraft 1.20.1 important"};
        QTest::newRow("with Forge") << "net.minecraftforge"
                                    << "47.1.0"
                                    << QStringList{"net.minecraft 1.20.1 important", "net.minecraftforge 47.1.0"};
    }
    void createdInstanceHoldsTheChosenComponents()
    {
        QFETCH(QString, loaderUid);
        QFETCH(QString, loaderVersion);
        QFETCH(QStringList, components);
        auto* task = loaderUid.isEmpty()
                         ? new VanillaCreationTask(net(), metadata(), version("net.minecraft", "1.20.1"))
                         : new VanillaCreationTask(net(), metadata(), version("net.minecraft", "1.20.1"), loaderUid,
                                                   version(loaderUid, loaderVersion));
        QSignalSpy selected(m_launcher->instances(), &InstanceList::instanceSelectRequest);
        QStringList statuses;
        // The capture has to exist before create() runs so that the saves made during creation are
        // among its entries.
        LogCapture log(true);
        QCOMPARE(create(task, &statuses), QString("ok"));
        // The staged settings file is written once, with everything the creation set in it.
        int stagedSaves = 0;
        for (const LogCapture::Entry& entry : log.entries()) {
            // Only saves to a path inside the staging folder count; settings written elsewhere
            // don't affect the total.
            if (entry.message.startsWith("Saving INI settings to") && entry.message.contains("/.tmp/"))
                ++stagedSaves;
        }
        QCOMPARE(stagedSaves, 1);
        QVERIFY(statuses.contains("Creating instance from version 1.20.1"));

        // Checking for exactly one request first also guards first() below, which must not be
        // called on an empty spy.
        QCOMPARE(selected.count(), 1);
        const QString id = selected.first().first().toString();
        BaseInstance* instance = m_launcher->instances()->getInstanceById(id);
        QVERIFY(instance);
        QCOMPARE(instance->name(), QString("1.20.1"));
        QCOMPARE(instance->iconKey(), QString("grass"));
        QVERIFY(dynamic_cast<MinecraftInstance*>(instance));
        QCOMPARE(m_launcher->componentsOnDisk(id), components);
        // The game files came down with the creation.
        QVERIFY(QFileInfo::exists(m_launcher->games().dataPath() +
                                  "/libraries/com/mojang/minecraft/1.20.1/minecraft-1.20.1-client.jar"));
    }

    void creationFailsWhenTheGameCannotBeSetUp_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<bool>("jarMissing");
        QTest::newRow("main jar not served") << "1.20.1" << true;
        QTest::newRow("game version without a version file") << "9.9" << false;
    }
    void creationFailsWhenTheGameCannotBeSetUp()
    {
        QFETCH(QString, game);
        QFETCH(bool, jarMissing);
        // Only this row replaces the jar's route with a 404; the other row leaves the server as
        // the fixture set it up.
        if (jarMissing)
            m_launcher->meta()->http()->route("GET", "/store/com/mojang/minecraft/1.20.1/minecraft-1.20.1-client.jar",
                                              Response::withStatus(404));
        const QString result = create(new VanillaCreationTask(net(), metadata(), version("net.minecraft", game)));
        // The prefix check also rejects "ok" and "timed out", so the task has to fail by itself
        // and at the download step.
        QVERIFY2(result.startsWith("Could not download game files: "), qPrintable(result));
        QCOMPARE(m_launcher->instances()->count(), 0);
        QCOMPARE(QDir(m_launcher->instancesPath() + "/.tmp").entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // The player cancels while the game's main jar is still coming down.
    void cancelLeavesNoInstanceAndNoPartialFile()
    {
        const QString jarPath = "/store/com/mojang/minecraft/1.20.1/minecraft-1.20.1-client.jar";
        LoopbackHttpServer* http = m_launcher->meta()->http();
        http->route("GET", jarPath, Response::ok("main jar").slow(1, 1000));
        auto* task = new VanillaCreationTask(net(), metadata(), version("net.minecraft", "1.20.1"));
        task->setName(InstanceName("1.20.1", QString()));
        std::unique_ptr<InstanceStaging> staging(m_launcher->instances()->wrapInstanceTask(task));
        QSignalSpy finished(staging.get(), &Task::finished);
        QSignalSpy aborted(staging.get(), &Task::aborted);
        staging->start();
        // Waits until the server has seen the jar request, so the abort lands in the download and
        // not in an earlier step.
        QTRY_VERIFY_WITH_TIMEOUT(http->requestCount(jarPath) > 0, 20000);
        QTest::qWait(1500);
        QVERIFY(staging->canAbort());
        QVERIFY(staging->abort());
        // The signal may already have fired inside abort(). Waiting for it then would run into the
        // timeout, so wait() is called only while the spy is empty.
        QVERIFY(!finished.isEmpty() || finished.wait(20000));

        QCOMPARE(aborted.count(), 1);
        QCOMPARE(m_launcher->instances()->count(), 0);
        const QDir instances(m_launcher->instancesPath());
        // Hidden folders are listed and then names starting with a dot are filtered out: ".tmp" is
        // dropped, while a leftover "1.20.1" would stay and fail the comparison.
        QCOMPARE(
            instances.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).filter(QRegularExpression("^[^.]")),
            QStringList());
        QCOMPARE(QDir(instances.filePath(".tmp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
        // Whatever lies under libraries/ is a whole, checked file: the half-written jar is gone.
        QDirIterator files(m_launcher->games().dataPath() + "/libraries", QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        // No files at all passes too. If the jar is there, it must hold all eight bytes of "main
        // jar"; a cut-off "main" would fail.
        while (files.hasNext()) {
            const QString file = files.next();
            QVERIFY2(file.endsWith("/minecraft-1.20.1-client.jar"), qPrintable(file));
            QCOMPARE(readFile(file), QByteArray("main jar"));
        }
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a source file,
// not a header.
QUILL_TEST(VanillaCreationTaskTest)
#include "VanillaCreationTaskTest.moc"
