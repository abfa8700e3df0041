#include <QDir>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "FixtureModIndex.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/packwiz/Packwiz.h"
#include "resources/LocalResourceUpdateTask.h"
#include "resources/ShaderPackIndexMigrateTask.h"
#include "tasks/SerialPoolQueue.h"
#include "util/MainThreadCheck.h"

using namespace ModPlatform;

namespace {
// The launcher's own platforms, in whose update sections the records are written.
const PlatformRegistry& platforms()
{
    static const PlatformRegistry registry = PlatformRegistry::builtIn();
    return registry;
}

IndexedPack project(const QString& slug)
{
    IndexedPack pack;
    pack.projectId = QString("P1");
    pack.slug = slug;
    pack.name = "Project One";
    return pack;
}

// Starts the task and waits for its end, which comes back from the pool.
bool runToEnd(Task& task)
{
    task.start();
    return QTest::qWaitFor([&task] { return task.isFinished(); }, 10000);
}

IndexedVersion version(const QString& fileName)
{
    IndexedVersion file;
    file.fileId = QString("V-") + fileName;
    file.fileName = fileName;
    file.downloadUrl = "https://cdn.modrinth.invalid/" + fileName;
    return file;
}
}  // namespace

class LocalResourceUpdateTaskTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.emplace().isValid());
        m_index = QDir(m_dir->filePath("mods/.index"));
    }

    void firstWriteEmitsNothing()
    {
        LocalResourceUpdateTask task(m_index, project("one"), version("one-1.jar"), platforms());
        QSignalSpy old(&task, &LocalResourceUpdateTask::hasOldResource);
        LogCapture log;
        task.start();
        // The record is read and written on the pool: nothing is there when start returns.
        QVERIFY(task.isRunning());
        QVERIFY(!QFileInfo::exists(m_index.path()));
        QTRY_VERIFY_WITH_TIMEOUT(task.isFinished(), 10000);
        QVERIFY(task.wasSuccessful());
        QVERIFY2(!log.contains(MainThreadCheck::warning), qPrintable(log.text()));
        QCOMPARE(old.size(), 0);
        QCOMPARE(Packwiz::V1::getIndexForMod(m_index, QString("one"), platforms()).filename, QString("one-1.jar"));
        QCOMPARE(task.getStatusText(), QString("Updating index for resource:\nProject One"));
    }

    void replacingNamesTheOldResourceFirst()
    {
        QVERIFY(writeFixtureModIndex(
            m_index, Packwiz::V1::createModFormat(m_index, project("one"), version("one-1.jar"), platforms()),
            platforms()));
        // A record without a slug takes the old file's name.
        LocalResourceUpdateTask task(m_index, project(""), version("one-2.jar"), platforms());
        QSignalSpy old(&task, &LocalResourceUpdateTask::hasOldResource);
        QByteArray contentWhenAsked;
        connect(&task, &LocalResourceUpdateTask::hasOldResource, this,
                [&] { contentWhenAsked = readFile(m_index.filePath("one.pw.toml")); });
        QVERIFY(runToEnd(task));
        QVERIFY(task.wasSuccessful());
        QCOMPARE(old.size(), 1);
        QCOMPARE(old.first().at(0).toString(), QString("Project One"));
        QCOMPARE(old.first().at(1).toString(), QString("one-1.jar"));
        QVERIFY(contentWhenAsked.contains("one-1.jar"));
        QCOMPARE(m_index.entryList(QDir::Files), QStringList{"one.pw.toml"});
        QCOMPARE(Packwiz::V1::getIndexForMod(m_index, QString("one"), platforms()).filename, QString("one-2.jar"));
    }

    void anAbortWhileAskedWritesNothing()
    {
        QVERIFY(writeFixtureModIndex(
            m_index, Packwiz::V1::createModFormat(m_index, project("one"), version("one-1.jar"), platforms()),
            platforms()));
        LocalResourceUpdateTask task(m_index, project("one"), version("one-2.jar"), platforms());
        connect(&task, &LocalResourceUpdateTask::hasOldResource, &task, &Task::abort);
        QSignalSpy aborted(&task, &Task::aborted);
        QVERIFY(runToEnd(task));
        QCOMPARE(aborted.size(), 1);
        QCOMPARE(Packwiz::V1::getIndexForMod(m_index, QString("one"), platforms()).filename, QString("one-1.jar"));
    }

    // On the folder's queue the record waits for the changes asked before it, and is written after them.
    void waitsForTheFolderChangesAskedBefore()
    {
        SerialPoolQueue changes;
        const auto started = std::make_shared<QSemaphore>();
        const auto open = std::make_shared<QSemaphore>();
        changes.run(nullptr, [started, open] {
            started->release();
            return open->tryAcquire(1, 10000);
        });
        QVERIFY(started->tryAcquire(1, 10000));
        LocalResourceUpdateTask task(m_index, project("one"), version("one-1.jar"), platforms(), changes);
        task.start();
        QTest::qWait(100);
        QVERIFY(task.isRunning());
        QVERIFY(!QFileInfo::exists(m_index.path()));
        open->release();
        QTRY_VERIFY_WITH_TIMEOUT(task.isFinished(), 10000);
        QVERIFY(task.wasSuccessful());
        QCOMPARE(Packwiz::V1::getIndexForMod(m_index, QString("one"), platforms()).filename, QString("one-1.jar"));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("fileId");
        QTest::addColumn<bool>("blockFolder");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no slug, no older metadata") << ""
                                                    << "V" << false << "Invalid metadata";
        QTest::newRow("no version id") << "one"
                                       << "" << false << "Could not write the metadata of Project One";
        QTest::newRow("a file named .index") << "one"
                                             << "V" << true << "Unable to create index directory at ";
    }
    void failures()
    {
        QFETCH(QString, slug);
        QFETCH(QString, fileId);
        QFETCH(bool, blockFolder);
        QFETCH(QString, reason);
        if (blockFolder)
            writeFile(m_index.path(), "in the way");
        IndexedVersion file = version("one-1.jar");
        file.fileId = fileId;
        LogCapture log;
        LocalResourceUpdateTask task(m_index, project(slug), file, platforms());
        QSignalSpy failed(&task, &Task::failed);
        QCOMPARE(failed.size(), 0);
        QVERIFY(runToEnd(task));
        QCOMPARE(failed.size(), 1);
        QVERIFY2(task.failReason().startsWith(reason), qPrintable(task.failReason()));
        if (!blockFolder)
            QCOMPARE(m_index.entryList(QDir::Files), QStringList());
        if (reason == "Invalid metadata")
            QVERIFY(log.contains("Tried to update an invalid resource!"));
    }

    void shaderPackMetadataMigrates()
    {
        const QDir shaders(m_dir->filePath("shaderpacks"));
        const QDir old(shaders.filePath(".index"));
        writeFile(old.filePath("a.pw.toml"), "a");
        writeFile(old.filePath("B.PW.TOML"), "b");
        writeFile(old.filePath("notes.txt"), "other");
        ShaderPackIndexMigrateTask task(shaders, old);
        task.start();
        QTRY_VERIFY(task.isFinished());
        QVERIFY(task.wasSuccessful());
        QCOMPARE(readFile(shaders.filePath("a.pw.toml")), QByteArray("a"));
        QCOMPARE(readFile(shaders.filePath("B.PW.TOML")), QByteArray("b"));
        QVERIFY(!QFileInfo::exists(old.path()));
        QVERIFY(!QFileInfo::exists(shaders.filePath("notes.txt")));

        ShaderPackIndexMigrateTask again(shaders, old);
        again.start();
        QTRY_VERIFY(again.isFinished());
        QVERIFY(again.wasSuccessful());
    }

    // The record beside the packs wins; the old copy is set aside, not lost, and the migration ends.
    void aMoveNeverReplacesAFile()
    {
        const QDir shaders(m_dir->filePath("shaderpacks"));
        const QDir old(shaders.filePath(".index"));
        writeFile(old.filePath("a.pw.toml"), "old index");
        writeFile(old.filePath("b.pw.toml"), "b");
        writeFile(shaders.filePath("a.pw.toml"), "already here");
        ShaderPackIndexMigrateTask task(shaders, old);
        LogCapture log;
        task.start();
        QTRY_VERIFY(task.isFinished());
        QVERIFY(task.wasSuccessful());
        QCOMPARE(readFile(shaders.filePath("a.pw.toml")), QByteArray("already here"));
        QCOMPARE(readFile(shaders.filePath(ShaderPackIndexMigrateTask::asideName("a.pw.toml"))),
                 QByteArray("old index"));
        QCOMPARE(readFile(shaders.filePath("b.pw.toml")), QByteArray("b"));
        QVERIFY(!QFileInfo::exists(old.path()));
    }

    // A copy that cannot be set aside either keeps the old folder, and the migration still ends.
    void aMigrationThatCannotFinishStillEnds()
    {
        const QDir shaders(m_dir->filePath("shaderpacks"));
        const QDir old(shaders.filePath(".index"));
        writeFile(old.filePath("a.pw.toml"), "old index");
        writeFile(shaders.filePath("a.pw.toml"), "already here");
        writeFile(shaders.filePath(ShaderPackIndexMigrateTask::asideName("a.pw.toml")), "set aside before");
        ShaderPackIndexMigrateTask task(shaders, old);
        LogCapture log;
        task.start();
        QTRY_VERIFY(task.isFinished());
        QVERIFY(task.wasSuccessful());
        QCOMPARE(task.warnings(), QStringList{"Failed to migrate shaderpack metadata from .index"});
        QCOMPARE(readFile(old.filePath("a.pw.toml")), QByteArray("old index"));
        QCOMPARE(readFile(shaders.filePath("a.pw.toml")), QByteArray("already here"));
    }

private:
    std::optional<QTemporaryDir> m_dir;
    QDir m_index;
};

QUILL_TEST(LocalResourceUpdateTaskTest)
#include "LocalResourceUpdateTaskTest.moc"
