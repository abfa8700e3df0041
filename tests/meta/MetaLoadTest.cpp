/*
 * Loads indexes, version lists and versions through the metadata classes while a fake HTTP server
 * on loopback counts the requests, then compares entity state, the request log and the files on
 * disk. Before a test function runs, init() builds a fixture with two published packages, and
 * cleanup() drops it afterwards. A typical test loads something, calls restart() to imitate a new
 * run of the program over the same files, changes a copy or the server's answer, and loads again.
 * Entities have to be taken from env() again after a restart. The abort tests hold back the thread
 * pool so that a task stops at a known stage.
 */
#include <QCoreApplication>
#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <optional>

#include "FakeMetaFixture.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "meta/Index.h"
#include "meta/MetaContext.h"
#include "platform/WorkPool.h"
#include "settings/SettingsObject.h"
#include "versionfiles/OneSixVersionFormat.h"

namespace {
// Returns whether the task ended within the time, not whether it succeeded, so callers check
// wasSuccessful() themselves. The spy is created before start() because a task may finish inside
// start(). In that case the spy already holds the signal, and waiting for another one would run
// into the timeout.
bool runMetaTask(const Task::Ptr& task, int timeoutMs = 10000)
{
    QSignalSpy finished(task.get(), &Task::finished);
    task->start();
    return !finished.isEmpty() || finished.wait(timeoutMs);
}

// Takes the whole pool the moment the GUI thread logs a line holding every one of `parts`: work the task queues
// for the pool right after that line has then not begun. Lines go on to the handler before it.
class PoolTakenAtLine final
{
public:
    // s_active is set before the handler is installed, since a line may arrive as soon as the
    // installation is done. One instance at a time is the rule: a second one would overwrite the
    // pointer.
    explicit PoolTakenAtLine(QStringList parts) : m_parts(std::move(parts))
    {
        s_active = this;
        m_previous = qInstallMessageHandler(&PoolTakenAtLine::handle);
    }
    // Undoes the constructor in reverse: the earlier handler is put back first, then the pointer
    // it relied on is cleared. A blocker still held is destroyed with the members after this body,
    // so a test that returns early does not leave the pool taken.
    ~PoolTakenAtLine()
    {
        qInstallMessageHandler(m_previous);
        s_active = nullptr;
    }
    Q_DISABLE_COPY_MOVE(PoolTakenAtLine)

    bool taken() const { return m_blocker && m_blocker->isBlocking(); }
    // Gives the pool back, and the queued work may begin. With m_blocker empty again, a further
    // matching line would take the pool once more.
    void release() { m_blocker.reset(); }

private:
    // Static because Qt takes a plain function pointer as message handler; the instance is reached
    // through s_active.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        PoolTakenAtLine* self = s_active;
        // Lines from pool threads are passed over. The GUI thread is the one that queues the work
        // to be held back, and while it is inside this handler it cannot have moved on to queue
        // it. The m_blocker test keeps the first match from being repeated while the pool is held.
        if (self && QThread::currentThread() == QCoreApplication::instance()->thread() && !self->m_blocker &&
            std::all_of(self->m_parts.cbegin(), self->m_parts.cend(),
                        [&message](const QString& part) { return message.contains(part); }))
            self->m_blocker.emplace();
        if (self && self->m_previous)
            self->m_previous(type, context, message);
    }

    static inline PoolTakenAtLine* s_active = nullptr;
    const QStringList m_parts;
    QtMessageHandler m_previous = nullptr;
    std::optional<ThreadPoolBlocker> m_blocker;
};

// Paths in the order the server logged them, so a comparison with a list checks sequence and
// number of requests as well as the names.
QStringList requestPaths(const LoopbackHttpServer& server)
{
    QStringList paths;
    for (const LoopbackHttpServer::Request& request : server.requests())
        paths.append(request.path);
    return paths;
}
}  // namespace

// Loading metadata entities against a fake metadata server on the loopback interface.
class MetaLoadTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeMetaFixture> m_fake;
    // Both pointers are borrowed from m_fake. They are set in init() and must not be used once
    // cleanup() has destroyed the fixture.
    LoopbackHttpServer* m_http = nullptr;
    FakeMetaServer* m_meta = nullptr;

    MetaTestEnvironment* env() const { return m_fake->env(); }
    // Starts a new run over the files the earlier one stored. The log is cleared last, so request
    // counts afterwards concern the new run alone.
    void restart()
    {
        m_fake->restart();
        m_http->clearLog();
    }
    QByteArray localFile(const QString& relative) const { return readFixtureFile(env()->metaFile(relative)); }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so no row sees the files or
    // the log of another. If a check here fails, the test function itself is skipped.
    void init()
    {
        m_fake = std::make_unique<FakeMetaFixture>();
        QVERIFY(m_fake->startServer());
        m_http = m_fake->http();
        m_meta = m_fake->meta();
        m_meta->addPackage("net.minecraft", "Minecraft");
        // The one version with a body of its own: the name and mainClass given here are what later
        // tests read back to tell that the version file was really parsed.
        m_meta->addVersion("net.minecraft", {"1.20.1",
                                             "release",
                                             "2023-06-12T13:25:51+00:00",
                                             true,
                                             {},
                                             QJsonObject{{"name", "Minecraft"}, {"mainClass", "Main"}}});
        // Newest by date but a snapshot, so the cold load's check that 1.20.1 is recommended shows
        // that the latest entry does not simply win.
        m_meta->addVersion("net.minecraft", {"23w31a", "snapshot", "2023-08-01T10:00:00+00:00"});
        m_meta->addVersion("net.minecraft", {"1.19.4", "release", "2023-03-14T12:56:18+00:00"});
        m_meta->addPackage("org.lwjgl3", "LWJGL 3");
        m_meta->addVersion("org.lwjgl3", {"3.3.1", "release", "2022-05-18T00:00:00+00:00"});
        // The hashes and files served come from what was added so far. Tests that add versions
        // later have to publish again.
        m_meta->publish();
        m_fake->restart();
    }
    void cleanup() { m_fake.reset(); }

    void coldLoadFetchesThreeFilesAndStoresThemAsServed()
    {
        const Meta::Version::Ptr version = env()->loadVersion("net.minecraft", "1.20.1");
        QVERIFY(version->isLoaded());
        QCOMPARE(version->status(), Meta::BaseEntity::LoadStatus::Remote);
        QCOMPARE(version->name(), QString("Minecraft"));
        // The order matters: the index announces the list's hash and the list announces the
        // version's, so each file has to be there before the next can be checked.
        QCOMPARE(requestPaths(*m_http),
                 QStringList({"/v1/index.json", "/v1/net.minecraft/index.json", "/v1/net.minecraft/1.20.1.json"}));
        // Compared byte for byte. A copy written out again from parsed JSON could differ in
        // spacing and would no longer match the announced hash on the next run.
        QCOMPARE(localFile("index.json"), m_meta->indexFile());
        QCOMPARE(localFile("net.minecraft/index.json"), m_meta->listFile("net.minecraft"));
        QCOMPARE(localFile("net.minecraft/1.20.1.json"), m_meta->versionFile("net.minecraft", "1.20.1"));

        const Meta::VersionList::Ptr list = env()->index()->get("net.minecraft");
        QVERIFY(list->isLoaded());
        QCOMPARE(list->getRecommended()->descriptor(), QString("1.20.1"));
        QCOMPARE(list->count(), 3);
        QCOMPARE(env()->index()->rowCount(), 2);
    }

    void restartSendsOnlyTheConditionalIndexRequest()
    {
        env()->loadVersion("net.minecraft", "1.20.1");
        restart();

        const Meta::Version::Ptr version = env()->loadVersion("net.minecraft", "1.20.1");
        QVERIFY(version->isLoaded());
        QCOMPARE(version->status(), Meta::BaseEntity::LoadStatus::Local);
        QCOMPARE(version->name(), QString("Minecraft"));
        // The list and the version come from their copies, which still match the hashes announced.
        // The index has no parent to announce a hash for it, so the server has to be asked.
        QCOMPARE(requestPaths(*m_http), QStringList({"/v1/index.json"}));
        QVERIFY(!m_http->requests().first().header("If-None-Match").isEmpty());
        // Remote although a local copy existed: the status records that the server was asked in
        // this run, and that is what spares the next load an index request.
        QCOMPARE(env()->index()->status(), Meta::BaseEntity::LoadStatus::Remote);

        // Fetched in this run: a later load of another version needs no index request.
        m_http->clearLog();
        QVERIFY(env()->loadVersion("net.minecraft", "1.19.4")->isLoaded());
        QCOMPARE(requestPaths(*m_http), QStringList({"/v1/net.minecraft/1.19.4.json"}));
    }

    // A loaded entity's copy is only looked for, not read again; one that went is fetched again.
    void aLoadedEntityWhoseCopyWentIsFetchedAgain()
    {
        QVERIFY(env()->loadVersion("net.minecraft", "1.20.1")->isLoaded());
        // Removed behind the entity's back, while the object in memory still counts as loaded.
        // Just the version is requested again, because the copies of the index and the list are
        // still there.
        QVERIFY(QFile::remove(env()->metaFile("net.minecraft/1.20.1.json")));
        m_http->clearLog();

        const Meta::Version::Ptr version = env()->loadVersion("net.minecraft", "1.20.1");
        QVERIFY(version->isLoaded());
        QCOMPARE(requestPaths(*m_http), QStringList({"/v1/net.minecraft/1.20.1.json"}));
        QCOMPARE(localFile("net.minecraft/1.20.1.json"), m_meta->versionFile("net.minecraft", "1.20.1"));

        m_http->clearLog();
        // The counterpart: with the copy back in place, a loaded entity causes no request at all.
        QVERIFY(env()->loadVersion("net.minecraft", "1.20.1")->isLoaded());
        QCOMPARE(requestPaths(*m_http), QStringList());
    }

    void listWithAnotherHashFailsAndKeepsTheEarlierFile()
    {
        env()->loadVersion("net.minecraft", "1.20.1");
        const QByteArray earlier = localFile("net.minecraft/index.json");
        restart();
        // The added line feed leaves the JSON valid but changes its hash, so the refusal can come
        // from the hash check alone and not from the parser.
        m_meta->serveRaw("net.minecraft/index.json", earlier + "\n");
        // The server now announces a list that its own file does not match.
        m_meta->serveRaw(
            "index.json",
            QString(m_meta->indexFile()).replace(FakeMetaServer::sha256(earlier), QString(64, 'a')).toUtf8());

        const Meta::VersionList::Ptr list = env()->index()->get("net.minecraft");
        // getLoadTask() is used here rather than loadTask() because the altered index has to be
        // fetched first; it is what brings the false hash to the list.
        const Task::Ptr task = list->getLoadTask();
        QVERIFY(runMetaTask(task));
        QVERIFY(!task->wasSuccessful());
        QVERIFY(!list->isLoaded());
        QCOMPARE(list->count(), 0);
        QCOMPARE(localFile("net.minecraft/index.json"), earlier);
        // The copy the cache knew was not revalidated: the body was asked for in full.
        QVERIFY(!m_http->requests().last().hasHeader("If-None-Match"));
    }

    void downloadedListWithWrongHashLeavesTheFileUntouched()
    {
        const Meta::VersionList::Ptr list = env()->index()->get("net.minecraft");
        QVERIFY(runMetaTask(list->getLoadTask()));
        const QByteArray earlier = localFile("net.minecraft/index.json");

        // Replaces the hash the index announced. The server still sends the correct list, which
        // now cannot match, and the forced reload keeps the good copy on disk from ending the task
        // early.
        list->setSha256(QString(64, 'b'));
        const Task::Ptr task = list->loadTask(Net::Mode::Online, true);
        QVERIFY(runMetaTask(task));
        QVERIFY(!task->wasSuccessful());
        // The earlier file must survive a failed download, so a body may take its place only after
        // the hash check.
        QCOMPARE(localFile("net.minecraft/index.json"), earlier);
    }

    void localCopyWithRightHashButBrokenJsonIsFetchedAgain()
    {
        const QByteArray broken = "{ not json";
        m_meta->serveRaw("net.minecraft/index.json", broken);
        m_meta->serveRaw("index.json", QString(m_meta->indexFile())
                                           .replace(FakeMetaServer::sha256(m_meta->listFile("net.minecraft")),
                                                    FakeMetaServer::sha256(broken))
                                           .toUtf8());
        // Copy, served body and announced hash all agree here, so the hash check passes everywhere
        // and parsing is the step that fails.
        writeFixtureFile(env()->metaFile("net.minecraft/index.json"), broken);
        const Meta::VersionList::Ptr list = env()->index()->get("net.minecraft");
        // loadTask() on a list does not load the index first, so the hash has to be set by hand.
        list->setSha256(FakeMetaServer::sha256(broken));

        const Task::Ptr task = list->loadTask(Net::Mode::Online);
        QVERIFY(runMetaTask(task));
        // The copy was discarded and fetched again; the server's broken body is refused too.
        QCOMPARE(m_http->requestCount("/v1/net.minecraft/index.json"), 3);
        QVERIFY(!task->wasSuccessful());
        QCOMPARE(list->status(), Meta::BaseEntity::LoadStatus::NotLoaded);
        // Neither the discarded copy nor the refused body may stay behind, or the next run would
        // start from a file already known to be unreadable.
        QVERIFY(!QFileInfo::exists(env()->metaFile("net.minecraft/index.json")));
    }

    void upperCaseAnnouncedHashMatchesTheLocalCopy()
    {
        const Meta::VersionList::Ptr list = env()->index()->get("org.lwjgl3");
        writeFixtureFile(env()->metaFile("org.lwjgl3/index.json"), m_meta->listFile("org.lwjgl3"));
        // Hex digests are equal whatever their case. A case-sensitive comparison would treat the
        // copy as outdated and fetch it, which the request count of 0 below rules out.
        list->setSha256(FakeMetaServer::sha256(m_meta->listFile("org.lwjgl3")).toUpper());

        QVERIFY(runMetaTask(list->loadTask(Net::Mode::Online)));
        QCOMPARE(list->status(), Meta::BaseEntity::LoadStatus::Local);
        QVERIFY(list->isLoaded());
        QCOMPARE(m_meta->totalRequests(), 0);
        QCOMPARE(list->count(), 1);
    }

    void offlineLoads()
    {
        const Meta::VersionList::Ptr list = env()->index()->get("org.lwjgl3");
        // Nothing local: even offline the file is fetched.
        Task::Ptr task = list->loadTask(Net::Mode::Offline);
        QVERIFY(runMetaTask(task));
        QVERIFY(task->wasSuccessful());
        QCOMPARE(m_meta->requestCount("org.lwjgl3/index.json"), 1);

        // Offline with a copy that does not match the announcement: used as it is.
        restart();
        const Meta::VersionList::Ptr again = env()->index()->get("org.lwjgl3");
        again->setSha256(QString(64, 'c'));
        task = again->loadTask(Net::Mode::Offline);
        QVERIFY(runMetaTask(task));
        QVERIFY(task->wasSuccessful());
        QCOMPARE(again->status(), Meta::BaseEntity::LoadStatus::Local);
        // The status and isLoaded() answer different questions: the copy was read, hence Local,
        // but it does not match the announced hash, so the list does not count as loaded and a
        // later online load can still replace it.
        QVERIFY(!again->isLoaded());
        QCOMPARE(m_meta->totalRequests(), 0);
        QVERIFY(QFileInfo::exists(env()->metaFile("org.lwjgl3/index.json")));

        // Offline loading of a version goes to the version alone.
        task = env()->index()->loadVersion("org.lwjgl3", "3.3.1", Net::Mode::Offline);
        QVERIFY(runMetaTask(task));
        QCOMPARE(requestPaths(*m_http), QStringList({"/v1/org.lwjgl3/3.3.1.json"}));
    }

    void forcedReloadIsUnconditional()
    {
        const Meta::VersionList::Ptr list = env()->index()->get("org.lwjgl3");
        QVERIFY(runMetaTask(list->loadTask(Net::Mode::Online)));
        // The second load finds the copy of the first and asks for nothing, which leaves the count
        // at 1. That is the behaviour the forced load below has to bypass.
        QVERIFY(runMetaTask(list->loadTask(Net::Mode::Online)));
        QCOMPARE(m_meta->requestCount("org.lwjgl3/index.json"), 1);

        m_http->clearLog();
        const Task::Ptr forced = list->loadTask(Net::Mode::Online, true);
        QVERIFY(runMetaTask(forced));
        QVERIFY(forced->wasSuccessful());
        QCOMPARE(m_http->requests().size(), 1);
        // With either header the server could answer that nothing changed and send no body, and
        // the reload would bring nothing new.
        QVERIFY(!m_http->requests().first().hasHeader("If-None-Match"));
        QVERIFY(!m_http->requests().first().hasHeader("If-Modified-Since"));
    }

    void runningLoadIsShared()
    {
        const Meta::VersionList::Ptr list = env()->index()->get("org.lwjgl3");
        const Task::Ptr first = list->loadTask(Net::Mode::Online);
        first->start();
        // While a load runs, the list hands out that same task, whatever mode or force flag is
        // asked for. Two loads side by side would otherwise write the same file and fill the same
        // list.
        QCOMPARE(list->loadTask(Net::Mode::Offline, true), first);
        QSignalSpy finished(first.get(), &Task::finished);
        QVERIFY(finished.wait(10000));
        // Comparing the pointers is meaningful because first is still held here: its address
        // cannot have been given to a new task.
        QVERIFY(list->loadTask(Net::Mode::Online) != first);
    }

    void abortStopsTheFetch()
    {
        m_http->route("GET", "/v1/org.lwjgl3/index.json",
                      LoopbackHttpServer::Response::ok(m_meta->listFile("org.lwjgl3")).delayed(5000));
        const Meta::VersionList::Ptr list = env()->index()->get("org.lwjgl3");
        const Task::Ptr notStarted = list->loadTask(Net::Mode::Online);
        // A task that has not been started has nothing to stop, so abort() reports false.
        QVERIFY(!notStarted->abort());

        const Task::Ptr task = list->loadTask(Net::Mode::Online);
        QSignalSpy aborted(task.get(), &Task::aborted);
        task->start();
        QTRY_VERIFY_WITH_TIMEOUT(task->canAbort(), 5000);
        QVERIFY(task->abort());
        // The signal may be emitted inside abort() or later from the event loop, so both are
        // accepted.
        QVERIFY(aborted.count() == 1 || aborted.wait(5000));
        QVERIFY(!list->isLoaded());
    }

    // An abort while the local copy is looked at on the pool ends the task: nothing is fetched for it afterwards.
    void anAbortWhileTheCopyIsLookedAtFetchesNothing()
    {
        const Meta::VersionList::Ptr list = env()->index()->get("org.lwjgl3");
        const Task::Ptr task = list->loadTask(Net::Mode::Online);
        QSignalSpy aborted(task.get(), &Task::aborted);
        QSignalSpy finished(task.get(), &Task::finished);
        {
            // With the pool taken, the look at the local copy is queued but cannot begin, so the
            // abort surely comes before its result. The end of the scope frees the pool, and the
            // queued work then runs for a task that has already ended.
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            task->start();
            QVERIFY(task->canAbort());
            QVERIFY(task->abort());
        }
        QVERIFY(aborted.count() == 1 || aborted.wait(5000));
        // Time for a stray second finish or a late request to show up before they are counted.
        QTest::qWait(300);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(m_http->requestCount("/v1/org.lwjgl3/index.json"), 0);
        QVERIFY(!list->isLoaded());
    }

    // An abort while the pool work that follows the line has not begun ends the task once, and quietly.
    void anAbortBeforeLaterPoolWorkEndsTheTaskOnce_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("brokenCopy");
        QTest::addColumn<QStringList>("line");
        const QString served;
        // Valid JSON that is refused for its content, so the body arrives completely and fails
        // only when it is read.
        const QString unreadable = R"({"formatVersion": 2, "uid": "org.lwjgl3", "versions": []})";
        QTest::newRow("downloaded body's read")
            << served << false << QStringList{"Download of meta file org.lwjgl3/index.json", "succeeded"};
        // An empty body column leaves the fixture's own list served; this row replaces it.
        QTest::newRow("refused body's removal") << unreadable << false << QStringList{"Unable to parse response for"};
        QTest::newRow("discarded copy's removal") << served << true << QStringList{"Unable to parse file"};
    }
    void anAbortBeforeLaterPoolWorkEndsTheTaskOnce()
    {
        QFETCH(QString, body);
        QFETCH(bool, brokenCopy);
        QFETCH(QStringList, line);
        if (!body.isEmpty())
            m_meta->serveRaw("org.lwjgl3/index.json", body.toUtf8());
        const Meta::VersionList::Ptr list = env()->index()->get("org.lwjgl3");
        if (brokenCopy) {
            const QByteArray broken = "{ not json";
            writeFixtureFile(env()->metaFile("org.lwjgl3/index.json"), broken);
            // The hash of the broken bytes is announced so that the copy passes the hash check and
            // gets as far as the parser, which logs the line waited for.
            list->setSha256(FakeMetaServer::sha256(broken));
        }
        // Declared before the pool holder, so the holder is destroyed first and puts back the
        // handler it found when it was created.
        LogCapture log(true);
        PoolTakenAtLine pool(line);
        const Task::Ptr task = list->loadTask(Net::Mode::Online);
        QSignalSpy aborted(task.get(), &Task::aborted);
        QSignalSpy finished(task.get(), &Task::finished);
        task->start();
        // Waiting here runs the event loop, which carries the task up to the line. From then on
        // the work it queues stays in the pool's queue until release().
        QTRY_VERIFY_WITH_TIMEOUT(pool.taken(), 10000);
        task->abort();
        pool.release();
        // First the freed work has to run to its end, then the short wait delivers what it posted
        // to this thread. Only after both could a second end of the task be seen.
        QVERIFY(Platform::workPool()->waitForDone(10000));
        QTest::qWait(100);
        QCOMPARE(aborted.count(), 1);
        QCOMPARE(finished.count(), 1);
        // A task that is ended again after the abort logs this phrase, so its absence shows that
        // the late result was dropped quietly.
        QVERIFY2(!log.contains("while not running"), qPrintable(log.text()));
    }

    void downloadedBodyThatDoesNotParseIsNotStored()
    {
        m_meta->serveRaw("org.lwjgl3/index.json", R"({"formatVersion": 2, "uid": "org.lwjgl3", "versions": []})");
        const Meta::VersionList::Ptr list = env()->index()->get("org.lwjgl3");
        const Task::Ptr task = list->loadTask(Net::Mode::Online);
        QVERIFY(runMetaTask(task));
        QVERIFY(!task->wasSuccessful());
        QVERIFY(!QFileInfo::exists(env()->metaFile("org.lwjgl3/index.json")));
    }

    // A long list (a mod loader's) is parsed on the pool whether it was downloaded or read from its copy.
    void longListIsReadOffTheWindowThread_data()
    {
        QTest::addColumn<bool>("fromCopy");
        QTest::newRow("downloaded") << false;
        QTest::newRow("local copy") << true;
    }
    void longListIsReadOffTheWindowThread()
    {
        QFETCH(bool, fromCopy);
        const int count = 1500;
        for (int i = 0; i < count; ++i)
            m_meta->addVersion(
                "org.lwjgl3",
                {QString("3.4.%1").arg(i), i % 3 ? "snapshot" : "release",
                 QDateTime(QDate(2023, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i * 60).toString(Qt::ISODate)});
        m_meta->publish();
        // Makes sure the list really is a long one; with fewer or shorter entries the test would
        // pass without touching the path it is meant for.
        QVERIFY(m_meta->listFile("org.lwjgl3").size() > 64 * 1024);
        if (fromCopy) {
            // A complete load stores the copy, and after the restart the offline load below reads
            // it instead of asking the server.
            QVERIFY(env()->loadList("org.lwjgl3")->isLoaded());
            restart();
        }

        const Meta::VersionList::Ptr list = env()->index()->get("org.lwjgl3");
        QSignalSpy resets(list.get(), &QAbstractItemModel::modelReset);
        const Task::Ptr task = list->loadTask(fromCopy ? Net::Mode::Offline : Net::Mode::Online);
        QVERIFY(runMetaTask(task));
        QVERIFY(task->wasSuccessful());
        QCOMPARE(list->status(), fromCopy ? Meta::BaseEntity::LoadStatus::Local : Meta::BaseEntity::LoadStatus::Remote);
        QCOMPARE(list->count(), count + 1);
        // One reset for the whole list: views attached to the model see the entries change in a
        // single step, not 1501 times.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(list->at(0)->descriptor(), QString("3.4.%1").arg(count - 1));
        // The newest entry is 3.4.1499. As 1499 % 3 is 2, it is a snapshot, and the newest release
        // is 1499 - 2, so 3.4.1497 is recommended.
        QCOMPARE(list->getRecommended()->descriptor(), QString("3.4.%1").arg(count - 1 - (count - 1) % 3));
    }

    // The list went while its copy was read: the task ends without it and touches nothing.
    void listGoneWhileItsCopyIsReadTakesNothing()
    {
        writeFixtureFile(env()->metaFile("org.lwjgl3/index.json"), m_meta->listFile("org.lwjgl3"));
        // Made outside the index, which would keep a reference of its own. This pointer is the one
        // the test drops.
        auto list = std::make_shared<Meta::VersionList>("org.lwjgl3", *env()->context());
        const Task::Ptr task = list->loadTask(Net::Mode::Offline);
        QSignalSpy failed(task.get(), &Task::failed);
        {
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            task->start();
            // Dropped while the read is still queued, so the result arrives when there is no list
            // to put it in. The task has to notice that and fail, not reach for the list or fall
            // back to a download.
            list.reset();
        }
        QVERIFY(failed.count() == 1 || failed.wait(5000));
        QCOMPARE(m_meta->totalRequests(), 0);
    }

    void unsafeNamesNeverReachDiskOrServer_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("version");
        QTest::newRow("version ..") << "net.minecraft"
                                    << "..";
        QTest::newRow("version with separator") << "net.minecraft"
                                                << "../../index";
        QTest::newRow("uid ..") << ".."
                                << "1";
        QTest::newRow("uid with separator") << "a/b"
                                            << "1";
        QTest::newRow("uid with control character") << "a\tb"
                                                    << "1";
        QTest::newRow("uid with blank") << "a b"
                                        << "1";
        QTest::newRow("uid with empty segment") << "a..b"
                                                << "1";
    }
    void unsafeNamesNeverReachDiskOrServer()
    {
        QFETCH(QString, uid);
        QFETCH(QString, version);
        writeFixtureFile(env()->metaFile("index.json"), m_meta->indexFile());
        QList<Task::Ptr> tasks{env()->index()->get(uid, version)->loadTask(Net::Mode::Online)};
        // The rows with a bad version use a valid uid, whose list would load normally, so the list
        // is tried only when the uid itself is bad. Offline is the stricter mode here, because
        // without a copy it goes to the server too.
        if (!OneSixVersionFormat::isValidUid(uid))
            tasks.append(env()->index()->get(uid)->loadTask(Net::Mode::Offline));
        for (const Task::Ptr& task : tasks) {
            QVERIFY(runMetaTask(task));
            // get() hands out an entity even for such names; the refusal comes from its load task,
            // before a path or an address is used.
            QVERIFY(!task->wasSuccessful());
        }
        QCOMPARE(m_meta->totalRequests(), 0);
        QCOMPARE(readFixtureFile(env()->metaFile("index.json")), m_meta->indexFile());
    }

    void address_data()
    {
        QTest::addColumn<QString>("override");
        QTest::addColumn<QString>("expected");
        QTest::newRow("with trailing slash") << "https://meta.example.org/v9/"
                                             << "https://meta.example.org/v9/net.minecraft/index.json";
        QTest::newRow("without trailing slash the last segment is replaced")
            << "https://meta.example.org/v9"
            << "https://meta.example.org/net.minecraft/index.json";
        QTest::newRow("no override: the build constant") << ""
                                                         << "";
    }
    void address()
    {
        QFETCH(QString, override);
        QFETCH(QString, expected);
        // Set on the running environment without a restart: url() has to work out the address from
        // the current setting each time.
        env()->settings()->set("MetaURLOverride", override);
        const QUrl url = env()->index()->get("net.minecraft")->url();
        if (expected.isEmpty()) {
            // Only the path is pinned in this row, not the host.
            QVERIFY(url.path().startsWith("/v1/"));
            QVERIFY(url.toString().endsWith("/v1/net.minecraft/index.json"));
        } else {
            QCOMPARE(url.toString(), expected);
        }
        QCOMPARE(env()->index()->url().toString().endsWith("index.json"), true);
        // Colon and plus sign have to stay as they are in the path; percent-encoding them would
        // ask for a different name.
        QCOMPARE(env()->index()->get("a:b", "1+2")->url().path().endsWith("/a:b/1+2.json"), true);
    }

    // A launch's load from the copies of an earlier run: bound without waiting for the index's answer when the
    // index's own copy vouches for the list's copy and that for the version's (a missing version is fetched
    // against that announcement); a copy that does not hold what its parent announces waits for the index.
    void launchLoadTakesCopiesTheIndexCopyVouchesFor_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<bool>("indexAwaited");
        QTest::addColumn<bool>("versionFromCopy");
        const QString index = "/v1/index.json";
        // Columns after the change: the requests in their expected order, whether the load waits
        // for the index's answer, and whether the version ends up read from its copy.
        QTest::newRow("every copy in place") << "" << QStringList{index} << false << true;
        QTest::newRow("index unreachable") << "index unreachable" << QStringList{index} << false << true;
        QTest::newRow("version copy missing") << "net.minecraft/1.20.1.json removed"
                                              << QStringList{"/v1/net.minecraft/1.20.1.json", index} << false << false;
        // The altered list no longer matches the index's copy, so the index is awaited and the
        // list fetched again. The version's copy still matches the fresh list and is used.
        QTest::newRow("list copy altered")
            << "net.minecraft/index.json altered" << QStringList{index, "/v1/net.minecraft/index.json"} << true << true;
        QTest::newRow("index copy missing") << "index.json removed" << QStringList{index} << true << true;
    }
    void launchLoadTakesCopiesTheIndexCopyVouchesFor()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, requests);
        QFETCH(bool, indexAwaited);
        QFETCH(bool, versionFromCopy);
        // Fills the disk with matching copies of the index, the list and the version, which the
        // row then damages or leaves alone.
        QVERIFY(env()->loadVersion("net.minecraft", "1.20.1")->isLoaded());
        restart();
        // The first word of the change is the file, the last one says what happens to it. "index
        // unreachable" ends in neither word, so no file is touched for it.
        const QString file = change.section(' ', 0, 0);
        if (change.endsWith("altered"))
            writeFixtureFile(env()->metaFile(file), localFile(file) + "\n");
        else if (change.endsWith("removed"))
            QVERIFY(QFile::remove(env()->metaFile(file)));
        if (change == "index unreachable")
            m_http->route("GET", "/v1/index.json", LoopbackHttpServer::Response::withStatus(404));
        else if (!indexAwaited)
            // Held back far longer than the wait below: a load that waited for it could not end in time.
            m_http->route("GET", "/v1/index.json",
                          LoopbackHttpServer::Response::ok(m_meta->indexFile()).delayed(60000));

        const Task::Ptr load = env()->index()->loadVersionFromCopies("net.minecraft", "1.20.1");
        QVERIFY(runMetaTask(load));
        QVERIFY2(load->wasSuccessful(), qPrintable(load->failReason()));
        const Meta::Version::Ptr version = env()->index()->get("net.minecraft", "1.20.1");
        QVERIFY(version->isLoaded());
        QCOMPARE(version->name(), QString("Minecraft"));
        QCOMPARE(version->status(),
                 versionFromCopy ? Meta::BaseEntity::LoadStatus::Local : Meta::BaseEntity::LoadStatus::Remote);
        // Checked right after the load: where the index was not awaited, its answer is still held
        // back or was a 404, so its status cannot be Remote yet.
        QCOMPARE(env()->index()->status() == Meta::BaseEntity::LoadStatus::Remote, indexAwaited);
        // The index is asked in every case, alongside when it was not waited for.
        QTRY_COMPARE_WITH_TIMEOUT(requestPaths(*m_http), requests, 5000);
    }

    // The index asked alongside a launch's load brings what the server published since: the next run's
    // launch no longer finds its copies vouched for and loads the new version.
    void launchLoadLeavesTheNextRunWhatTheIndexAnnounced()
    {
        QVERIFY(env()->loadVersion("net.minecraft", "1.20.1")->isLoaded());
        // Same version and date with another mainClass. The changed file gets a new hash, and so
        // do the list and the index above it.
        m_meta->addVersion("net.minecraft", {"1.20.1",
                                             "release",
                                             "2023-06-12T13:25:51+00:00",
                                             true,
                                             {},
                                             QJsonObject{{"name", "Minecraft"}, {"mainClass", "Republished"}}});
        m_meta->publish();
        restart();

        QVERIFY(runMetaTask(env()->index()->loadVersionFromCopies("net.minecraft", "1.20.1")));
        const Meta::Version::Ptr earlier = env()->index()->get("net.minecraft", "1.20.1");
        QVERIFY(earlier->data());
        // The old content is right for this run: the index's copy on disk still vouches for the
        // old list and version, and the launch does not wait for news.
        QCOMPARE(earlier->data()->mainClass, QString("Main"));
        // The index request is still under way when the load ends. Restarting before its answer
        // has arrived would leave the next run nothing new to go by.
        QTRY_COMPARE_WITH_TIMEOUT(env()->index()->status(), Meta::BaseEntity::LoadStatus::Remote, 5000);

        restart();
        const Task::Ptr next = env()->index()->loadVersionFromCopies("net.minecraft", "1.20.1");
        QVERIFY(runMetaTask(next));
        QVERIFY(next->wasSuccessful());
        const Meta::Version::Ptr republished = env()->index()->get("net.minecraft", "1.20.1");
        QVERIFY(republished->isLoaded());
        QCOMPARE(republished->data()->mainClass, QString("Republished"));
        // The renewed index copy no longer matches the old list copy, so the load waits for the
        // index and then fetches list and version in turn.
        QCOMPARE(requestPaths(*m_http),
                 QStringList({"/v1/index.json", "/v1/net.minecraft/index.json", "/v1/net.minecraft/1.20.1.json"}));
    }

    void indexFetchFailureStopsTheVersionLoad()
    {
        env()->loadVersion("net.minecraft", "1.20.1");
        restart();
        m_http->route("GET", "/v1/index.json", LoopbackHttpServer::Response::withStatus(404));
        // Unlike loadVersionFromCopies(), which succeeds with an unreachable index, this load
        // needs the index's answer: the version stays unloaded even though a matching copy is on
        // disk.
        const Meta::Version::Ptr version = env()->loadVersion("net.minecraft", "1.20.1");
        QVERIFY(!version->isLoaded());
        QCOMPARE(requestPaths(*m_http), QStringList({"/v1/index.json"}));
        // The index itself was read from its local copy.
        QCOMPARE(env()->index()->status(), Meta::BaseEntity::LoadStatus::Local);
    }
};

// Q_OBJECT stands in a .cpp file here, so the moc output has to be included after the class;
// without it the meta-object would be missing when linking.
QUILL_TEST(MetaLoadTest)
#include "MetaLoadTest.moc"
