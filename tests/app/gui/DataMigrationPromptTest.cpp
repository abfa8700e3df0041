/*
 * Runs the migration prompt on a throwaway folder that holds an old and a new data root, with the
 * message box answers scripted in advance. init() builds a fresh pair of roots before each test
 * and fills the old one, handle() makes the one call under test, and the tests read back the box
 * texts and the files in the new root. The marker file in the new root separates a settled
 * question from one that will come up again.
 */
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "MessageBoxAnswerer.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "app/gui/DataMigrationPrompt.h"
#include "base/BuildConfig.h"
#include "filesystem/FileIO.h"

namespace {
// The default content "old" lets a test tell a copied file from one it put there itself as "mine".
void putPromptFile(const QString& path, const QByteArray& content = "old")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeFixtureFile(path, content);
}
}  // namespace

class DataMigrationPromptTest : public QObject
{
    Q_OBJECT
private:
    // Replaced in init(), so no files carry over from one test to the next; the previous folder is
    // deleted when the pointer lets go of it.
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString oldPath(const QString& relative = {}) const { return m_tmp->filePath("old/" + relative); }
    QString newPath(const QString& relative = {}) const { return m_tmp->filePath("new/" + relative); }
    QString marker() const { return newPath("OldLauncher_nomigrate.txt"); }
    void handle() { DataMigrationPrompt::handle(newPath(), oldPath(), "OldLauncher", "oldlauncher.cfg"); }

private Q_SLOTS:
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        QVERIFY(QDir().mkpath(newPath()));
        putPromptFile(oldPath("oldlauncher.cfg"));
        putPromptFile(oldPath("instances/x/f"));
        // A file whose name merely begins with "instances": a copy that matched by prefix would
        // bring it along with the folder.
        putPromptFile(oldPath("instancesfoo"));
    }

    void yesCopiesAndWritesTheMarker()
    {
        MessageBoxAnswerer answerer({QMessageBox::Yes});
        handle();
        // The desktop adds the launcher's name to every window title; the box adds none of its own.
        QCOMPARE(answerer.titles(), QStringList{QString()});
        QVERIFY(answerer.texts().first().startsWith("It looks like you used OldLauncher before."));
        QVERIFY(QFileInfo::exists(newPath("instances/x/f")));
        QVERIFY(QFileInfo::exists(newPath("oldlauncher.cfg")));
        QVERIFY(!QFileInfo::exists(newPath("instancesfoo")));
        QVERIFY(QFileInfo::exists(marker()));

        // With the marker present nothing is asked again.
        MessageBoxAnswerer again({QMessageBox::Yes});
        handle();
        QVERIFY(again.titles().isEmpty());
    }

    void noWritesOnlyTheMarker()
    {
        MessageBoxAnswerer answerer({QMessageBox::No});
        handle();
        QCOMPARE(answerer.titles().size(), 1);
        QVERIFY(QFileInfo::exists(marker()));
        QVERIFY(!QFileInfo::exists(newPath("instances/x/f")));
    }

    void existingDataIsLeftAloneAndAskedAgain()
    {
        // With a settings file of its own the new root counts as in use, so even a Yes leads to no
        // copy.
        putPromptFile(newPath(BuildConfig.settingsFileName), "mine");
        MessageBoxAnswerer answerer({QMessageBox::Yes});
        handle();
        QVERIFY(answerer.texts().first().startsWith("Old data from OldLauncher was found"));
        QVERIFY(!QFileInfo::exists(newPath("instances/x/f")));
        QVERIFY(!QFileInfo::exists(marker()));
        QCOMPARE(readFixtureFile(newPath(BuildConfig.settingsFileName)), QByteArray("mine"));
    }

    void failedCopyShowsTheReasonAndAsksAgainLater()
    {
        // One target file is already taken, which is enough to fail the copy; Yes answers the
        // offer and Ok closes the failure box.
        putPromptFile(newPath("instances/x/f"), "mine");
        MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
        handle();
        QCOMPARE(answerer.texts().size(), 2);
        QCOMPARE(answerer.texts().last(), "Migration failed! Reason: Some paths could not be copied!");
        QCOMPARE(readFixtureFile(newPath("instances/x/f")), QByteArray("mine"));
        QVERIFY(!QFileInfo::exists(marker()));
    }
};

QUILL_TEST(DataMigrationPromptTest)
#include "DataMigrationPromptTest.moc"
