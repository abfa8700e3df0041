/*
 * Runs DataMigrationTask from an "old" to a "new" folder and checks which files arrive, what
 * counts as success and what is reported on the way. init() makes a new temporary directory for
 * each run, and the tests then fill the old folder, which does not exist until a file is put
 * there. The choice of files comes from DataMigration::matcher(), so these tests cover matcher and
 * task together. runMigrationTask() tells only that the task ended; its success is asked of the
 * task afterwards.
 */
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "app/DataMigration.h"
#include "app/DataMigrationTask.h"
#include "base/BuildConfig.h"
#include "filesystem/FileIO.h"

namespace {
void putMigrationFile(const QString& path, const QByteArray& content = "old")
{
    // Creates the missing parent folders first, so tests can name nested paths directly.
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeFixtureFile(path, content);
}

bool runMigrationTask(DataMigrationTask& task)
{
    // The spy must exist before start(), since the task may finish inside that call. In that case
    // the count is already 1, and wait() would sit out its 10 seconds for a second signal.
    QSignalSpy finished(&task, &Task::finished);
    task.start();
    return finished.count() == 1 || finished.wait(10000);
}
}  // namespace

class DataMigrationTaskTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString oldPath(const QString& relative = {}) const { return m_tmp->filePath("old/" + relative); }
    QString newPath(const QString& relative = {}) const { return m_tmp->filePath("new/" + relative); }
    // The new folder comes first here, whereas DataMigrationTask takes the old one first.
    DataMigration migration() const { return {newPath(), oldPath(), "OldLauncher", "oldlauncher.cfg"}; }

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so no files carry over.
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        QVERIFY(QDir().mkpath(newPath()));
    }

    void copiesOnlyTheSelectedFiles()
    {
        // "instancesfoo" and "accountsfoo.json" begin like selected names, which catches a matcher
        // that compares beginnings only.
        for (const char* file : {"oldlauncher.cfg", "accounts.json", "instances/x/f", "instancesfoo", "other.txt",
                                 "logs/a.log", "themes/t/theme.json", "cache/big.bin", "accountsfoo.json"})
            putMigrationFile(oldPath(file));
        putMigrationFile(oldPath(BuildConfig.settingsFileName));

        DataMigrationTask task(oldPath(), newPath(), migration().matcher());
        QSignalSpy progress(&task, &Task::progress);
        QVERIFY(runMigrationTask(task));
        QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));

        for (const QString& copied : QStringList{"oldlauncher.cfg", "accounts.json", "instances/x/f", "logs/a.log",
                                                 "themes/t/theme.json", BuildConfig.settingsFileName})
            QVERIFY2(QFileInfo::exists(newPath(copied)), qPrintable(copied));
        for (const char* skipped : {"instancesfoo", "other.txt", "cache/big.bin", "accountsfoo.json"})
            QVERIFY2(!QFileInfo::exists(newPath(skipped)), skipped);

        QVERIFY(!progress.isEmpty());
        // Ten files were put in place and six are selected, so the total counts just the files to
        // copy.
        QCOMPARE(progress.last().at(0).toLongLong(), 6);
        QCOMPARE(progress.last().at(1).toLongLong(), 6);
    }

    void neverOverwritesTheTarget()
    {
        // One file collides and one does not. The task must report failure, yet still copy y/g and
        // leave the existing x/f as it was: a failed migration can leave part of the files copied.
        putMigrationFile(oldPath("instances/x/f"), "old");
        putMigrationFile(oldPath("instances/y/g"), "old");
        putMigrationFile(newPath("instances/x/f"), "mine");

        DataMigrationTask task(oldPath(), newPath(), migration().matcher());
        QVERIFY(runMigrationTask(task));
        QVERIFY(!task.wasSuccessful());
        QCOMPARE(task.failReason(), "Some paths could not be copied!");
        QCOMPARE(readFixtureFile(newPath("instances/x/f")), QByteArray("mine"));
        QCOMPARE(readFixtureFile(newPath("instances/y/g")), QByteArray("old"));
    }

    // Success marks the migration done for good, so every copy is on disk before it; a copy that cannot be put
    // there fails the migration, which is offered again.
    void succeedsOnlyOnceTheCopiesAreOnDisk_data()
    {
        QTest::addColumn<bool>("syncs");
        QTest::newRow("synced") << true;
        QTest::newRow("sync failed") << false;
    }
    void succeedsOnlyOnceTheCopiesAreOnDisk()
    {
        QFETCH(bool, syncs);
        for (const char* file : {"accounts.json", "instances/x/f", "instances/y/.minecraft/saves/w/level.dat"})
            putMigrationFile(oldPath(file));

        DataMigrationTask task(oldPath(), newPath(), migration().matcher());
        // Written on the pool before the task ends, read after.
        auto synced = std::make_shared<QStringList>();
        // Takes the place of the sync step: it records the files it is given and returns the row's
        // result. The list is shared and the folder copied into the callback, so neither depends
        // on this function's locals while the pool runs it. Relative paths keep the temporary
        // folder's name out of the comparison.
        task.setCopiedFilesSync([synced, syncs, to = QDir(newPath())](const QStringList& files) {
            for (const QString& file : files)
                *synced << to.relativeFilePath(file);
            return syncs;
        });
        // Announced only in the failing row, because Qt Test fails a test whose announced message
        // never comes.
        if (!syncs)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not put the copy of"));
        QVERIFY(runMigrationTask(task));
        QCOMPARE(task.wasSuccessful(), syncs);
        // Sorted so that the order in which files are copied does not matter. All three must have
        // been handed over in the failing row too.
        synced->sort();
        QCOMPARE(*synced, (QStringList{"accounts.json", "instances/x/f", "instances/y/.minecraft/saves/w/level.dat"}));
    }

    void staysInsideTheOldFolder()
    {
        putMigrationFile(m_tmp->filePath("outside/secret"), "secret");
        putMigrationFile(oldPath("instances/x/f"));
        // One link leads to a file and one to a folder, both outside the old folder but under
        // "instances", so their names alone would not exclude them. The task must pass over them
        // and still succeed.
        QVERIFY(QFile::link(m_tmp->filePath("outside/secret"), oldPath("instances/x/secret")));
        QVERIFY(QFile::link(m_tmp->filePath("outside"), oldPath("instances/outside")));

        DataMigrationTask task(oldPath(), newPath(), migration().matcher());
        QVERIFY(runMigrationTask(task));
        QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));
        QVERIFY(QFileInfo::exists(newPath("instances/x/f")));
        QVERIFY(!QFileInfo::exists(newPath("instances/x/secret")));
        QVERIFY(!QFileInfo::exists(newPath("instances/outside/secret")));
    }

    void missingSourceCopiesNothing()
    {
        // A source folder that does not exist is a success with nothing to do, not a failure.
        DataMigrationTask task(m_tmp->filePath("nowhere"), newPath(), migration().matcher());
        QVERIFY(runMigrationTask(task));
        QVERIFY(task.wasSuccessful());
        QCOMPARE(QDir(newPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
    }

    void statusShortensLongNames_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("shown");
        const QString digits = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        QTest::newRow("50 characters whole") << 50 << digits.left(50);
        // Keeps the first 20 and the last 29 characters around one ellipsis, 50 in all. Of 51
        // characters just "k" and "l" drop out; the digits string has no repeated character, so a
        // cut in the wrong place shows.
        QTest::newRow("51 characters shortened") << 51 << digits.left(20) + QChar(0x2026) + digits.left(51).right(29);
    }
    void statusShortensLongNames()
    {
        QFETCH(int, length);
        QFETCH(QString, shown);
        const QString digits = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        // The closing ellipsis belongs to the status text and follows unshortened names as well.
        QCOMPARE(DataMigrationTask::copyingStatus(digits.left(length)), "Copying " + shown + QChar(0x2026));
    }
};

QUILL_TEST(DataMigrationTaskTest)
#include "DataMigrationTaskTest.moc"
