/*
 * Tests reflink cloning of single files and whole trees against the file systems the machine
 * really has. Refusals need a folder that cannot reflink or a second volume, successes need a
 * folder that can, and a test whose condition is not met skips itself. initTestCase finds the
 * reflink-capable folder once by trying a real clone, and the tests that need it check
 * m_reflinkDir. Results are judged by signals, counts and file contents, and for shared storage by
 * asking the kernel about the file's extents.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "TreeTestFixture.h"
#include "filesystem/Clone.h"
#include "filesystem/FilesystemType.h"
#include "util/MainThreadCheck.h"

namespace {
// True when a FICLONE between two files in folder works.
bool folderCanReflink(const QString& folder)
{
    const QString src = folder + "/probe-src";
    const QString dst = folder + "/probe-dst";
    writeFile(src, QByteArray(8192, 'p'));
    const int in = ::open(QFile::encodeName(src).constData(), O_RDONLY);
    // O_EXCL makes the probe fail if the name is already taken, so it cannot overwrite a file.
    const int out = ::open(QFile::encodeName(dst).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    // FICLONE is issued on the destination and takes the source descriptor as its argument. The
    // checks before it keep a failed open from reaching the ioctl.
    const bool ok = in >= 0 && out >= 0 && ::ioctl(out, FICLONE, in) == 0;
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ::close(out);
    // Both files go whatever the outcome, so the probe leaves nothing behind in a folder the tests
    // use.
    QFile::remove(src);
    QFile::remove(dst);
    return ok;
}

// True when every extent of the file is marked as shared with another file.
bool extentsShared(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    // The kernel writes the extent records directly behind the header, so one block must hold the
    // header and room for all 32. Zero filling also sets the start offset to 0, the beginning of
    // the file.
    QByteArray buffer(sizeof(fiemap) + 32 * sizeof(fiemap_extent), '\0');
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    map->fm_length = FIEMAP_MAX_OFFSET;
    // Flushes the file first; data not yet written out may have no final place on disk to report.
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = 32;
    const bool ok = ::ioctl(fd, FS_IOC_FIEMAP, map) == 0;
    ::close(fd);
    // A file without extents, such as an empty one, counts as not shared. Without this check the
    // loop would run zero times and the result would be true.
    if (!ok || map->fm_mapped_extents == 0)
        return false;
    for (quint32 i = 0; i < map->fm_mapped_extents; ++i) {
        if (!(map->fm_extents[i].fe_flags & FIEMAP_EXTENT_SHARED))
            return false;
    }
    return true;
}
}  // namespace

class CloneTest : public QObject
{
    Q_OBJECT
    // These tests drive the helpers themselves, on the main thread.
    const MainThreadCheck::AllowedHere m_allowedHere;

private Q_SLOTS:
    void initTestCase()
    {
        // A reflink-capable folder: QUILL_TEST_REFLINK_DIR when set (e.g. a loop-mounted btrfs or XFS image),
        // else the temporary folder.
        const QString base = qEnvironmentVariable("QUILL_TEST_REFLINK_DIR", QDir::tempPath());
        // Qt replaces the XXXXXX with random letters, so runs with the same base folder stay
        // apart.
        m_reflinkDir.reset(new QTemporaryDir(base + "/quill-clone-XXXXXX"));
        // A null m_reflinkDir is the sign for the tree tests to skip. Resetting it also deletes
        // the temporary folder.
        if (!m_reflinkDir->isValid() || !folderCanReflink(m_reflinkDir->path()))
            m_reflinkDir.reset();
    }
    void init() { QVERIFY(m_dir.isValid()); }

    void acrossDevicesIsRefusedAndCreatesNothing()
    {
        QTemporaryDir shm("/dev/shm/quill-clone-XXXXXX");
        // Differing root paths mean separate volumes, the condition this test depends on.
        if (!shm.isValid() || FS::statFS(shm.path()).rootPath == FS::statFS(m_dir.path()).rootPath)
            QSKIP("needs /dev/shm on another volume than the temporary folder");
        writeFile(shm.filePath("src/a.txt"), "a");
        const QString dst = m_dir.filePath("dst");

        FS::clone cloner(shm.filePath("src"), dst);
        QSignalSpy failed(&cloner, &FS::clone::cloneFailed);
        QSignalSpy cloned(&cloner, &FS::clone::fileCloned);
        // Must be announced before the call. QTest also fails the test if the message does not
        // appear, so this line checks the warning too.
        QTest::ignoreMessage(QtWarningMsg, "Can not clone: not same device or not clone/reflink filesystem");
        QVERIFY(!cloner());
        QCOMPARE(failed.size(), 1);
        // The single failure names the two top folders, not src/a.txt: the refusal concerns the
        // whole run, before any file is tried.
        QCOMPARE(failed.at(0).at(0).toString(), shm.filePath("src"));
        QCOMPARE(failed.at(0).at(1).toString(), dst);
        QCOMPARE(cloned.size(), 0);
        QVERIFY(!QFileInfo::exists(dst));
    }

    void fileSystemWithoutReflinksIsRefused()
    {
        if (FS::canCloneOnFS(m_dir.path()))
            QSKIP("the temporary folder is on a clone-capable file system");
        writeFile(m_dir.filePath("src/a.txt"), "a");
        FS::clone cloner(m_dir.filePath("src"), m_dir.filePath("dst"));
        QSignalSpy failed(&cloner, &FS::clone::cloneFailed);
        QTest::ignoreMessage(QtWarningMsg, "Can not clone: not same device or not clone/reflink filesystem");
        // A dry run has to be refused as well, so that it does not promise a clone the real run
        // could not make.
        QVERIFY(!cloner(true));
        QCOMPARE(failed.size(), 1);
        QVERIFY(!QFileInfo::exists(m_dir.filePath("dst")));
    }

    void cloneFileWithoutReflinkSupportRemovesTheDestination()
    {
        // Goes by a real FICLONE attempt, while the test before it asks FS::canCloneOnFS.
        if (folderCanReflink(m_dir.path()))
            QSKIP("the temporary folder can reflink");
        writeFile(m_dir.filePath("a.txt"), "a");
        std::error_code err;
        QTest::ignoreMessage(QtWarningMsg, "clone/reflink not supported on this file system!");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Reflinks need "));
        QVERIFY(!FS::clone_file(m_dir.filePath("a.txt"), m_dir.filePath("b.txt"), err));
        QVERIFY(err);
        // A failed clone must not leave an empty or partial b.txt that could be taken for a
        // finished copy.
        QVERIFY(!QFileInfo::exists(m_dir.filePath("b.txt")));
    }

    void cloneFileAcrossDevicesIsNotSupported()
    {
        QTemporaryDir shm("/dev/shm/quill-clone-XXXXXX");
        if (!shm.isValid() || FS::statFS(shm.path()).rootPath == FS::statFS(m_dir.path()).rootPath)
            QSKIP("needs /dev/shm on another volume than the temporary folder");
        writeFile(shm.filePath("a.txt"), "a");
        std::error_code err;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^reflink/clone must be to the same device"));
        QVERIFY(!FS::clone_file(shm.filePath("a.txt"), m_dir.filePath("b.txt"), err));
        // The comparison is with a portable condition, so the test does not depend on the exact
        // system error number.
        QVERIFY(err == std::errc::not_supported);
        QVERIFY(!QFileInfo::exists(m_dir.filePath("b.txt")));
    }

    void treeCloneSharesExtentsAndKeepsTimes()
    {
        if (!m_reflinkDir)
            QSKIP(
                "no reflink-capable folder: the temporary folder cannot clone; set QUILL_TEST_REFLINK_DIR to a "
                "folder on btrfs or reflink-enabled XFS to run this");
        const QString root = m_reflinkDir->path();
        // Large enough to get extents of its own. btrfs can store very small files inside its
        // metadata, so extents are checked only for this file.
        const QByteArray big(256 * 1024, 'b');
        writeFile(root + "/src/big.bin", big);
        writeFile(root + "/src/.hidden", "h");
        writeFile(root + "/src/sub/empty", "");
        // Set after the content was written, as it takes away the owner's write permission. It
        // also shows that a read-only source can be cloned.
        QVERIFY(QFile::setPermissions(root + "/src/big.bin", QFile::ReadOwner | QFile::ReadGroup));
        // Three days back, so that a clone stamped with the time of its creation cannot pass for
        // one that kept the source's time.
        const QDateTime past = QDateTime::currentDateTime().addDays(-3);
        {
            QFile file(root + "/src/sub/empty");
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(past, QFileDevice::FileModificationTime));
        }

        FS::clone cloner(root + "/src", root + "/dst");
        QSignalSpy cloned(&cloner, &FS::clone::fileCloned);
        QVERIFY(cloner());
        // Only the files count: big.bin, .hidden and sub/empty make 3, and the folder sub is not
        // included.
        QCOMPARE(cloner.clonedCount(), 3);
        // Argument 1 of the signal is the destination. The list is sorted so that the test does
        // not rely on the order in which files are visited.
        QCOMPARE(sortedSignalArguments(cloned, 1),
                 (QStringList{root + "/dst/.hidden", root + "/dst/big.bin", root + "/dst/sub/empty"}));
        QCOMPARE(readFile(root + "/dst/big.bin"), big);
        QCOMPARE(readFile(root + "/dst/sub/empty"), QByteArray());
        QVERIFY(extentsShared(root + "/dst/big.bin"));
        QCOMPARE(QFileInfo(root + "/dst/sub/empty").lastModified(), QFileInfo(root + "/src/sub/empty").lastModified());
        QCOMPARE(QFile::permissions(root + "/dst/big.bin"), QFile::permissions(root + "/src/big.bin"));
    }

    void dryRunAndPartialFailure()
    {
        if (!m_reflinkDir)
            QSKIP(
                "no reflink-capable folder: the temporary folder cannot clone; set QUILL_TEST_REFLINK_DIR to a "
                "folder on btrfs or reflink-enabled XFS to run this");
        // m_reflinkDir is shared and not emptied between tests, so this one works in a folder of
        // its own.
        const QString root = m_reflinkDir->path() + "/partial";
        writeFile(root + "/src/a.jar", "a");
        writeFile(root + "/src/b.jar", "b");
        writeFile(root + "/src/notes.txt", "n");
        // In the way of a.jar on purpose: the dry run still counts that file, and the real run
        // must fail on it alone.
        writeFile(root + "/dst/a.jar", "existing");

        FS::clone cloner(root + "/src", root + "/dst");
        // With an allow list only matching paths are cloned, so notes.txt is neither counted nor
        // reported as failed.
        cloner.setMatcher([](const QString& rel) { return rel.endsWith(".jar"); }).setMatcherIsAllowList(true);
        QSignalSpy cloned(&cloner, &FS::clone::fileCloned);
        QVERIFY(cloner(true));
        QCOMPARE(cloner.clonedCount(), 2);
        QCOMPARE(sortedSignalArguments(cloned, 1), (QStringList{root + "/dst/a.jar", root + "/dst/b.jar"}));
        QVERIFY(!QFileInfo::exists(root + "/dst/b.jar"));

        // The spy still holds the two entries of the dry run. The cloner's own count needs no
        // reset here: it goes from 2 to 1, so each run starts it afresh.
        cloned.clear();
        QSignalSpy failed(&cloner, &FS::clone::cloneFailed);
        QVERIFY(!cloner());
        QCOMPARE(cloner.clonedCount(), 1);
        QCOMPARE(sortedSignalArguments(cloned, 1), QStringList{root + "/dst/b.jar"});
        // The failed pair is kept in the list and also signalled once, while b.jar is cloned
        // despite it.
        QCOMPARE(cloner.failedClones(), (QList<QPair<QString, QString>>{{root + "/src/a.jar", root + "/dst/a.jar"}}));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(readFile(root + "/dst/a.jar"), QByteArray("existing"));
        QVERIFY(!QFileInfo::exists(root + "/dst/notes.txt"));
    }

private:
    // Shared by the tests and not emptied between them, so destinations such as dst and b.txt must
    // remain absent after each refusal.
    QTemporaryDir m_dir;
    std::unique_ptr<QTemporaryDir> m_reflinkDir;
};

QUILL_TEST(CloneTest)
#include "CloneTest.moc"
