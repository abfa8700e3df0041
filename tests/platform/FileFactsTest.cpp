/*
 * Tests the small file helpers of the platform layer on real files: facts about a path, link text,
 * touching, syncing, copying, volumes and the amount of unwritten data. Expected failures are
 * checked by their result and, for copies, by the error code and by the absence of a destination
 * file. One temporary folder serves all tests and data rows, so a name that must be missing or new
 * in one place must not be created in another.
 */
#include <sys/stat.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "PipeRelease.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "UnwrittenPages.h"
#include "platform/FileClone.h"
#include "platform/FileFacts.h"
#include "platform/Volume.h"

class FileFactsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { QVERIFY(m_dir.isValid()); }

    // A link reports its target's facts, as opening it would read the target.
    void factsFollowLinks()
    {
        writeFile(m_dir.filePath("tool"), "12345");
        // The mode has a bit above the usual nine, set-user-ID, to show that the facts keep the
        // special bits and don't cut the mode down to 0777.
        QCOMPARE(::chmod(QFile::encodeName(m_dir.filePath("tool")).constData(), 04750), 0);
        // The target is relative and resolves from the folder that holds the link, not from the
        // working folder.
        QVERIFY(QFile::link("tool", m_dir.filePath("link")));

        const auto facts = Platform::fileFacts(m_dir.filePath("link"));
        QVERIFY(facts);
        QCOMPARE(facts->kind, Platform::FileFacts::Kind::Regular);
        QCOMPARE(facts->mode, 04750u);
        // The 5 bytes of the target. Looked at itself, the link would have size 4, the length of
        // its text "tool".
        QCOMPARE(facts->size, 5);
        QVERIFY(facts->modified.seconds > 0);

        QCOMPARE(Platform::fileFacts(m_dir.path())->kind, Platform::FileFacts::Kind::Directory);
        QVERIFY(!Platform::fileFacts(m_dir.filePath("missing")));
        // Facts follow the link, so a link to nothing has none, although the link itself exists.
        QVERIFY(QFile::link("missing", m_dir.filePath("dangling")));
        QVERIFY(!Platform::fileFacts(m_dir.filePath("dangling")));
    }

    // A look at a file names its file system as an open descriptor of it does, so a batch of files can be
    // grouped by file system without opening each.
    void factsNameTheFileSystemOfAnOpenFile()
    {
        writeFile(m_dir.filePath("data"), "123");
        QFile file(m_dir.filePath("data"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const quint64 opened = Platform::fileSystemOf(file.handle());
        // Rules out zero before comparing, so that two lookups that both came back as zero can't
        // pass as a match.
        QVERIFY(opened != 0);
        QCOMPARE(Platform::fileFacts(m_dir.filePath("data"))->fileSystem, opened);
        QCOMPARE(Platform::fileFacts(m_dir.path())->fileSystem, opened);
    }

    // Files are looked at from an open folder, which may itself be reached through a link; a folder that cannot
    // be opened has no files.
    void folderFactsLookBelowTheFolder()
    {
        QVERIFY(QDir().mkpath(m_dir.filePath("shared/ab")));
        writeFile(m_dir.filePath("shared/ab/object"), "123");
        // Resolves inside "shared/ab", so "ab/link" leads to the same 3 bytes as "ab/object". The
        // link's own size would be 6.
        QVERIFY(QFile::link("object", m_dir.filePath("shared/ab/link")));
        QVERIFY(QFile::link("shared", m_dir.filePath("objects")));

        const Platform::FolderFacts folder(m_dir.filePath("objects"));
        for (const char* name : {"ab/object", "ab/link"}) {
            const auto facts = folder.of(name);
            QVERIFY2(facts, name);
            QCOMPARE(facts->kind, Platform::FileFacts::Kind::Regular);
            QCOMPARE(facts->size, 3);
        }
        QCOMPARE(folder.of("ab")->kind, Platform::FileFacts::Kind::Directory);
        QVERIFY(!folder.of("ab/missing"));
        // Neither a missing path nor a regular file can serve as the folder. Both objects can
        // still be built and asked, and give no facts.
        QVERIFY(!Platform::FolderFacts(m_dir.filePath("none")).of("ab/object"));
        QVERIFY(!Platform::FolderFacts(m_dir.filePath("shared/ab/object")).of("ab/object"));
    }

    void linkTextIsKeptAsWritten()
    {
        QVERIFY(QFile::link("../elsewhere/target", m_dir.filePath("relative")));
        // The text is neither made absolute nor checked for a target, unlike
        // QFile::symLinkTarget(), which gives an absolute path.
        QCOMPARE(Platform::symbolicLinkText(m_dir.filePath("relative")), QByteArray("../elsewhere/target"));
        writeFile(m_dir.filePath("plain"), "x");
        // A path that is no link gives an empty array.
        QCOMPARE(Platform::symbolicLinkText(m_dir.filePath("plain")), QByteArray());
    }

    void touchSetsModificationTimeToNow()
    {
        const QString path = m_dir.filePath("old");
        writeFile(path, "x");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Three days back, so the time after the touch can't be left over from writing the file.
        // Qt sets file times only through an open file.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
        file.close();
        QVERIFY(Platform::touchFile(path));
        // A minute's slack allows for a slow machine and is still far from the three days set
        // above.
        QVERIFY(QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime()) < 60);
        QVERIFY(!Platform::touchFile(m_dir.filePath("missing")));
    }

    void folderSyncTakesOnlyFolders()
    {
        writeFile(m_dir.filePath("file"), "x");
        QVERIFY(Platform::syncFolder(m_dir.path()));
        QVERIFY(!Platform::syncFolder(m_dir.filePath("file")));
        QVERIFY(!Platform::syncFolder(m_dir.filePath("missing")));
    }

    // A clone or a tree's copy never replaces a file, and a failed one leaves nothing behind.
    void failedCopyLeavesDestinationAlone_data()
    {
        QTest::addColumn<bool>("treeCopy");
        QTest::newRow("clone") << false;
        QTest::newRow("a tree's copy") << true;
    }
    void failedCopyLeavesDestinationAlone()
    {
        QFETCH(bool, treeCopy);
        // Both functions take the same arguments and owe the same promises, so one body checks
        // them through this switch.
        const auto copy = [treeCopy](const QString& from, const QString& to, std::error_code& err) {
            return treeCopy ? Platform::copyIntoNewFile(from, to, err) : Platform::cloneFile(from, to, err);
        };
        writeFile(m_dir.filePath("a.txt"), "new");
        writeFile(m_dir.filePath("b.txt"), "old");
        std::error_code err;
        // An existing destination has to be reported as such and keep its bytes, not be truncated
        // first and refused later.
        QVERIFY(!copy(m_dir.filePath("a.txt"), m_dir.filePath("b.txt"), err));
        QVERIFY(err == std::errc::file_exists);
        QCOMPARE(readFile(m_dir.filePath("b.txt")), QByteArray("old"));

        // A missing source must be noticed without leaving an empty destination behind.
        QVERIFY(!copy(m_dir.filePath("missing"), m_dir.filePath("c.txt"), err));
        QVERIFY(err == std::errc::no_such_file_or_directory);
        QVERIFY(!QFileInfo::exists(m_dir.filePath("c.txt")));
    }

    // A tree's copy of one file: what the path leads to, bytes and permissions, into a file of its own.
    void copyIntoNewFileMakesAFileOfItsOwn()
    {
        // 307207 bytes: 75 blocks of 4096 and a tail of 7, so a copy that handles only whole
        // blocks would come out short.
        QByteArray large(300 * 1024 + 7, Qt::Uninitialized);
        // Neighbouring bytes differ, for example 0, 247 and 238 at the start, so bytes shifted by
        // one place would show in the comparison.
        for (qsizetype i = 0; i < large.size(); ++i)
            large[i] = char(i * 7919 >> 5);
        writeFile(m_dir.filePath("mod.jar"), large);
        // Wider than the usual umask lets a new file be.
        QCOMPARE(::chmod(QFile::encodeName(m_dir.filePath("mod.jar")).constData(), 0666), 0);
        std::error_code err;
        QVERIFY(Platform::copyIntoNewFile(m_dir.filePath("mod.jar"), m_dir.filePath("copy.jar"), err));
        QVERIFY(!err);
        QCOMPARE(readFile(m_dir.filePath("copy.jar")), large);
        // Under a umask of 022 a file created with mode 0666 gets 0644, so the copy's permissions
        // have to be set apart from its creation.
        QCOMPARE(Platform::fileFacts(m_dir.filePath("copy.jar"))->mode, 0666u);
        // Writing to the copy must leave the source alone, which a hard link in place of a copy
        // would not.
        writeFile(m_dir.filePath("copy.jar"), "changed");
        QCOMPARE(readFile(m_dir.filePath("mod.jar")), large);

        QVERIFY(QFile::link("mod.jar", m_dir.filePath("link.jar")));
        QVERIFY(Platform::copyIntoNewFile(m_dir.filePath("link.jar"), m_dir.filePath("followed.jar"), err));
        QVERIFY(!QFileInfo(m_dir.filePath("followed.jar")).isSymLink());
        QCOMPARE(readFile(m_dir.filePath("followed.jar")), large);

        // A folder is no source for a copy of one file: it is refused as an invalid argument, and
        // no destination is made.
        QVERIFY(!Platform::copyIntoNewFile(m_dir.path(), m_dir.filePath("folder.jar"), err));
        QVERIFY(err == std::errc::invalid_argument);
        QVERIFY(!QFileInfo::exists(m_dir.filePath("folder.jar")));
    }

    // A copy that the tree's end syncs has its bytes set on their way to the disk soon after it returns.
    void copyIntoNewFileCanStartItsWriteback()
    {
        const QByteArray bytes(512 * 1024, 'q');
        writeFile(m_dir.filePath("pack.zip"), bytes);
        std::error_code err;
        QVERIFY(Platform::copyIntoNewFile(m_dir.filePath("pack.zip"), m_dir.filePath("copy.zip"), err,
                                          Platform::CopyWriteback::StartSoon));
        QCOMPARE(readFile(m_dir.filePath("copy.zip")), bytes);
        // An empty answer means that the page state can't be learned here, so the wait below would
        // prove nothing.
        if (!unwrittenPagesOf(m_dir.filePath("copy.zip")))
            QSKIP("The system does not say which of the copy's pages wait to be written");
        // Left to the system, they would wait half a minute or more.
        QVERIFY(QTest::qWaitFor([&] { return unwrittenPagesOf(m_dir.filePath("copy.zip")) == quint64(0); }, 10000));
    }

    // A pipe in a tree from outside is refused at once: opened for reading, it would wait for a writer.
    void copyIntoNewFileRefusesAPipeUnread()
    {
        const QString pipe = m_dir.filePath("pipe");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        std::error_code err;
        // Starts as true, so the check below passes only if the copy really ran and returned
        // false.
        bool copied = true;
        QVERIFY(endsWhilePipeWaits(
            pipe, [&] { copied = Platform::copyIntoNewFile(pipe, m_dir.filePath("pipe.copy"), err); }));
        QVERIFY(!copied);
        QVERIFY(err == std::errc::invalid_argument);
        QVERIFY(!QFileInfo::exists(m_dir.filePath("pipe.copy")));
    }

    void volumeOfAFolderIsNamed()
    {
        const Platform::Volume volume = Platform::volumeOf(m_dir.path());
        QVERIFY(!volume.rootPath.isEmpty());
        // The volume's root has to be a leading part of the folder's own path.
        QVERIFY(m_dir.path().startsWith(volume.rootPath));
        QVERIFY(!volume.typeName.isEmpty());
        QVERIFY(volume.bytesTotal > 0);
    }

    void unwrittenDataIsReadFromTheMemoryReport_data()
    {
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<qint64>("expected");  // -1: unknown
        // The two counts are added and turned into bytes: (3 + 1) * 1024 = 4096.
        QTest::newRow("both counted") << QByteArray("MemTotal:  100 kB\nDirty:   3 kB\nWriteback:    1 kB\n")
                                      << qint64(4096);
        // Names have to match in full. Taking WritebackTmp for Writeback would add 50 kB to the
        // right answer of 2 * 1024 = 2048.
        QTest::newRow("similar names ignored")
            << QByteArray("Dirty: 2 kB\nWritebackTmp: 50 kB\nWriteback: 0 kB\n") << qint64(2048);
        // Half a sum would look like a valid but low figure, so one missing or unreadable count
        // makes the whole result unknown.
        QTest::newRow("one missing") << QByteArray("Dirty: 3 kB\n") << qint64(-1);
        QTest::newRow("other unit") << QByteArray("Dirty: 3 MB\nWriteback: 1 kB\n") << qint64(-1);
        QTest::newRow("not a number") << QByteArray("Dirty: x kB\nWriteback: 1 kB\n") << qint64(-1);
        QTest::newRow("negative") << QByteArray("Dirty: -3 kB\nWriteback: 1 kB\n") << qint64(-1);
        QTest::newRow("empty") << QByteArray() << qint64(-1);
    }
    void unwrittenDataIsReadFromTheMemoryReport()
    {
        QFETCH(QByteArray, report);
        QFETCH(qint64, expected);
        // The -1 stands for an empty result only in this test. It can't be mistaken for a real
        // amount, since negative counts are rejected.
        QCOMPARE(Platform::unwrittenFileData(report).value_or(-1), expected);
    }

    // Called without a report, the function finds the figures itself. An unknown amount becomes -1
    // and fails the check.
    void thisMachineReportsItsUnwrittenData() { QVERIFY(Platform::unwrittenFileData().value_or(-1) >= 0); }

private:
    QTemporaryDir m_dir;
};

QUILL_TEST(FileFactsTest)
#include "FileFactsTest.moc"
