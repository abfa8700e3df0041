/*
 * Installs Java runtimes from a loopback server into a temporary Java folder and checks what is
 * left there after success, refusal, failure or an abort. The archive tests pack a small fake JDK;
 * the file-list tests serve a JSON manifest together with the files it names. Both hand the task a
 * URL, a target folder and a checksum, run it to its end and then list the Java folder. Where the
 * moment matters, a RuntimeQueueGate holds the queue of disk steps, so a test can look at or abort
 * a half-done installation. Server and folders are set up anew for each test and data row.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSemaphore>
#include <QTest>
#include <memory>

#include "ArchiveFixture.h"
#include "DiskQueuesSettled.h"
#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "java/download/ArchiveDownloadTask.h"
#include "java/download/ManifestDownloadTask.h"
#include "java/download/RuntimeStaging.h"

namespace {
using Response = LoopbackHttpServer::Response;
using ArchiveFixture::Entry;

// Prints its own arguments, so starting the installed file shows that it arrived whole and may be
// executed.
const QByteArray g_javaScript = "#!/bin/sh\necho fake-java \"$@\"\n";

// Gives lower-case hex text: 40 digits for SHA-1 and 64 for SHA-256. The refusal tests lean on
// that difference in length.
QString hexDigest(const QByteArray& data, QCryptographicHash::Algorithm algorithm)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, algorithm).toHex());
}

// Returns empty bytes when the archive could not be written or read back. The file is made in the
// caller's folder, which here is the parent of the Java folder, so it does not show in the
// listings of that folder.
QByteArray archiveBytes(const QString& folder,
                        const QList<Entry>& entries,
                        const QString& format,
                        const QString& filter)
{
    const QString path = folder + "/archive";
    if (!ArchiveFixture::write(path, entries, format, filter))
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// All entries share the folder "jdk-17/", which the installation strips: the program ends up at
// bin/java below the target, not at jdk-17/bin/java.
QList<Entry> fakeJdk()
{
    Entry java = ArchiveFixture::file("jdk-17/bin/java", g_javaScript);
    // The mode must be stored in the archive, since the test starts the unpacked file directly.
    java.perm = 0755;
    return {ArchiveFixture::folder("jdk-17/"), ArchiveFixture::folder("jdk-17/bin/"), java,
            ArchiveFixture::file("jdk-17/lib/modules", "modules")};
}

// An empty `sha1` leaves the field out altogether instead of writing an empty one, which gives the
// "file without sha1" row its entry.
QJsonObject fileEntry(const QString& url, const QString& sha1, bool executable = false)
{
    QJsonObject raw{{"url", url}};
    if (!sha1.isEmpty())
        raw.insert("sha1", sha1);
    return {{"type", "file"}, {"executable", executable}, {"downloads", QJsonObject{{"raw", raw}}}};
}

// The target is relative to the folder that holds the link: "../lib/release" at "legal/release"
// leads to "lib/release".
QJsonObject linkEntry(const QString& target)
{
    return {{"type", "link"}, {"target", target}};
}

QJsonObject folderEntry()
{
    return {{"type", "directory"}};
}

// Holds the runtimes' queue once closed, so the steps asked afterwards wait behind it. Never left closed.
class RuntimeQueueGate
{
public:
    // A failed check leaves the test early. Opening here keeps the queue from staying blocked for
    // later tests until the wait runs out.
    ~RuntimeQueueGate() { open(); }
    void close()
    {
        m_closed = true;
        // The step first reports that the queue has arrived, then blocks it until open() is
        // called. It gives up after 20 seconds, so a stuck test cannot hold the queue for good. It
        // works on its own copy of the shared pointer.
        Java::runtimeChanges().run(nullptr, [gates = m_gates] {
            gates->entered.release();
            return gates->open.tryAcquire(1, 20000);
        });
    }
    bool isClosed() const { return m_closed; }
    // Whether the queue reached the gate: every step asked before it has run.
    bool reached() { return m_gates->entered.tryAcquire(1, 10000); }
    // The exchange releases one permit per close, however often this is called; the destructor
    // calls it again after a test has opened the gate itself.
    void open()
    {
        if (std::exchange(m_closed, false))
            m_gates->open.release();
    }

private:
    struct Gates
    {
        QSemaphore entered;
        QSemaphore open;
    };
    // Shared with the queued step, which may still be using the semaphores after the gate itself
    // is gone.
    std::shared_ptr<Gates> m_gates = std::make_shared<Gates>();
    bool m_closed = false;
};

// Closes the gate as the task says `status`, before it asks for the step that follows.
void closeAtStatus(Task& task, RuntimeQueueGate& gate, const QString& status)
{
    // The task is also the context object, so the connection ends with it. The gate is captured by
    // reference and must exist for as long as the task can emit a status.
    QObject::connect(&task, &Task::status, &task, [&gate, status](const QString& now) {
        // A status repeated while the gate is closed must not queue a second wait, because open()
        // releases just one.
        if (now == status && !gate.isClosed())
            gate.close();
    });
}
}  // namespace

// Managed runtimes fetched from a loopback server into a Java folder: archives, file lists and their refusals.
class JavaDownloadTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetTestFixture> m_net;
    QString m_javaDir;

    // Entries of the Java folder, hidden ones included, so a left-over staging folder shows.
    QStringList javaDirEntries() const
    {
        // Hidden entries matter because the staging folder's name starts with a dot; System also
        // brings in links that lead nowhere. A comparison with "java-17" alone thus proves that
        // nothing was left behind.
        return QDir(m_javaDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    QString target(const QString& name = "java-17") const { return m_javaDir + "/" + name; }

    // A file list of folders, an executable, a plain file and links to both, served with its files.
    QByteArray serveRuntimeFileList()
    {
        // Returns the manifest's bytes because the task needs their checksum. "lib" and
        // "legal/deep" have no entry of their own, so parent folders must be created for what lies
        // in them. The link "java" leads to the executable, and QJsonObject sorts its keys, so the
        // order written here does not reach the task.
        auto* server = m_net->server();
        server->route("GET", "/files/java", Response::ok(g_javaScript));
        server->route("GET", "/files/release", Response::ok("JAVA_VERSION=17"));
        const QJsonObject files{
            {"bin", folderEntry()},
            {"bin/java",
             fileEntry(server->url("/files/java").toString(), hexDigest(g_javaScript, QCryptographicHash::Sha1), true)},
            {"lib/release", fileEntry(server->url("/files/release").toString(),
                                      hexDigest("JAVA_VERSION=17", QCryptographicHash::Sha1))},
            {"legal", folderEntry()},
            {"legal/release", linkEntry("../lib/release")},
            {"legal/deep/empty", folderEntry()},
            {"java", linkEntry("bin/java")},
        };
        const QByteArray manifest = QJsonDocument(QJsonObject{{"files", files}}).toJson();
        server->route("GET", "/manifest.json", Response::ok(manifest));
        return manifest;
    }
    // An installed runtime of the target's name, marked so that a test sees whether it is still there.
    void placeInstalledRuntime()
    {
        // Neither the fake JDK nor the file list contains an "old" folder, so this marker tells
        // the former runtime from a new one.
        QVERIFY(QDir().mkpath(target() + "/old"));
        QFile marker(target() + "/old/marker");
        QVERIFY(marker.open(QIODevice::WriteOnly));
    }
    // The staging folder beside the target, or empty.
    QString stagingFolder() const
    {
        // The name is built from the target "java-17" with a varying end, hence the comparison by
        // prefix.
        for (const QString& entry : javaDirEntries())
            if (entry.startsWith(".java-17.download-"))
                return m_javaDir + "/" + entry;
        return {};
    }

private Q_SLOTS:
    void init()
    {
        m_net = std::make_unique<NetTestFixture>();
        QVERIFY(m_net->start());
        // Downloads are cached under this name. One test looks for its archive in that folder
        // afterwards.
        m_net->useCache()->addBase("java", m_net->dir()->filePath("cache/java"));
        m_javaDir = m_net->dir()->filePath("java");
        // Starts out empty, which lets the refusal tests expect an empty listing at the end.
        QVERIFY(QDir().mkpath(m_javaDir));
    }
    void cleanup() { m_net.reset(); }

    void archiveInstallsRunnableJava_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("file");
        QTest::newRow("tar.gz") << "pax"
                                << "gzip"
                                << "jdk.tar.gz";
        QTest::newRow("zip") << "zip"
                             << ""
                             << "jdk.zip";
    }
    void archiveInstallsRunnableJava()
    {
        QFETCH(QString, format);
        QFETCH(QString, filter);
        QFETCH(QString, file);
        const QByteArray archive = archiveBytes(m_net->dir()->path(), fakeJdk(), format, filter);
        QVERIFY(!archive.isEmpty());
        m_net->server()->route("GET", "/" + file, Response::ok(archive));
        // An older runtime of that name is replaced as a whole.
        QVERIFY(QDir().mkpath(target() + "/old"));

        Java::ArchiveDownloadTask task(*m_net->context(), m_net->server()->url("/" + file), target(), "sha256",
                                       hexDigest(archive, QCryptographicHash::Sha256));
        QVERIFY(runToEnd(&task));
        QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));

        const QString java = target() + "/bin/java";
        // Unpacking must carry over the stored mode for both formats, not just the content.
        QVERIFY(QFileInfo(java).isExecutable());
        QVERIFY(QFileInfo::exists(target() + "/lib/modules"));
        QVERIFY(!QFileInfo::exists(target() + "/old"));
        // The exact list shows that the staging folder is gone and that nothing else was unpacked
        // beside the runtime.
        QCOMPARE(javaDirEntries(), QStringList{"java-17"});
        // The archive itself stays in the cache under the last part of its URL.
        QVERIFY(QFileInfo::exists(m_net->dir()->filePath("cache/java/" + file)));

        QProcess process;
        process.start(java, {"-version"});
        QVERIFY(process.waitForFinished(10000));
        // The script receives "-version" as its one argument and echo ends the line, which gives
        // exactly this text.
        QCOMPARE(process.readAllStandardOutput(), QByteArray("fake-java -version\n"));
    }

    void archiveRefusedOrFailedLeavesNoFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("checksumType");
        QTest::addColumn<bool>("rightHash");
        QTest::addColumn<bool>("fetched");
        // A well-formed digest of other data can be found wrong only after the download, so this
        // is the one row that expects a request.
        QTest::newRow("wrong sha256") << "java-17"
                                      << "sha256" << false << true;
        // Only the exact "sha256" selects SHA-256; a SHA-1 check refuses a SHA-256 digest before fetching.
        QTest::newRow("SHA256 in capitals") << "java-17"
                                            << "SHA256" << true << false;
        // The digest has 64 hex digits where SHA-1 has 40, so it can be refused by its form before
        // anything is requested.
        QTest::newRow("no checksum type") << "java-17"
                                          << "" << true << false;
        // With this name the target would be the parent of the Java folder, and replacing it as a
        // whole would take the other folders along. The checksum is right, so the name alone must
        // cause the refusal.
        QTest::newRow("name ..") << ".."
                                 << "sha256" << true << false;
        QTest::newRow("name .") << "."
                                << "sha256" << true << false;
        QTest::newRow("name with space") << "java 17"
                                         << "sha256" << true << false;
    }
    void archiveRefusedOrFailedLeavesNoFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, checksumType);
        QFETCH(bool, rightHash);
        QFETCH(bool, fetched);
        const QByteArray archive = archiveBytes(m_net->dir()->path(), fakeJdk(), "pax", "gzip");
        m_net->server()->route("GET", "/jdk.tar.gz", Response::ok(archive));
        // The wrong hash is a real SHA-256 digest, so it passes any check of its form and fails on
        // comparison.
        const QString hash =
            rightHash ? hexDigest(archive, QCryptographicHash::Sha256) : hexDigest("other", QCryptographicHash::Sha256);

        Java::ArchiveDownloadTask task(*m_net->context(), m_net->server()->url("/jdk.tar.gz"), m_javaDir + "/" + name,
                                       checksumType, hash);
        QVERIFY(runToEnd(&task, 30000));
        QVERIFY(!task.wasSuccessful());
        QVERIFY(!task.failReason().isEmpty());
        QCOMPARE(javaDirEntries(), QStringList());
        // Compares whether there was a request, not how many, so repeated attempts make no
        // difference.
        QCOMPARE(m_net->server()->requestCount("/jdk.tar.gz") > 0, fetched);
    }

    void failedDownloadKeepsInstalledRuntime()
    {
        QVERIFY(QDir().mkpath(target() + "/bin"));
        QFile marker(target() + "/bin/java");
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        // The server answers with an error, so there is no archive to unpack. The installed
        // runtime must not be removed before its replacement is ready.
        m_net->server()->route("GET", "/jdk.tar.gz", Response::withStatus(500));

        Java::ArchiveDownloadTask task(*m_net->context(), m_net->server()->url("/jdk.tar.gz"), target(), "sha256",
                                       hexDigest("x", QCryptographicHash::Sha256));
        QVERIFY(runToEnd(&task, 30000));
        QVERIFY(!task.wasSuccessful());
        QVERIFY(QFileInfo::exists(target() + "/bin/java"));
        QCOMPARE(javaDirEntries(), QStringList{"java-17"});
    }

    // `entries` holds all names in the archive and `files` those that are files. The result is the
    // one folder that everything lies in, with a closing slash, or empty when there is none to
    // strip.
    void topFolder_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("top");
        QTest::newRow("one folder") << QStringList{"jdk-21/", "jdk-21/bin/java.exe"}
                                    << QStringList{"jdk-21/bin/java.exe"} << "jdk-21/";
        // "jdk-21" is missing from `files`, so it counts as a folder even without a slash.
        QTest::newRow("folder entry without slash")
            << QStringList{"jdk-21", "jdk-21/release"} << QStringList{"jdk-21/release"} << "jdk-21/";
        QTest::newRow("two folders") << QStringList{"a/bin/java", "b/lib/x"} << QStringList{"a/bin/java", "b/lib/x"}
                                     << "";
        QTest::newRow("file beside the folder")
            << QStringList{"a/bin/java", "release"} << QStringList{"a/bin/java", "release"} << "";
        // Here "jdk" is itself listed as a file. Stripping "jdk/" would leave that file without a
        // name, so there is no shared folder.
        QTest::newRow("folder named like a file")
            << QStringList{"jdk/bin/java", "jdk"} << QStringList{"jdk/bin/java", "jdk"} << "";
        // A folder without files still counts: "b/" lies outside "a/", so nothing may be stripped.
        QTest::newRow("bare folder beside") << QStringList{"a/bin/java", "b/"} << QStringList{"a/bin/java"} << "";
        // The leading "./" is cleaned away before comparing, so the answer is "jdk/" and not
        // "./jdk/".
        QTest::newRow("names led by a dot")
            << QStringList{"./", "./jdk/", "./jdk/bin/java"} << QStringList{"./jdk/bin/java"} << "jdk/";
        // Backslashes count as separators, so both names lie in "jdk".
        QTest::newRow("backslashed names")
            << QStringList{"jdk\\bin\\java", "jdk\\release"} << QStringList{"jdk\\bin\\java", "jdk\\release"} << "jdk/";
        // "x/../jdk/bin/java" cleans to "jdk/bin/java", so "x" does not count as a second top
        // folder.
        QTest::newRow("name climbing back into the folder")
            << QStringList{"x/../jdk/bin/java", "jdk/release"} << QStringList{"x/../jdk/bin/java", "jdk/release"}
            << "jdk/";
        // "jdk/../release" cleans to "release", which lies beside the folder although its text
        // starts with "jdk/".
        QTest::newRow("name climbing out of the folder")
            << QStringList{"jdk/bin/java", "jdk/../release"} << QStringList{"jdk/bin/java", "jdk/../release"} << "";
    }
    void topFolder()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, files);
        QFETCH(QString, top);
        QCOMPARE(Java::sharedTopFolder(entries, files), top);
    }

    void archiveWithSeveralTopFoldersKeepsThemAll()
    {
        // "a" and "b" share no top folder, so both must appear below the target with their full
        // paths. This test also covers the SHA-1 check with a matching digest.
        const QByteArray archive =
            archiveBytes(m_net->dir()->path(),
                         {ArchiveFixture::file("a/bin/java", "x"), ArchiveFixture::file("b/lib/y", "y")}, "zip", "");
        m_net->server()->route("GET", "/jdk.zip", Response::ok(archive));
        Java::ArchiveDownloadTask task(*m_net->context(), m_net->server()->url("/jdk.zip"), target(), "sha1",
                                       hexDigest(archive, QCryptographicHash::Sha1));
        QVERIFY(runToEnd(&task));
        QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));
        QVERIFY(QFileInfo::exists(target() + "/a/bin/java"));
        QVERIFY(QFileInfo::exists(target() + "/b/lib/y"));
    }

    void manifestInstallsFilesFoldersAndLinks()
    {
        auto* server = m_net->server();
        server->route("GET", "/files/java", Response::ok(g_javaScript));
        server->route("GET", "/files/release", Response::ok("JAVA_VERSION=17"));
        // The entry of type "socket" is unknown to the task and must be skipped without failing
        // the installation. "lib" has no folder entry and has to come from the path of its file.
        const QJsonObject files{
            {"bin", QJsonObject{{"type", "directory"}}},
            {"bin/java",
             fileEntry(server->url("/files/java").toString(), hexDigest(g_javaScript, QCryptographicHash::Sha1), true)},
            {"lib/release", fileEntry(server->url("/files/release").toString(),
                                      hexDigest("JAVA_VERSION=17", QCryptographicHash::Sha1))},
            {"legal", QJsonObject{{"type", "directory"}}},
            {"legal/release", linkEntry("../lib/release")},
            {"ignored", QJsonObject{{"type", "socket"}}},
        };
        const QByteArray manifest = QJsonDocument(QJsonObject{{"files", files}}).toJson();
        server->route("GET", "/manifest.json", Response::ok(manifest));

        Java::ManifestDownloadTask task(*m_net->context(), server->url("/manifest.json"), target(), "sha1",
                                        hexDigest(manifest, QCryptographicHash::Sha1));
        QVERIFY(runToEnd(&task));
        QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));

        QVERIFY(QFileInfo(target() + "/bin/java").isExecutable());
        // The manifest's flag decides the mode, so a file marked as not executable must not gain
        // that right.
        QVERIFY(!QFileInfo(target() + "/lib/release").isExecutable());
        const QFileInfo link(target() + "/legal/release");
        QVERIFY(link.isSymLink());
        // symLinkTarget() gives an absolute path, so "../lib/release" is seen resolved from the
        // "legal" folder. A link that kept the staging folder's path would fail here, because that
        // folder is moved away.
        QCOMPARE(link.symLinkTarget(), QDir::cleanPath(target() + "/lib/release"));
        QFile linked(link.filePath());
        QVERIFY(linked.open(QIODevice::ReadOnly));
        QCOMPARE(linked.readAll(), QByteArray("JAVA_VERSION=17"));
        QVERIFY(!QFileInfo::exists(target() + "/ignored"));
        QCOMPARE(javaDirEntries(), QStringList{"java-17"});
    }

    void manifestRuntimeAppearsUnderItsNameOnlyWhole()
    {
        placeInstalledRuntime();
        const QByteArray manifest = serveRuntimeFileList();
        Java::ManifestDownloadTask task(*m_net->context(), m_net->server()->url("/manifest.json"), target(), "sha1",
                                        hexDigest(manifest, QCryptographicHash::Sha1));
        RuntimeQueueGate gate;
        // Connected before the task starts, so the status cannot be missed. The step that follows
        // it sets the modes, makes the links and moves the folder into place.
        closeAtStatus(task, gate, "Installing Java");
        QSignalSpy finished(&task, &Task::finished);
        task.start();
        // Runs the event loop, which the task needs to get on with its downloads. Only once the
        // gate is closed can reached() below wait for it, as that call blocks this thread.
        QTRY_VERIFY_WITH_TIMEOUT(gate.isClosed(), 10000);
        QVERIFY(gate.reached());

        // Every file has landed in the staging folder, the links wait for them, and the name still holds the
        // runtime installed before.
        const QString staging = stagingFolder();
        QVERIFY(!staging.isEmpty());
        QVERIFY(QFileInfo::exists(staging + "/bin/java"));
        QVERIFY(QFileInfo::exists(staging + "/lib/release"));
        QVERIFY(QFileInfo(staging + "/legal/deep/empty").isDir());
        // The links come in the held step. Were they made earlier, a file could be written through
        // one of them.
        QVERIFY(!QFileInfo(staging + "/legal/release").isSymLink());
        QVERIFY(QFileInfo::exists(target() + "/old/marker"));
        QVERIFY(!QFileInfo::exists(target() + "/bin"));

        // Lets the held step run. From here on the old runtime is replaced, so the checks on it
        // had to come first.
        gate.open();
        QVERIFY(finished.wait(10000));
        QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));
        QVERIFY(QFileInfo(target() + "/bin/java").isExecutable());
        QVERIFY(QFileInfo(target() + "/java").isSymLink());
        QVERIFY(QFileInfo(target() + "/java").isExecutable());
        QCOMPARE(QFileInfo(target() + "/legal/release").symLinkTarget(), QDir::cleanPath(target() + "/lib/release"));
        QVERIFY(QFileInfo(target() + "/legal/deep/empty").isDir());
        // The former runtime is replaced as a whole; the new files are not merged into it.
        QVERIFY(!QFileInfo::exists(target() + "/old"));
        QCOMPARE(javaDirEntries(), QStringList{"java-17"});
    }

    void abortDuringAStepEndsAbortedAndKeepsTheInstalledRuntime_data()
    {
        QTest::addColumn<bool>("archive");
        // The status the task shows just before it asks for the step; empty for the staging folder's.
        QTest::addColumn<QString>("status");
        // Dropped instead of stopped: what the steps still make is removed all the same.
        QTest::addColumn<bool>("drop");
        // No status precedes the creation of the staging folder, so an empty one makes the test
        // close the gate before it starts the task.
        QTest::newRow("file list: staging folder") << false << "" << false;
        QTest::newRow("file list: folders") << false << "Creating the Java folders" << false;
        QTest::newRow("file list: modes, links and move") << false << "Installing Java" << false;
        QTest::newRow("archive: listing") << true << "Extracting Java" << false;
        QTest::newRow("archive: move") << true << "Installing Java" << false;
        // Dropping is tried at the first and the last step, where there is either nothing yet or a
        // complete staging folder to clear away.
        QTest::newRow("file list dropped: staging folder") << false << "" << true;
        QTest::newRow("file list dropped: modes, links and move") << false << "Installing Java" << true;
    }
    void abortDuringAStepEndsAbortedAndKeepsTheInstalledRuntime()
    {
        QFETCH(bool, archive);
        QFETCH(QString, status);
        QFETCH(bool, drop);
        placeInstalledRuntime();
        // Held by pointer so that the test can pick either kind of task and destroy it in the
        // middle of a step.
        std::unique_ptr<Task> task;
        if (archive) {
            const QByteArray bytes = archiveBytes(m_net->dir()->path(), fakeJdk(), "zip", "");
            m_net->server()->route("GET", "/jdk.zip", Response::ok(bytes));
            task = std::make_unique<Java::ArchiveDownloadTask>(*m_net->context(), m_net->server()->url("/jdk.zip"),
                                                               target(), "sha256",
                                                               hexDigest(bytes, QCryptographicHash::Sha256));
        } else {
            const QByteArray manifest = serveRuntimeFileList();
            task = std::make_unique<Java::ManifestDownloadTask>(*m_net->context(),
                                                                m_net->server()->url("/manifest.json"), target(),
                                                                "sha1", hexDigest(manifest, QCryptographicHash::Sha1));
        }
        RuntimeQueueGate gate;
        if (status.isEmpty())
            gate.close();
        else
            closeAtStatus(*task, gate, status);
        QSignalSpy finished(task.get(), &Task::finished);
        task->start();
        QTRY_VERIFY_WITH_TIMEOUT(gate.isClosed(), 10000);
        // From here the task's step waits behind the gate, so the abort or the destruction below
        // meets a step that has been asked for but has not run.
        QVERIFY(gate.reached());
        if (drop) {
            // The task is destroyed before the gate opens, so the waiting step runs with no task
            // left to receive its result. The spy is not read on this path.
            task.reset();
            gate.open();
        } else {
            // Aborts while the step is still waiting; opening the gate first would let it finish
            // and could complete the installation.
            QVERIFY(task->abort());
            gate.open();
            // The abort may already have ended the task. The wait sees only later signals, so the
            // recorded ones are looked at first.
            QVERIFY(!finished.isEmpty() || finished.wait(10000));
            QVERIFY(task->wasAborted());
            // The abort and the end of the held step must not both report the finish.
            QCOMPARE(finished.count(), 1);
        }
        // The staging folder is removed on the disk queues, so the folder can be listed reliably
        // only after they have settled. A dropped task gives no other sign that this is done.
        QVERIFY(diskQueuesSettled());
        QCOMPARE(javaDirEntries(), QStringList{"java-17"});
        QVERIFY(QFileInfo::exists(target() + "/old/marker"));
        QVERIFY(!QFileInfo::exists(target() + "/bin"));
    }

    void manifestRefusalsWriteNothing_data()
    {
        QTest::addColumn<QJsonObject>("files");
        QTest::addColumn<bool>("filesFetched");
        // The right digest of the served file. Rows that use it must be refused for their key or
        // their link, not for the content.
        const QString good = hexDigest("data", QCryptographicHash::Sha1);
        // The url is filled in by the test; "URL" stands for the data file.
        QTest::newRow("wrong file sha1")
            << QJsonObject{{"bin/java", fileEntry("URL", hexDigest("other", QCryptographicHash::Sha1), true)}} << true;
        QTest::newRow("file without sha1") << QJsonObject{{"bin/java", fileEntry("URL", "")}} << false;
        QTest::newRow("climbing key") << QJsonObject{{"../escape", fileEntry("URL", good)}} << false;
        QTest::newRow("absolute key") << QJsonObject{{"/tmp/escape", fileEntry("URL", good)}} << false;
        // The key starts harmlessly but cleans to "../escape", so checking its first part alone
        // would not do.
        QTest::newRow("folder climbing") << QJsonObject{{"a/../../escape", QJsonObject{{"type", "directory"}}}}
                                         << false;
        // Through such a link "lib/x" would be written to "/x", outside the runtime, although the
        // key itself looks plain.
        QTest::newRow("link to root then file through it")
            << QJsonObject{{"lib", linkEntry("/")}, {"lib/x", fileEntry("URL", good)}} << false;
        // From "lib" the first ".." reaches the runtime folder and the second leaves it.
        QTest::newRow("link climbing out") << QJsonObject{{"lib/up", linkEntry("../../outside")}} << false;
        // This link stays inside the runtime, yet an entry beneath a link is refused all the same.
        QTest::newRow("file beneath a relative link")
            << QJsonObject{{"lib", linkEntry("bin")}, {"lib/x", fileEntry("URL", good)}} << false;
        QTest::newRow("absolute link") << QJsonObject{{"bin/java", linkEntry("/usr/bin/java")}} << false;
        // From "lib" this leads to the runtime folder itself, which does not leave it but is
        // refused too.
        QTest::newRow("link onto the runtime folder") << QJsonObject{{"lib/up", linkEntry("..")}} << false;
        // Linux takes backslashes for ordinary characters, but here they count as separators, so
        // this climbs like "../../outside".
        QTest::newRow("link climbing with backslashes")
            << QJsonObject{{"lib/up", linkEntry("..\\..\\outside")}} << false;
        // "c/.." inside the link resolves from where "l1" leads, not from "b".
        QTest::newRow("link climbing through another link")
            << QJsonObject{{"a/b/l1", linkEntry("..")}, {"a/b/c/l2", linkEntry("../l1/../..")}} << false;
    }
    // The last row shows why link targets cannot be judged as text. Read as text from "a/b/c",
    // "../l1/../.." ends at "a". Followed for real, "l1" leads to "a", the next ".." to the
    // runtime folder and the last one out of it.
    void manifestRefusalsWriteNothing()
    {
        QFETCH(QJsonObject, files);
        QFETCH(bool, filesFetched);
        auto* server = m_net->server();
        server->route("GET", "/files/data", Response::ok("data"));
        // JSON objects are handed out as copies, so the new URL has to be written back level by
        // level: into "raw", then "downloads", then the entry in `files`. Folder and link entries
        // have no downloads and stay as they are.
        for (auto it = files.begin(); it != files.end(); ++it) {
            QJsonObject entry = it.value().toObject();
            if (entry.contains("downloads")) {
                QJsonObject raw = entry["downloads"].toObject()["raw"].toObject();
                raw["url"] = server->url("/files/data").toString();
                entry["downloads"] = QJsonObject{{"raw", raw}};
                it.value() = entry;
            }
        }
        const QByteArray manifest = QJsonDocument(QJsonObject{{"files", files}}).toJson();
        server->route("GET", "/manifest.json", Response::ok(manifest));

        // The checksum fits the manifest as served, so the refusal must come from its entries.
        Java::ManifestDownloadTask task(*m_net->context(), server->url("/manifest.json"), target(), "sha1",
                                        hexDigest(manifest, QCryptographicHash::Sha1));
        QVERIFY(runToEnd(&task, 30000));
        QVERIFY(!task.wasSuccessful());
        QVERIFY(!task.failReason().isEmpty());
        // Empty means that neither a staging folder nor an entry that climbed out of the target is
        // left in the Java folder.
        QCOMPARE(javaDirEntries(), QStringList());
        // Looks one level higher, for a key that climbed out of the Java folder as well.
        QVERIFY(!QFileInfo::exists(m_net->dir()->filePath("escape")));
        // The wrong file digest shows only after fetching. The other rows are refused from the
        // manifest alone, before a file is requested.
        QCOMPARE(server->requestCount("/files/data") > 0, filesFetched);
    }

    void manifestThatIsNotJsonFails()
    {
        m_net->server()->route("GET", "/manifest.json", Response::ok("{ not json"));
        // The checksum matches the broken text, so the task gets past that check and has to fail
        // on reading the JSON.
        Java::ManifestDownloadTask task(*m_net->context(), m_net->server()->url("/manifest.json"), target(), "sha1",
                                        hexDigest("{ not json", QCryptographicHash::Sha1));
        QVERIFY(runToEnd(&task));
        QVERIFY(!task.wasSuccessful());
        QCOMPARE(javaDirEntries(), QStringList());
    }
};

QUILL_TEST(JavaDownloadTest)
#include "JavaDownloadTest.moc"
