#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <optional>

#include "LoopbackHttpServer.h"
#include "NetTestFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "net/ChecksumValidator.h"
#include "net/Download.h"
#include "net/NetJob.h"

using Response = LoopbackHttpServer::Response;

namespace {
// Objects named by their SHA-1, as the game's assets are, so a torn one gives itself away. A few pass the
// size that keeps a staged file unnamed.
struct Object
{
    QString name;
    QByteArray bytes;
};

QList<Object> makeObjects(int count)
{
    QList<Object> objects;
    for (int i = 0; i < count; ++i) {
        const int size = i % 97 == 5 ? 1536 * 1024 : 1024 + (i * 7919) % (24 * 1024);
        const QByteArray bytes = QByteArray::number(i).leftJustified(size, char('a' + i % 26));
        objects.append({QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex(), bytes});
    }
    return objects;
}

void serve(LoopbackHttpServer& server, const QList<Object>& objects)
{
    for (const Object& object : objects)
        server.route("GET", "/objects/" + object.name, Response::ok(object.bytes));
}

// A job for every object the folder lacks, each checked against its name.
NetJob::Ptr jobFor(const QString& baseUrl,
                   const QStringList& names,
                   const QString& folder,
                   const Net::Context& net,
                   int limit = 6)
{
    auto job = makeShared<NetJob>("objects", net, limit);
    for (const QString& name : names) {
        const QString target = QDir(folder).filePath(name);
        if (QFile::exists(target))
            continue;
        auto download = Net::Download::makeFile(QUrl(baseUrl + name), target);
        download->addValidator(new Net::ChecksumValidator(QCryptographicHash::Sha1, name));
        job->addNetAction(download);
    }
    return job;
}

// Names in the folder that a scan would take for real files (staged names carry the target and a dot).
QStringList finalNames(const QString& folder)
{
    QStringList names;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        if (!name.contains('.'))
            names.append(name);
    return names;
}

bool isWhole(const QString& folder, const QString& name)
{
    QFile file(QDir(folder).filePath(name));
    return file.open(QIODevice::ReadOnly) &&
           QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex() == name.toLatin1();
}

// Stopped by a signal: the state field of /proc/<pid>/stat reads T.
bool isStopped(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end > 0 && line.mid(end + 2, 1) == "T";
}
}  // namespace

// The child of the crash test: downloads the objects the parent serves and stops itself once some of them
// are committed, so the parent can kill it there. Not a test of its own.
class CommitCrashChild : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void downloadUntilStopped()
    {
        const QString baseUrl = qEnvironmentVariable("QUILL_COMMIT_CHILD_URL");
        const QString folder = qEnvironmentVariable("QUILL_COMMIT_CHILD_DIR");
        const int stopAfter = qEnvironmentVariableIntValue("QUILL_COMMIT_CHILD_STOP_AFTER");
        const QStringList names = qEnvironmentVariable("QUILL_COMMIT_CHILD_NAMES").split(',');
        QFile journal(qEnvironmentVariable("QUILL_COMMIT_CHILD_JOURNAL"));
        QVERIFY(!baseUrl.isEmpty() && !folder.isEmpty() && stopAfter > 0);
        QVERIFY(journal.open(QIODevice::WriteOnly | QIODevice::Unbuffered));

        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        TestNetContext context;
        context.manager = &network;
        const NetJob::Ptr job = jobFor(baseUrl, names, folder, context);
        connect(job.get(), &NetJob::filesCommitted, job.get(), [stopAfter, &journal](int count) {
            if (count < stopAfter)
                return;
            journal.write("stopping after " + QByteArray::number(count) + "\n");
            std::raise(SIGSTOP);
        });
        QVERIFY(runToEnd(job.get(), 60000));
        journal.write(job->wasSuccessful() ? "job done\n" : "job failed\n");
    }
};
static const bool commitCrashChildRegistered = QuillTest::registerTestClass(
    "CommitCrashChild",
    [] { return new CommitCrashChild; },
    false);

class CommitQueueTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetTestFixture> m_net;

    QString objectsUrl() const { return m_net->server()->url("/objects/").toString(); }
    QString folder() const { return m_net->dir()->filePath("objects"); }

private Q_SLOTS:
    void init()
    {
        m_net = std::make_unique<NetTestFixture>();
        QVERIFY(m_net->start());
        QVERIFY(QDir().mkpath(folder()));
    }
    void cleanup() { m_net.reset(); }

    void jobEndsWithEveryFileInPlace_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("six at once") << 6;
        QTest::newRow("one at a time") << 1;
    }
    // The job ends only once every file is whole under its name, although its requests end before that.
    void jobEndsWithEveryFileInPlace()
    {
        QFETCH(int, limit);
        const QList<Object> objects = makeObjects(300);
        serve(*m_net->server(), objects);
        QStringList names;
        for (const Object& object : objects)
            names.append(object.name);
        const NetJob::Ptr job = jobFor(objectsUrl(), names, folder(), *m_net->context(), limit);
        QSignalSpy committed(job.get(), &NetJob::filesCommitted);
        QVERIFY(runToEnd(job.get(), 60000));
        QVERIFY2(job->wasSuccessful(), qPrintable(job->failReason()));
        QVERIFY(!committed.isEmpty());
        QCOMPARE(committed.last().at(0).toInt(), objects.size());
        const QStringList present = finalNames(folder());
        QCOMPARE(present.size(), objects.size());
        for (const QString& name : present)
            QVERIFY2(isWhole(folder(), name), qPrintable(name));
        // No staged leftovers either.
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(), objects.size());
    }

    // Files for folders that do not exist yet, many sharing one, are written on several workers at once:
    // each folder is made once and every file still lands whole.
    void filesIntoMissingFoldersAllLand()
    {
        const QList<Object> objects = makeObjects(400);
        serve(*m_net->server(), objects);
        auto job = makeShared<NetJob>("objects", *m_net->context(), 6);
        QStringList targets;
        for (int i = 0; i < objects.size(); ++i) {
            targets.append(QDir(folder()).filePath(QString("%1/%2/%3").arg(i % 4).arg(i % 8).arg(objects[i].name)));
            auto download = Net::Download::makeFile(QUrl(objectsUrl() + objects[i].name), targets.last());
            download->addValidator(new Net::ChecksumValidator(QCryptographicHash::Sha1, objects[i].name));
            job->addNetAction(download);
        }
        QVERIFY(runToEnd(job.get(), 60000));
        QVERIFY2(job->wasSuccessful(), qPrintable(job->failReason()));
        for (int i = 0; i < objects.size(); ++i)
            QCOMPARE(readFile(targets[i]), objects[i].bytes);
    }

    // A file that cannot take its place fails the job once, with its name, after the others are in place.
    void fileThatCannotTakeItsPlaceFailsTheJob()
    {
        const QList<Object> objects = makeObjects(40);
        serve(*m_net->server(), objects);
        QStringList names;
        for (const Object& object : objects)
            names.append(object.name);
        // A folder with something in it stands where one file should go: nothing can be renamed over it.
        const QString blocked = QDir(folder()).filePath(names[7]);
        const NetJob::Ptr job = jobFor(objectsUrl(), names, folder(), *m_net->context());
        QVERIFY(QDir().mkpath(blocked));
        writeFile(blocked + "/inside", "x");
        QSignalSpy failed(job.get(), &Task::failed);
        QSignalSpy finished(job.get(), &Task::finished);
        QVERIFY(runToEnd(job.get(), 60000));
        QVERIFY(!job->wasSuccessful());
        // Nothing more comes after the end.
        QTest::qWait(100);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(finished.count(), 1);
        QVERIFY2(job->failReason().contains(names[7]), qPrintable(job->failReason()));
        for (int i = 0; i < names.size(); ++i)
            if (i != 7)
                QVERIFY2(isWhole(folder(), names[i]), qPrintable(names[i]));
    }

    // A torn body of any size, held or streamed, fails its own request and is fetched again with the job's
    // retries, while the others land whole.
    void tornBodiesFailOnlyTheirFiles()
    {
        QList<Object> objects;
        for (int i = 0; i < 12; ++i) {
            const int size = i % 3 == 0 ? 1536 * 1024 : i % 3 == 1 ? 200 * 1024 : 4 * 1024;
            const QByteArray bytes = QByteArray::number(i).leftJustified(size, char('a' + i));
            objects.append({QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex(), bytes});
        }
        // One of each size arrives torn.
        const QList<int> torn = {3, 4, 5};
        for (int i = 0; i < objects.size(); ++i) {
            QByteArray served = objects[i].bytes;
            if (torn.contains(i))
                served[served.size() / 2] = '!';
            m_net->server()->route("GET", "/objects/" + objects[i].name, Response::ok(served));
        }
        QStringList names;
        for (const Object& object : objects)
            names.append(object.name);
        const NetJob::Ptr job = jobFor(objectsUrl(), names, folder(), *m_net->context());
        QVERIFY(runToEnd(job.get(), 60000));
        QVERIFY(!job->wasSuccessful());
        QCOMPARE(job->getFailedActions().size(), torn.size());
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(),
                 objects.size() - torn.size());
        for (int i = 0; i < objects.size(); ++i) {
            const QString& name = objects[i].name;
            if (torn.contains(i)) {
                QVERIFY2(!QFile::exists(QDir(folder()).filePath(name)), qPrintable(name));
                QCOMPARE(m_net->server()->requestCount("/objects/" + name), 3);
            } else {
                QVERIFY2(isWhole(folder(), name), qPrintable(name));
            }
        }
    }

    // A large body that fails its check after it reached its file ends the job only once that file is gone, however
    // late the pool comes to remove it.
    void aFailedBodysFileIsGoneWhenTheJobEnds()
    {
        const QByteArray bytes = QByteArray("torn").leftJustified(1536 * 1024, 'q');
        const QString name = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
        QByteArray served = bytes;
        served[served.size() - 1] = '!';
        // Two pieces pass what is held in memory and go to the file; the last comes after a pause. The retry's
        // answer fails at once.
        m_net->server()->routeSequence("GET", "/objects/" + name,
                                       {Response::ok(served).slow(640 * 1024, 1500), Response::withStatus(404)});
        const NetJob::Ptr job = jobFor(objectsUrl(), {name}, folder(), *m_net->context());
        const auto filesInFolder = [this] {
            return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        std::optional<QStringList> leftAtTheEnd;
        connect(job.get(), &Task::finished, this, [&] { leftAtTheEnd = filesInFolder(); });
        job->start();
        QVERIFY(QTest::qWaitFor([&] { return !filesInFolder().isEmpty(); }, 10000));
        {
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            // The request fails while the pool cannot remove its file: the job waits for it.
            QVERIFY(QTest::qWaitFor([&] { return m_net->server()->requestCount("/objects/" + name) == 2; }, 10000));
            QTest::qWait(300);
            QVERIFY(!leftAtTheEnd.has_value());
        }
        QVERIFY(QTest::qWaitFor([&] { return leftAtTheEnd.has_value(); }, 10000));
        QVERIFY(!job->wasSuccessful());
        QCOMPARE(*leftAtTheEnd, QStringList());
    }

    // An abort while bodies are checked and committed ends the job once and names no file it did not check.
    void abortWhileBodiesAreCommitted()
    {
        QList<Object> objects;
        for (int i = 0; i < 30; ++i) {
            const QByteArray bytes = QByteArray::number(i).leftJustified(300 * 1024, char('a' + i % 26));
            objects.append({QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex(), bytes});
        }
        serve(*m_net->server(), objects);
        auto job = makeShared<NetJob>("objects", *m_net->context(), 6);
        for (const Object& object : objects) {
            auto download =
                Net::Download::makeFile(QUrl(objectsUrl() + object.name), QDir(folder()).filePath(object.name));
            download->addValidator(new Net::ChecksumValidator(QCryptographicHash::Sha1, object.name));
            // The check and the hand-off follow from the event loop right after the transfer ends.
            if (object.name == objects[9].name)
                connect(download.get(), &Net::NetRequest::transferEnded, job.get(),
                        [job = job.get()] { QMetaObject::invokeMethod(job, &Task::abort, Qt::QueuedConnection); });
            job->addNetAction(download);
        }
        QSignalSpy finished(job.get(), &Task::finished);
        QVERIFY(runToEnd(job.get(), 60000));
        QVERIFY(!job->wasSuccessful());
        QTest::qWait(200);
        QCOMPARE(finished.count(), 1);
        QVERIFY(finalNames(folder()).size() < objects.size());
        for (const QString& name : finalNames(folder()))
            QVERIFY2(isWhole(folder(), name), qPrintable(name));
        // Nothing staged stays behind.
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), finalNames(folder()));
    }

    // Killed between two commits, the download leaves whole files under final names only, keeps what an
    // earlier job put there, and never said it was done.
    void killedBetweenCommitsLeavesNoTornFile()
    {
        const QList<Object> objects = makeObjects(800);
        serve(*m_net->server(), objects);
        QStringList names;
        for (const Object& object : objects)
            names.append(object.name);
        // What an earlier job fetched.
        for (int i = 0; i < 20; ++i)
            writeFile(QDir(folder()).filePath(objects[i].name), objects[i].bytes);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUILL_COMMIT_CHILD_URL", objectsUrl());
        env.insert("QUILL_COMMIT_CHILD_DIR", folder());
        env.insert("QUILL_COMMIT_CHILD_STOP_AFTER", "40");
        env.insert("QUILL_COMMIT_CHILD_NAMES", names.join(','));
        const QString journal = m_net->dir()->filePath("child.txt");
        env.insert("QUILL_COMMIT_CHILD_JOURNAL", journal);
        // The killed child cannot clean up its temporary files: they stay in this test's folder.
        const QString childTemp = m_net->dir()->filePath("child-tmp");
        QVERIFY(QDir().mkpath(childTemp));
        env.insert("TMPDIR", childTemp);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"CommitCrashChild"});
        QVERIFY(child.waitForStarted(10000));
        // The server answers on this thread's event loop, so the wait keeps it turning.
        QTRY_VERIFY_WITH_TIMEOUT(isStopped(child.processId()) || child.state() == QProcess::NotRunning, 60000);
        QVERIFY2(child.state() == QProcess::Running, readFile(journal).constData());
        child.kill();
        QVERIFY(child.waitForFinished(10000));

        const QByteArray output = readFile(journal);
        QVERIFY2(output.contains("stopping after"), output.constData());
        QVERIFY(!output.contains("job done"));
        const QStringList present = finalNames(folder());
        for (const QString& name : present)
            QVERIFY2(isWhole(folder(), name), qPrintable(name));
        for (int i = 0; i < 20; ++i)
            QVERIFY(present.contains(objects[i].name));
        // Stopped in the middle: what was committed is there, what was not is missing.
        QVERIFY2(present.size() >= 20 + 40, qPrintable(QString::number(present.size())));
        QVERIFY2(present.size() < objects.size(), qPrintable(QString::number(present.size())));
    }
};

QUILL_TEST(CommitQueueTest)
#include "CommitQueueTest.moc"
