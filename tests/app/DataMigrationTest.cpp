/*
 * Checks the decisions DataMigration takes before anything is copied: whether a migration is
 * pending, how the user is asked, how the marker file rules it out and which paths are taken. The
 * tests steer it through files placed in temporary old and new folders, which init() makes anew
 * for each run. migration() builds another object on every call, so what one call changes must
 * reach the next through the disk.
 */
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "app/DataMigration.h"
#include "base/BuildConfig.h"
#include "filesystem/FileIO.h"

namespace {
void putOldDataFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The content is arbitrary: these tests depend on the file being there, not on what it holds.
    writeFixtureFile(path, "x");
}
}  // namespace

class DataMigrationTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString oldPath(const QString& relative = {}) const { return m_tmp->filePath("old/" + relative); }
    QString newPath(const QString& relative = {}) const { return m_tmp->filePath("new/" + relative); }
    DataMigration migration() const { return {newPath(), oldPath(), "OldLauncher", "oldlauncher.cfg"}; }

private Q_SLOTS:
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        QVERIFY(QDir().mkpath(newPath()));
        QVERIFY(QDir().mkpath(oldPath()));
    }

    void pendingOnlyWithOldSettingsAndNoMarker_data()
    {
        QTest::addColumn<QStringList>("oldFiles");
        QTest::addColumn<bool>("marker");
        QTest::addColumn<bool>("pending");
        QTest::newRow("old settings file") << QStringList{"oldlauncher.cfg"} << false << true;
        // Either settings name in the old folder is enough, while other old data without one, as
        // in the next row, is not.
        QTest::newRow("settings under the current name") << QStringList{BuildConfig.settingsFileName} << false << true;
        QTest::newRow("no settings file") << QStringList{"instances/x/f"} << false << false;
        // The marker outweighs old settings that are still there.
        QTest::newRow("marker present") << QStringList{"oldlauncher.cfg"} << true << false;
    }
    void pendingOnlyWithOldSettingsAndNoMarker()
    {
        QFETCH(QStringList, oldFiles);
        QFETCH(bool, marker);
        QFETCH(bool, pending);
        for (const auto& file : oldFiles)
            putOldDataFile(oldPath(file));
        if (marker)
            migration().setDoNotMigrate();
        QCOMPARE(migration().isPending(), pending);
    }

    void theSameFolderIsNeverMigratedIntoItself()
    {
        putOldDataFile(oldPath("oldlauncher.cfg"));
        // The "/." makes the two paths differ as text while naming one folder, so comparing the
        // strings would not be enough. The old settings file is present, so its absence cannot
        // explain the result.
        QVERIFY(!DataMigration(oldPath(), oldPath() + "/.", "OldLauncher", "oldlauncher.cfg").isPending());
    }

    void markerIsEmptyAndTruncated()
    {
        // Nine bytes are put there first, so a size of 0 afterwards shows that the file was
        // emptied and not merely left or appended to.
        writeFixtureFile(migration().markerPath(), "left over");
        migration().setDoNotMigrate();
        QCOMPARE(QFileInfo(newPath("OldLauncher_nomigrate.txt")).size(), 0);

        // The parent folder does not exist, so the marker cannot be opened. This must end in a
        // warning and a normal return; the test also fails if the warning is not logged.
        const DataMigration unwritable(m_tmp->filePath("missing/folder"), oldPath(), "OldLauncher", "o.cfg");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^setDoNotMigrate failed; Failed to open file"));
        unwritable.setDoNotMigrate();
    }

    void questionDependsOnWhatExists()
    {
        // The three wordings build on one another, so the order of these steps matters: the old
        // log stays in place when the current settings are added, and the last wording must win
        // over the one the log brought about.
        QVERIFY(migration().question().startsWith("It looks like you used OldLauncher before."));
        putOldDataFile(oldPath("OldLauncher-0.log"));
        // The comparison stops after "on ", leaving the rest of the sentence open.
        QVERIFY(migration().question().startsWith("It looks like you used OldLauncher on "));
        putOldDataFile(newPath(BuildConfig.settingsFileName));
        QVERIFY(migration().hasCurrentData());
        QVERIFY(
            migration().question().startsWith("Old data from OldLauncher was found, but you already have existing "
                                              "data for " +
                                              BuildConfig.displayName));
    }

    void matcherTakesOnlyKnownData_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("taken");
        QTest::newRow("old settings") << "oldlauncher.cfg" << true;
        QTest::newRow("current settings") << BuildConfig.settingsFileName << true;
        QTest::newRow("accounts file") << "accounts.json" << true;
        QTest::newRow("inside instances") << "instances/x/f" << true;
        // A folder has to match as a whole path segment, not as the beginning of a name.
        QTest::newRow("name starting with instances") << "instancesfoo" << false;
        QTest::newRow("other root file") << "notes.txt" << false;
        QTest::newRow("cache folder") << "metacache/x" << false;
        QTest::newRow("mods") << "mods/a.jar" << true;
        // A settings file name counts only directly in the old folder, not deeper down.
        QTest::newRow("nested settings name") << "instances2/oldlauncher.cfg" << false;
    }
    void matcherTakesOnlyKnownData()
    {
        QFETCH(QString, path);
        QFETCH(bool, taken);
        // matcher() returns a callable, which is given the path relative to the old folder.
        QCOMPARE(migration().matcher()(path), taken);
    }
};

QUILL_TEST(DataMigrationTest)
#include "DataMigrationTest.moc"
