/*
 * Drives a recursive folder watcher over a small real tree and checks which files it lists and
 * when it signals. init() builds a new tree before every slot, so a slot may add, link or delete
 * files without affecting the next one. Most slots set a matcher and a root, enable the watcher,
 * change a file and then wait with the event loop running. A fixed wait shows that no signal came,
 * while a wait on a spy or a condition ends as soon as the expected change arrives.
 */
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "TestRegistry.h"
#include "WatchOwnerGoing.h"
#include "filesystem/RecursiveFileSystemWatcher.h"
#include "tasks/WatcherHold.h"

namespace {
// Creates missing parent folders, then appends. A second call on the same path therefore makes the
// file longer, a real change of content, and never empties it first. The result is true only if
// the file opened and took the whole content.
bool writeWatchedFile(const QString& path, const QByteArray& content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(content) == content.size();
}

bool endsWithJar(const QString& path)
{
    return path.endsWith(".jar");
}
}  // namespace

class RecursiveFileSystemWatcherTest : public QObject
{
    Q_OBJECT
private:
    // QTemporaryDir deletes its folder when destroyed, so assigning a new one in init() also
    // removes the tree of the slot before.
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString root() const { return m_tmp->path(); }
    QString path(const QString& relative) const { return m_tmp->filePath(relative); }

private Q_SLOTS:
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        QVERIFY(writeWatchedFile(path("a.jar")));
        QVERIFY(writeWatchedFile(path("sub/b.jar")));
        QVERIFY(writeWatchedFile(path("sub/c.txt")));
    }

    void deeperFilesComeFirst()
    {
        QVERIFY(writeWatchedFile(path(".hidden.jar")));
        RecursiveFileSystemWatcher watcher;
        watcher.setMatcher(endsWithJar);
        // The spy has to be attached before setRootDir(), or the signal for the first list would
        // be missed. The watcher is not enabled here, so listing does not depend on enable().
        QSignalSpy changed(&watcher, &RecursiveFileSystemWatcher::filesChanged);
        watcher.setRootDir(QDir(root()));

        const QStringList files = watcher.files();
        QCOMPARE(changed.count(), 1);
        // The three are sub/b.jar, a.jar and .hidden.jar; the matcher rejects sub/c.txt. The order
        // of the two files at the top is left open.
        QCOMPARE(files.size(), 3);
        QCOMPARE(files.first(), "sub/b.jar");
        QVERIFY(files.contains("a.jar"));
        QVERIFY(files.contains(".hidden.jar"));  // hidden files are listed
    }

    // Its owner holds it in a hold: the tree's watches, files' too, go with the hold, the descriptor later.
    void aHeldWatcherThatGoesDropsTheTreesWatchesAtOnceAndClosesLater_data()
    {
        QTest::addColumn<bool>("watchFiles");
        QTest::newRow("folders") << false;
        QTest::newRow("folders and files") << true;
    }
    void aHeldWatcherThatGoesDropsTheTreesWatchesAtOnceAndClosesLater()
    {
        QFETCH(bool, watchFiles);
        QVERIFY(WatchOwnerGoing::earlierOwnersClosed());
        const WatchOwnerGoing going;
        auto hold = std::make_unique<WatcherHold<RecursiveFileSystemWatcher>>();
        (*hold)->setMatcher(endsWithJar);
        (*hold)->setWatchFiles(watchFiles);
        (*hold)->setRootDir(QDir(root()));
        (*hold)->enable();
        QVERIFY(going.watching());
        // The hold is dropped by hand and not at the end of the scope, so that the state after its
        // end can still be checked.
        hold.reset();
        going.checkWentWithoutClosing();
    }

    void noMatcherListsNothing()
    {
        RecursiveFileSystemWatcher watcher;
        QSignalSpy changed(&watcher, &RecursiveFileSystemWatcher::filesChanged);
        watcher.setRootDir(QDir(root()));
        // Without a matcher no file is accepted. The list stays as empty as it was, so there is no
        // change to signal.
        QVERIFY(watcher.files().isEmpty());
        QCOMPARE(changed.count(), 0);
    }

    void emitsOnlyWhenTheMatchedListChanges()
    {
        RecursiveFileSystemWatcher watcher;
        watcher.setMatcher(endsWithJar);
        watcher.setRootDir(QDir(root()));
        watcher.enable();
        // Attached after setRootDir() and enable(), so the signal for the first list is not
        // counted.
        QSignalSpy changed(&watcher, &RecursiveFileSystemWatcher::filesChanged);

        // One existing file grows and one new file appears. Neither ends in ".jar", so the matched
        // list stays the same although the folder changed.
        QVERIFY(writeWatchedFile(path("sub/c.txt")));
        QVERIFY(writeWatchedFile(path("sub/e.txt")));
        QTest::qWait(200);
        QCOMPARE(changed.count(), 0);

        QVERIFY(writeWatchedFile(path("sub/d.jar")));
        QVERIFY(changed.wait(5000));
        // Creating and writing one file can raise several notices. This extra wait gives a second
        // signal time to show up, and the count must still be 1.
        QTest::qWait(200);
        QCOMPARE(changed.count(), 1);
        QVERIFY(watcher.files().contains("sub/d.jar"));

        QVERIFY(QFile::remove(path("a.jar")));
        QVERIFY(changed.wait(5000));
        QVERIFY(!watcher.files().contains("a.jar"));
    }

    void followsFoldersCreatedWhileEnabled()
    {
        RecursiveFileSystemWatcher watcher;
        watcher.setMatcher(endsWithJar);
        watcher.setRootDir(QDir(root()));
        watcher.enable();

        QVERIFY(QDir().mkpath(path("late")));
        QTest::qWait(300);  // let the rescan of the root see the new, still empty folder
        // The watch on the root does not report changes inside a subfolder, so this file is
        // noticed only if late/ has got a watch of its own.
        QVERIFY(writeWatchedFile(path("late/f.jar")));
        QTRY_VERIFY_WITH_TIMEOUT(watcher.files().contains("late/f.jar"), 5000);
    }

    void disabledWatcherStaysQuiet()
    {
        RecursiveFileSystemWatcher watcher;
        watcher.setMatcher(endsWithJar);
        watcher.setRootDir(QDir(root()));
        watcher.enable();
        watcher.disable();
        QSignalSpy changed(&watcher, &RecursiveFileSystemWatcher::filesChanged);
        QVERIFY(writeWatchedFile(path("sub/d.jar")));
        QTest::qWait(300);
        QCOMPARE(changed.count(), 0);

        // Enabling again registers the tree anew.
        watcher.enable();
        QVERIFY(writeWatchedFile(path("sub/g.jar")));
        // wait() counts only signals that arrive after it starts, so one sent during enable()
        // would not satisfy it. By then sub/d.jar, written while the watcher was disabled, must be
        // listed too.
        QVERIFY(changed.wait(5000));
        QVERIFY(watcher.files().contains("sub/g.jar"));
        QVERIFY(watcher.files().contains("sub/d.jar"));
    }

    void watchedFilesReportChanges()
    {
        QVERIFY(writeWatchedFile(path("sub/.hidden.jar")));
        RecursiveFileSystemWatcher watcher;
        watcher.setMatcher(endsWithJar);
        watcher.setRootDir(QDir(root()));
        QSignalSpy fileChanged(&watcher, &RecursiveFileSystemWatcher::fileChanged);

        watcher.setWatchFiles(true);  // disabled: only stored
        QVERIFY(writeWatchedFile(path("sub/c.txt")));
        QTest::qWait(200);
        QCOMPARE(fileChanged.count(), 0);

        watcher.enable();
        // Appending to an existing file leaves the entries of its folder as they are, so only a
        // watch on the file itself could report this.
        QVERIFY(writeWatchedFile(path("sub/.hidden.jar")));  // hidden files are not watched one by one
        QTest::qWait(200);
        QCOMPARE(fileChanged.count(), 0);

        QVERIFY(writeWatchedFile(path("sub/c.txt")));  // every file is watched, matched or not
        QVERIFY(fileChanged.wait(5000));
        // The signal carries an absolute path, whereas files() lists paths relative to the root.
        QCOMPARE(fileChanged.first().first().toString(), QDir(root()).absoluteFilePath("sub/c.txt"));

        watcher.setWatchFiles(false);  // enabled: takes effect at once
        fileChanged.clear();
        QVERIFY(writeWatchedFile(path("sub/c.txt")));
        QTest::qWait(200);
        QCOMPARE(fileChanged.count(), 0);
    }

    void linkLoopsEndTheScan()
    {
        // The link points back to the root above it. Followed without end, it would give
        // sub/loop/sub/loop and so on.
        QVERIFY(QFile::link(root(), path("sub/loop")));
        RecursiveFileSystemWatcher watcher;
        watcher.setMatcher(endsWithJar);
        watcher.setRootDir(QDir(root()));
        watcher.enable();
        // These are a.jar and sub/b.jar; neither may appear a second time through the link.
        QCOMPARE(watcher.files().size(), 2);
    }
};

QUILL_TEST(RecursiveFileSystemWatcherTest)
#include "RecursiveFileSystemWatcherTest.moc"
