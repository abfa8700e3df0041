/*
 * Drives the FS helpers that delete, move, override, count and trash files, and checks what each
 * call leaves on disk. One temporary folder serves the whole run: init checks it, a test builds
 * its own tree inside it, and cleanup empties it before the next test or data row. Links get
 * special attention, since a delete that followed one would take files outside the tree. Expected
 * log messages are registered before the call that prints them, because QTest::ignoreMessage also
 * fails a test when its message never comes.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <optional>

#include <sys/stat.h>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "filesystem/FileOperations.h"
#include "filesystem/Links.h"
#include "util/MainThreadCheck.h"

namespace {
// Keeps the permission bits together with setuid, setgid and sticky, and drops the file type. A
// failed stat gives 0, and a link is followed to its target.
mode_t modeOf(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Tells whether two paths lie on one device. A failed stat gives 0 here as well.
dev_t deviceOf(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_dev : 0;
}
}  // namespace

class FileOperationsTest : public QObject
{
    Q_OBJECT
    // The helpers themselves are what these tests drive, on the main thread.
    std::optional<MainThreadCheck::AllowedHere> m_allowed;

private Q_SLOTS:
    // The optional lets the allowance start before the first test and end after the last one,
    // instead of lasting as long as the test object.
    void initTestCase() { m_allowed.emplace(); }
    void cleanupTestCase() { m_allowed.reset(); }
    void init() { QVERIFY(m_dir.isValid()); }
    // Runs after each test and each data row. The folder is made again at the same path because
    // m_dir is created only once, with the test object, and later tests go on using that path.
    void cleanup()
    {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void deletePathOfMissingPathSucceedsSilently()
    {
        // Turns any warning into a failure, which is what checks the "silently" part; the return
        // value alone would not show a logged complaint.
        QTest::failOnWarning(QRegularExpression(".*"));
        QVERIFY(FS::deletePath(m_dir.filePath("nothing/here")));
    }

    // One by one, or what a folder holds in parts side by side; the parts run here, one after another.
    void deletePathRemovesTreeButNotWhatLinksPointTo_data()
    {
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("one by one") << false;
        QTest::newRow("side by side") << true;
    }
    void deletePathRemovesTreeButNotWhatLinksPointTo()
    {
        QFETCH(bool, sideBySide);
        // The folder "outside" is reachable from the tree only through links: one to a file, one
        // to a folder at the top and one to a folder a level down. A delete that walked through
        // any of them would lose keep.txt.
        writeFile(m_dir.filePath("outside/keep.txt"), "keep");
        writeFile(m_dir.filePath("tree/sub/file.txt"), "x");
        writeFile(m_dir.filePath("tree/top.txt"), "y");
        QVERIFY(QFile::link(m_dir.filePath("outside"), m_dir.filePath("tree/sub/folder-link")));
        QVERIFY(QFile::link(m_dir.filePath("outside/keep.txt"), m_dir.filePath("tree/file-link")));
        QVERIFY(QFile::link(m_dir.filePath("outside"), m_dir.filePath("tree/folder-link")));

        // Counts how many parts deletePath hands out. The runner calls them in order on this
        // thread, so a plain integer is enough.
        qsizetype parts = 0;
        const auto inParts = [&parts](qsizetype count, const std::function<void(qsizetype)>& part) {
            for (qsizetype i = 0; i < count; ++i, ++parts)
                part(i);
        };
        QVERIFY(sideBySide ? FS::deletePath(m_dir.filePath("tree"), inParts) : FS::deletePath(m_dir.filePath("tree")));
        QVERIFY(!QFileInfo::exists(m_dir.filePath("tree")));
        // QFileInfo::exists follows links and is false for a dangling one, so the path itself is
        // also checked for being a link.
        QVERIFY(!QFileInfo(m_dir.filePath("tree")).isSymLink());
        QCOMPARE(readFile(m_dir.filePath("outside/keep.txt")), QByteArray("keep"));
        // Four parts match the direct entries of "tree": sub, top.txt, file-link and folder-link.
        // The two entries inside sub add none, so the work is split at the top level only. Without
        // a runner the counter stays 0.
        QCOMPARE(parts, sideBySide ? 4 : 0);
    }

    void deletePathOfALinkRemovesOnlyTheLink_data()
    {
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("one by one") << false;
        QTest::newRow("side by side") << true;
    }
    void deletePathOfALinkRemovesOnlyTheLink()
    {
        QFETCH(bool, sideBySide);
        writeFile(m_dir.filePath("target/keep.txt"), "keep");
        // Here the link is the very path to delete, not something met inside a tree. The side by
        // side row makes sure that offering a runner does not lead to the target's content being
        // split up and deleted.
        QVERIFY(QFile::link(m_dir.filePath("target"), m_dir.filePath("link")));
        const auto inParts = [](qsizetype count, const std::function<void(qsizetype)>& part) {
            for (qsizetype i = 0; i < count; ++i)
                part(i);
        };
        QVERIFY(sideBySide ? FS::deletePath(m_dir.filePath("link"), inParts) : FS::deletePath(m_dir.filePath("link")));
        // Asks about the link itself, since exists() would answer for the target folder, which has
        // to survive.
        QVERIFY(!QFileInfo(m_dir.filePath("link")).isSymLink());
        QCOMPARE(readFile(m_dir.filePath("target/keep.txt")), QByteArray("keep"));
    }

    // Deleting a tree made by a link-mode copy must never take the sources with it.
    void deletingALinkedTreeKeepsItsSources()
    {
        writeFile(m_dir.filePath("src/a.txt"), "a");
        writeFile(m_dir.filePath("src/deep/b.txt"), "b");
        FS::create_link links(m_dir.filePath("src"), m_dir.filePath("linked"));
        // Depth 0 links top-level folders whole, so linked/deep becomes one link to src/deep
        // instead of a real folder holding links. Deleting through it would remove the source's
        // b.txt.
        links.setMaxDepth(0);
        QVERIFY(links());
        // Confirms the setup: were linked/deep a real folder, the checks below would pass without
        // testing a folder link.
        QVERIFY(QFileInfo(m_dir.filePath("linked/deep")).isSymLink());

        QVERIFY(FS::deletePath(m_dir.filePath("linked")));
        QCOMPARE(readFile(m_dir.filePath("src/a.txt")), QByteArray("a"));
        QCOMPARE(readFile(m_dir.filePath("src/deep/b.txt")), QByteArray("b"));
    }

    void deleteContents()
    {
        writeFile(m_dir.filePath("outside/keep.txt"), "keep");
        writeFile(m_dir.filePath("box/a.txt"), "a");
        writeFile(m_dir.filePath("box/.hidden"), "h");
        writeFile(m_dir.filePath("box/sub/b.txt"), "b");
        QVERIFY(QFile::link(m_dir.filePath("outside"), m_dir.filePath("box/link")));

        QVERIFY(FS::deleteContents(m_dir.filePath("box")));
        QVERIFY(QFileInfo(m_dir.filePath("box")).isDir());
        // Hidden is needed for .hidden to show up, and System for a link whose target is gone.
        // Without these filters a leftover could be missed and the folder would look empty.
        QCOMPARE(QDir(m_dir.filePath("box"))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
        QCOMPARE(readFile(m_dir.filePath("outside/keep.txt")), QByteArray("keep"));

        // Emptying a folder that is already empty succeeds and keeps it, and a path that does not
        // exist counts as success too.
        QVERIFY(FS::deleteContents(m_dir.filePath("box")));
        QVERIFY(QFileInfo(m_dir.filePath("box")).isDir());
        QVERIFY(FS::deleteContents(m_dir.filePath("missing")));
    }

    void deleteContentsRefusesFilesAndLinks()
    {
        writeFile(m_dir.filePath("file.txt"), "x");
        // The refusal must be logged with the path that was passed, and the file has to stay.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Attempted to delete contents of non-directory path: .*file.txt"));
        QVERIFY(!FS::deleteContents(m_dir.filePath("file.txt")));
        QVERIFY(QFileInfo::exists(m_dir.filePath("file.txt")));

        writeFile(m_dir.filePath("target/keep.txt"), "keep");
        // The link leads to a real folder and is refused all the same: the path itself must be a
        // folder, so contents are not deleted through a link.
        QVERIFY(QFile::link(m_dir.filePath("target"), m_dir.filePath("link")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Attempted to delete contents of non-directory path:"));
        QVERIFY(!FS::deleteContents(m_dir.filePath("link")));
        QCOMPARE(readFile(m_dir.filePath("target/keep.txt")), QByteArray("keep"));
    }

    void moveCreatesMissingParentFolders()
    {
        writeFile(m_dir.filePath("a.txt"), "a");
        // Neither "new" nor "new/deeper" exists yet, and a plain rename would fail on that, so
        // move has to make both first.
        QVERIFY(FS::move(m_dir.filePath("a.txt"), m_dir.filePath("new/deeper/b.txt")));
        QCOMPARE(readFile(m_dir.filePath("new/deeper/b.txt")), QByteArray("a"));
        QVERIFY(!QFileInfo::exists(m_dir.filePath("a.txt")));
    }

    void moveAcrossDevicesFallsBackToCopyAndDelete()
    {
        // A rename cannot cross devices, so a source on /dev/shm and a target in the temporary
        // folder force the slower route.
        QTemporaryDir shm("/dev/shm/quill-move-XXXXXX");
        // Skips where /dev/shm cannot be written to or shares the device with m_dir, since a plain
        // rename would then do and the fallback would go untested.
        if (!shm.isValid() || deviceOf(shm.path()) == deviceOf(m_dir.path()))
            QSKIP("needs /dev/shm on another device than the temporary folder");
        writeFile(shm.filePath("pack/a.txt"), "a");
        // A hidden file one level down shows that the copy takes in dot files and subfolders
        // before the source is deleted.
        writeFile(shm.filePath("pack/sub/.b"), "b");

        QVERIFY(FS::move(shm.filePath("pack"), m_dir.filePath("moved")));
        QCOMPARE(readFile(m_dir.filePath("moved/a.txt")), QByteArray("a"));
        QCOMPARE(readFile(m_dir.filePath("moved/sub/.b")), QByteArray("b"));
        QVERIFY(!QFileInfo::exists(shm.filePath("pack")));
    }

    void moveOfMissingSourceFails()
    {
        // Both messages are required: with no source the copy fails as well, and move then reports
        // its own failure. No empty target may be left behind.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to copy files:"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to move file: \".+\" 2$"));
        QVERIFY(!FS::move(m_dir.filePath("missing"), m_dir.filePath("dst")));
        QVERIFY(!QFileInfo::exists(m_dir.filePath("dst")));
    }

    void moveByCopyKeepsSourceWhenCopyFails()
    {
        writeFile(m_dir.filePath("src/a.txt"), "new");
        // The file already at the target makes the copy fail, because moveByCopy does not
        // overwrite. Both versions must survive: "new" in the source and "old" in the target.
        writeFile(m_dir.filePath("dst/a.txt"), "old");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to copy files:"));
        QVERIFY(!FS::moveByCopy(m_dir.filePath("src"), m_dir.filePath("dst")));
        QCOMPARE(readFile(m_dir.filePath("src/a.txt")), QByteArray("new"));
        QCOMPARE(readFile(m_dir.filePath("dst/a.txt")), QByteArray("old"));
    }

    // Until its copy is on disk the source is the only whole one: it goes after the sync, and stays when the
    // sync fails.
    void moveByCopyRemovesTheSourceOnlyOnceTheCopyIsOnDisk_data()
    {
        QTest::addColumn<bool>("syncs");
        QTest::newRow("synced") << true;
        QTest::newRow("sync failed") << false;
    }
    void moveByCopyRemovesTheSourceOnlyOnceTheCopyIsOnDisk()
    {
        QFETCH(bool, syncs);
        const QString source = m_dir.filePath("src");
        const QString target = m_dir.filePath("dst");
        writeFile(source + "/a.txt", "a");
        writeFile(source + "/sub/b.txt", "b");
        QStringList synced;
        bool sourceWholeAtSync = false;
        // Stands in for the real sync. It notes which files it was given, reads the source at that
        // very moment, and returns the row's outcome, which decides whether the source may go.
        const auto sync = [&](const QStringList& copied) {
            synced = copied;
            sourceWholeAtSync = readFile(source + "/a.txt") == "a" && readFile(source + "/sub/b.txt") == "b";
            return syncs;
        };
        // Registered for the failing row only; in the other row the warning never comes, and
        // waiting for it would fail the test.
        if (!syncs)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not put the copy of"));
        QCOMPARE(FS::moveByCopy(source, target, sync), syncs);
        // The order in which files are copied is not part of the contract, so the list is sorted
        // before it is compared. It names the files at the target, not those in the source, and no
        // folders.
        synced.sort();
        QCOMPARE(synced, (QStringList{target + "/a.txt", target + "/sub/b.txt"}));
        QVERIFY(sourceWholeAtSync);
        // The source is gone after a good sync and still there after a failed one. The copy at the
        // target stays in both cases, as the next line checks.
        QCOMPARE(QFileInfo::exists(source), !syncs);
        QCOMPARE(readFile(target + "/sub/b.txt"), QByteArray("b"));
    }

    // An override is merged into the target: files found only there stay, files with the same path
    // are replaced, and new ones are added.
    void overrideFolder()
    {
        writeFile(m_dir.filePath("target/keep.txt"), "keep");
        writeFile(m_dir.filePath("target/sub/replace.txt"), "old");
        writeFile(m_dir.filePath("override/sub/replace.txt"), "new");
        writeFile(m_dir.filePath("override/sub/added.txt"), "added");

        QVERIFY(FS::overrideFolder(m_dir.filePath("target"), m_dir.filePath("override")));
        QCOMPARE(readFile(m_dir.filePath("target/keep.txt")), QByteArray("keep"));
        QCOMPARE(readFile(m_dir.filePath("target/sub/replace.txt")), QByteArray("new"));
        QCOMPARE(readFile(m_dir.filePath("target/sub/added.txt")), QByteArray("added"));

        // The target and its parent "fresh" do not exist here, so the helper creates them. The
        // override folder is used a second time, which works because applying it leaves it intact.
        QVERIFY(FS::overrideFolder(m_dir.filePath("fresh/target"), m_dir.filePath("override")));
        QCOMPARE(readFile(m_dir.filePath("fresh/target/sub/added.txt")), QByteArray("added"));
    }

    void overrideFromMissingFolderFails()
    {
        // The quote at the start of the pattern belongs to the logged text: QDebug puts quotes
        // around a QString.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^\"Failed to apply override from .*missing to "));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Reason:"));
        QVERIFY(!FS::overrideFolder(m_dir.filePath("target"), m_dir.filePath("missing")));
    }

    void removeFiles()
    {
        writeFile(m_dir.filePath("b"), "b");
        writeFile(m_dir.filePath("c"), "c");
        // The first path is missing, so the call returns false, and b and c are kept although both
        // could be deleted.
        QVERIFY(!FS::removeFiles({m_dir.filePath("a"), m_dir.filePath("b"), m_dir.filePath("c")}));
        QVERIFY(QFileInfo::exists(m_dir.filePath("b")));
        QVERIFY(QFileInfo::exists(m_dir.filePath("c")));

        QVERIFY(FS::removeFiles({m_dir.filePath("b"), m_dir.filePath("c")}));
        QVERIFY(!QFileInfo::exists(m_dir.filePath("b")));
        QVERIFY(!QFileInfo::exists(m_dir.filePath("c")));
        // An empty list is a success with nothing to do.
        QVERIFY(FS::removeFiles({}));
    }

    // Only a path ending in ".disabled" is ever changed. The suffix is cut off and the enabled
    // name looked up; if that is taken, ".duplicate" is tried, then ".duplicate2", ".duplicate3"
    // and so on. There is no ".duplicate1".
    void uniqueResourceName_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // The file exists, yet its name comes back unchanged: without the suffix no search for a
        // free name takes place.
        QTest::newRow("no disabled suffix") << QStringList{"mods/a.jar"} << "mods/a.jar"
                                            << "mods/a.jar";
        // While the enabled name is free the path is returned with its suffix, not with the suffix
        // cut off.
        QTest::newRow("enabled name free") << QStringList{} << "mods/a.jar.disabled"
                                           << "mods/a.jar.disabled";
        QTest::newRow("enabled name taken") << QStringList{"mods/a.jar"} << "mods/a.jar.disabled"
                                            << "mods/a.jar.duplicate";
        QTest::newRow("first duplicate taken")
            << QStringList{"mods/a.jar", "mods/a.jar.duplicate"} << "mods/a.jar.disabled"
            << "mods/a.jar.duplicate2";
        // With a.jar, a.jar.duplicate and a.jar.duplicate2 on disk, the first free name is
        // a.jar.duplicate3.
        QTest::newRow("numbered duplicates taken")
            << QStringList{"mods/a.jar", "mods/a.jar.duplicate", "mods/a.jar.duplicate2"} << "mods/a.jar.disabled"
            << "mods/a.jar.duplicate3";
        QTest::newRow("suffix is case-sensitive") << QStringList{"mods/a.jar"} << "mods/a.jar.DISABLED"
                                                  << "mods/a.jar.DISABLED";
    }
    void uniqueResourceName()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        for (const QString& file : existing)
            writeFile(m_dir.filePath(file), "x");
        QCOMPARE(FS::getUniqueResourceName(m_dir.filePath(path)), m_dir.filePath(expected));
    }

    void hardLinkCount()
    {
        writeFile(m_dir.filePath("plain"), "x");
        QCOMPARE(FS::hardLinkCount(m_dir.filePath("plain")), 1);
        // Makes a real second name for the same file, which raises the count from 1 to 2.
        QVERIFY(::link(QFile::encodeName(m_dir.filePath("plain")).constData(),
                       QFile::encodeName(m_dir.filePath("second")).constData()) == 0);
        QCOMPARE(FS::hardLinkCount(m_dir.filePath("plain")), 2);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to count hard links for .*missing\" :"));
        // 0 means the count could not be read, since an existing file has at least one name.
        QCOMPARE(FS::hardLinkCount(m_dir.filePath("missing")), 0);
    }

    void copyFolderAttributesCopiesPermissionsUpToTheRoot()
    {
        writeFile(m_dir.filePath("src/a/b/file"), "x");
        // The target folders are made beforehand; the call is there to set their permissions.
        QDir().mkpath(m_dir.filePath("dst/a/b"));
        QVERIFY(::chmod(QFile::encodeName(m_dir.filePath("src/a")).constData(), 0550) == 0);
        QVERIFY(::chmod(QFile::encodeName(m_dir.filePath("src/a/b")).constData(), 0705) == 0);

        // The last argument is relative to both roots. Walking up from it covers a/b, a and the
        // root itself.
        FS::copyFolderAttributes(m_dir.filePath("src"), m_dir.filePath("dst"), "a/b/file");
        // Folders stay fully usable for their owner so the copy can go on filling them.
        QCOMPARE(modeOf(m_dir.filePath("dst/a")), mode_t(0750));
        // The owner's bits are added to the source mode: 0550 | 0700 gives 0750 for "a", while
        // 0705 already has them and stays as it is.
        QCOMPARE(modeOf(m_dir.filePath("dst/a/b")), mode_t(0705));
        QCOMPARE(modeOf(m_dir.filePath("dst")), modeOf(m_dir.filePath("src")));
        // The path ends in a file, and that file's mode must not land on the folder that holds it.
        QVERIFY(modeOf(m_dir.filePath("src/a/b/file")) != modeOf(m_dir.filePath("dst/a/b")));
        QVERIFY(!FS::copyFileAttributes(m_dir.filePath("missing"), m_dir.filePath("dst")));
    }

    void trashMovesIntoTheUsersTrash()
    {
        // Made beside m_dir, so the file and its trash share a parent folder and the move into the
        // trash stays on one file system.
        QTemporaryDir dataHome(m_dir.filePath("../quill-trash-XXXXXX"));
        QVERIFY(dataHome.isValid());
        const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
        // Points the trash at the temporary folder, so the test leaves the user's real one alone.
        // HOME is redirected as well.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(dataHome.path()));

        writeFile(m_dir.filePath("old.txt"), "bye");
        QString inTrash;
        // The result is kept and checked only after the environment is put back: a failing QVERIFY
        // returns at once and would leave the changed variables to later tests.
        const bool trashed = FS::trash(m_dir.filePath("old.txt"), &inTrash);
        qputenv("XDG_DATA_HOME", oldDataHome);
        qputenv("HOME", oldHome);

        QVERIFY(trashed);
        QVERIFY(!QFileInfo::exists(m_dir.filePath("old.txt")));
        QVERIFY2(inTrash.startsWith(dataHome.path()), qPrintable(inTrash));
        QCOMPARE(readFile(inTrash), QByteArray("bye"));
        QVERIFY(!FS::trash(m_dir.filePath("missing.txt")));
    }

private:
    // Shared by the tests of this class, which run one after another and rely on cleanup for an
    // empty start.
    QTemporaryDir m_dir;
};

// The moc file is included below because a class with Q_OBJECT that is defined in a .cpp file
// needs its generated code in the same unit.
QUILL_TEST(FileOperationsTest)
#include "FileOperationsTest.moc"
