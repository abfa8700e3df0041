/*
 * Exercises the FS file helpers, TSaveFile and the batched disk syncs against real files in
 * temporary folders. The plain tests write, read or append and then look at the file system or the
 * exception text. The sync tests are driven by tables: a row gives the files, the amount of
 * unwritten data and the number of parts expected, and a runner handed to the helper reports how
 * many parts it was asked for. That number shows which way the helper took, which the returned
 * bool does not. Expected messages are announced with QTest::ignoreMessage before the call.
 */
#include <sys/stat.h>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "base/Installed.h"
#include "base/SavePathRegistry.h"
#include "filesystem/FileIO.h"
#include "filesystem/TSaveFile.h"
#include "util/MainThreadCheck.h"

// Qt Test runs the private slots one by one, with init() before and cleanup() after each test. The
// folder m_dir lives as long as the object, so files from one test are still there in the next; a
// new test needs names that the others do not use.
class FileIOTest : public QObject
{
    Q_OBJECT
    // These tests drive the helpers themselves, on the main thread.
    const MainThreadCheck::AllowedHere m_allowedHere;

private Q_SLOTS:
    // Installs m_registry afresh for the coming test, so that a TSaveFile made there has a
    // registry to record its prefix in.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_installed.emplace(&m_registry);
    }
    void cleanup() { m_installed.reset(); }

    void writeCreatesMissingFoldersAndReadsBack()
    {
        const QString path = m_dir.filePath("a/b/c/file.txt");
        FS::write(path, "hello");
        QCOMPARE(FS::read(path), QByteArray("hello"));
        // The second write goes to a file that exists and must replace its content, not add to it.
        FS::write(path, "replaced");
        QCOMPARE(FS::read(path), QByteArray("replaced"));
    }

    void readEmptyFile()
    {
        const QString path = m_dir.filePath("empty");
        // Made with QFile and not with FS::write, so that the outcome depends on FS::read alone.
        // Opening for writing is enough to create the file.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(FS::read(path), QByteArray());
    }

    void readMissingFileThrows()
    {
        const QString path = m_dir.filePath("missing.txt");
        // The exception logs a critical message. The announcement has to come first, and the test
        // also fails if the message never arrives.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Exception: \"Unable to open .*missing.txt"));
        try {
            FS::read(path);
            QFAIL("no exception");
        } catch (const FS::FileSystemException& e) {
            QVERIFY2(QString(e.what()).startsWith("Unable to open " + path + " for reading: "), e.what());
            // The prefix check would pass with nothing after the colon; the length check makes
            // sure that a reason follows.
            QVERIFY(QString(e.what()).size() > QString("Unable to open " + path + " for reading: ").size());
        }
    }

    void writeUnderAFileThrowsFolderMessage()
    {
        // A regular file stands where a folder would be needed, so "sub" cannot be created below
        // it.
        const QString blocker = m_dir.filePath("blocker");
        FS::write(blocker, "x");
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Exception:"));
        try {
            FS::write(blocker + "/sub/file.txt", "data");
            QFAIL("no exception");
        } catch (const FS::FileSystemException& e) {
            const QString expected = "Unable to create folder sub (" + m_dir.filePath("blocker/sub") + ")";
            QCOMPARE(QString(e.what()), expected);
        }
        // The failed write must not have replaced the file that was in its way.
        QCOMPARE(FS::read(blocker), QByteArray("x"));
    }

    void failedWriteLeavesTargetUntouched()
    {
        const QString folder = m_dir.filePath("ro");
        const QString target = folder + "/keep.txt";
        FS::write(target, "original");
        // Only the folder loses its write permission, not the file. Writing straight into keep.txt
        // would still work, so an exception here shows that the new content first goes to another
        // file in the same folder.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        // Some users, root for one, may write regardless of the permission bits. The write would
        // then succeed and there would be no failure to look at.
        if (QFileInfo(folder).isWritable())
            QSKIP("running with privileges that ignore folder permissions");
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Exception:"));
        QVERIFY_THROWS_EXCEPTION(FS::FileSystemException, FS::write(target, "new"));
        // Gives the folder its write permission back, so that the temporary folder can be removed
        // at the end.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(FS::read(target), QByteArray("original"));
    }

    void writeOverFolderThrowsOpenMessage()
    {
        const QString folder = m_dir.filePath("isdir");
        // The child makes the folder non-empty and is looked for afterwards: a write that put a
        // file in the folder's place would lose it.
        QVERIFY(QDir().mkpath(folder + "/child"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Exception:"));
        try {
            FS::write(folder, "x");
            QFAIL("no exception");
        } catch (const FS::FileSystemException& e) {
            QVERIFY2(QString(e.what()).startsWith("Couldn't open " + folder + " for writing: "), e.what());
        }
        QVERIFY(QFileInfo(folder + "/child").isDir());
    }

    void saveFileRegistersPrefixWhileOpen()
    {
        const QString path = m_dir.filePath("target.json");
        const QString absolute = QFileInfo(path).absoluteFilePath();
        {
            // The inner block sets the lifetime of the save file: the prefix is registered while
            // the object lives and is gone once the block ends.
            TSaveFile save(path);
            QVERIFY(save.open(QIODevice::WriteOnly));
            QVERIFY(m_registry.checkQSavePath(absolute + ".x"));
            QVERIFY(m_registry.checkQSavePath(absolute + ".AbC123"));
            // The registered prefix is the absolute path plus a dot. "target.json.x" and
            // "target.json.AbC123" start with it, while "target.json" itself lacks the dot and
            // does not match.
            QVERIFY(!m_registry.checkQSavePath(absolute));
            save.write("{}");
            QVERIFY(save.commit());
            // Committing does not take the prefix back; that waits for the destructor.
            QVERIFY(m_registry.checkQSavePath(absolute + ".x"));
        }
        QVERIFY(!m_registry.checkQSavePath(absolute + ".x"));
        QVERIFY(!m_registry.checkQSavePath(absolute));
    }

    void saveFileWithoutRegistryOnlyRecordsPrefix()
    {
        // Puts a null registry over the one from init(). It is declared before the save file and
        // so destroyed after it, which means that the constructor and the destructor of TSaveFile
        // both run with no registry.
        const Installed<SavePathRegistry>::Scope none(nullptr);
        TSaveFile save(m_dir.filePath("f"));
        QCOMPARE(save.savePrefix(), QFileInfo(m_dir.filePath("f")).absoluteFilePath() + ".");
    }

    void uncommittedSaveDiscardsData()
    {
        const QString path = m_dir.filePath("cancel.txt");
        FS::write(path, "before");
        {
            // Leaves the block without a commit(), so "after" must not reach cancel.txt.
            TSaveFile save(path);
            QVERIFY(save.open(QIODevice::WriteOnly));
            save.write("after");
        }
        QCOMPARE(FS::read(path), QByteArray("before"));
    }

    void appendVariants()
    {
        const QString safe = m_dir.filePath("sub/safe.log");
        // One announcement covers both calls: the first finds no file to read and logs that, the
        // second finds the file the first one left.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Exception: \"Unable to open"));
        FS::appendSafe(safe, "one");
        FS::appendSafe(safe, "two");
        QCOMPARE(FS::read(safe), QByteArray("onetwo"));

        // A folder of its own, so that append() too has to create the missing folder, here without
        // a message being expected.
        const QString plain = m_dir.filePath("sub2/plain.log");
        FS::append(plain, "a");
        FS::append(plain, "b");
        QCOMPARE(FS::read(plain), QByteArray("ab"));
    }

    void ensurePaths()
    {
        // Only the folders above the last name are created: x/y comes into being, z.txt does not.
        QVERIFY(FS::ensureFilePathExists(m_dir.filePath("x/y/z.txt")));
        QVERIFY(QFileInfo(m_dir.filePath("x/y")).isDir());
        QVERIFY(!QFileInfo::exists(m_dir.filePath("x/y/z.txt")));

        const QString file = m_dir.filePath("regular");
        FS::write(file, "r");
        // An existing regular file also gives true and stays a file, so the result does not prove
        // that the path is a folder.
        QVERIFY(FS::ensureFolderPathExists(file));
        QVERIFY(QFileInfo(file).isFile());
        QVERIFY(FS::ensureFolderPathExists(m_dir.filePath("p/q")));
        QVERIFY(QFileInfo(m_dir.filePath("p/q")).isDir());
        // Here the regular file is in the middle of the path, where nothing can be created below
        // it, so the result is false.
        QVERIFY(!FS::ensureFolderPathExists(file + "/inside"));
    }

    void updateTimestampTouchesFile()
    {
        const QString path = m_dir.filePath("stamp");
        FS::write(path, "s");
        // Three days back, with a check for more than one day later, leaves two days of room. A
        // coarse file time cannot upset the comparison, yet an untouched file still fails it.
        const QDateTime old = QDateTime::currentDateTime().addDays(-3);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        file.close();
        QVERIFY(FS::updateTimestamp(path));
        QVERIFY(QFileInfo(path).lastModified() > old.addDays(1));
        QVERIFY(!FS::updateTimestamp(m_dir.filePath("nope")));
    }

    // With little else unwritten, one sync of the file system covers the files and their folders. Otherwise (or
    // when that is unknown) the files that still exist and their folders are synced side by side when a runner is
    // given. A file that is gone needs nothing.
    void syncFilesThatExistWaitsForFilesAndFoldersSideBySide_data()
    {
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QStringList>("gone");
        QTest::addColumn<qint64>("unwritten");  // -1: unknown
        QTest::addColumn<int>("parts");         // 0: the runner is not asked
        // Twice the limit, so the row is above it whatever the few bytes of the test files add or
        // take away.
        const qint64 many = 2 * StagedBatch::g_mostOtherUnwrittenData;
        // Two things to sync, the file and its folder, go side by side even though nothing else is
        // unwritten. With three things, as in the rows below, the amount of other data decides.
        QTest::newRow("one file and its folder") << QStringList{"a/1"} << QStringList{} << qint64(0) << 2;
        QTest::newRow("two files in one folder, unknown")
            << QStringList{"a/1", "a/2"} << QStringList{} << qint64(-1) << 3;
        QTest::newRow("two files in one folder, little else")
            << QStringList{"a/1", "a/2"} << QStringList{} << qint64(0) << 0;
        // Five files are left in two folders, which makes seven things but four parts: a part can
        // take more than one thing.
        QTest::newRow("many in two folders, much else")
            << QStringList{"a/1", "a/2", "a/3", "b/1", "b/2", "b/3"} << QStringList{"b/2"} << many << 4;
        QTest::newRow("many in two folders, little else")
            << QStringList{"a/1", "a/2", "a/3", "b/1", "b/2", "b/3"} << QStringList{"b/2"} << qint64(0) << 0;
        // The folder is still there, but with no file left in it there is nothing to wait for, and
        // the sync still succeeds.
        QTest::newRow("all gone") << QStringList{"a/1"} << QStringList{"a/1"} << qint64(-1) << 0;
    }
    void syncFilesThatExistWaitsForFilesAndFoldersSideBySide()
    {
        QFETCH(QStringList, written);
        QFETCH(QStringList, gone);
        QFETCH(qint64, unwritten);
        QFETCH(int, parts);
        QTemporaryDir dir;
        QStringList paths;
        for (const QString& name : written) {
            paths.append(dir.filePath(name));
            FS::write(paths.last(), name.toUtf8());
        }
        for (const QString& name : gone)
            QVERIFY(QFile::remove(dir.filePath(name)));
        // Stays 0 unless the runner is called, which is how the rows with 0 parts are told apart.
        int asked = 0;
        const bool synced = FS::syncFilesThatExist(paths, unwrittenOf(unwritten), countingRunner(&asked));
        QVERIFY(synced);
        QCOMPARE(asked, parts);
    }

    // Whichever way the files reach the disk, a file that cannot be opened fails the sync and folders are skipped.
    void syncFilesFailsForAFileThatIsGone_data()
    {
        QTest::addColumn<qint64>("unwritten");  // -1: unknown
        QTest::addColumn<bool>("oneGone");
        QTest::addColumn<int>("parts");  // 0: the runner is not asked
        const qint64 many = 2 * StagedBatch::g_mostOtherUnwrittenData;
        QTest::newRow("all there, little else") << qint64(0) << false << 0;
        QTest::newRow("all there, much else") << many << false << 3;
        QTest::newRow("all there, unknown") << qint64(-1) << false << 3;
        QTest::newRow("one gone, little else") << qint64(0) << true << 0;
        // The missing file fails the sync but takes no part: the three files that are there are
        // still synced, hence 3 and not 4.
        QTest::newRow("one gone, much else") << many << true << 3;
    }
    void syncFilesFailsForAFileThatIsGone()
    {
        QFETCH(qint64, unwritten);
        QFETCH(bool, oneGone);
        QFETCH(int, parts);
        QTemporaryDir dir;
        // The list starts with the folder itself, marked by the trailing slash. It adds no part,
        // so three files give three parts.
        QStringList paths{dir.path() + '/'};
        for (int i = 0; i < 3; ++i) {
            paths.append(dir.filePath(QString("f%1").arg(i)));
            FS::write(paths.last(), QByteArray(100, 'x'));
        }
        if (oneGone) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Could not put .*never-written.* on disk"));
            // Placed between f0 and f1, so files follow the missing one in the list.
            paths.insert(2, dir.filePath("never-written"));
        }
        int asked = 0;
        const bool synced = FS::syncFiles(paths, unwrittenOf(unwritten), countingRunner(&asked));
        QCOMPARE(synced, !oneGone);
        QCOMPARE(asked, parts);
    }

    // The names in folders, with the data of a few copies: one sync of the file system when little else waits,
    // else each folder and copy side by side. A folder or a copy that is missing fails it, either way.
    void syncFoldersAndFilesWaitsForTheNamesSideBySide_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("copies");
        QTest::addColumn<qint64>("unwritten");  // -1: unknown
        QTest::addColumn<int>("parts");         // 0: the runner is not asked
        QTest::addColumn<bool>("synced");
        const qint64 many = 2 * StagedBatch::g_mostOtherUnwrittenData;
        QTest::newRow("two folders, little else") << QStringList{"a", "b"} << QStringList{} << qint64(0) << 0 << true;
        QTest::newRow("two folders, unknown") << QStringList{"a", "b"} << QStringList{} << qint64(-1) << 2 << true;
        QTest::newRow("two folders and a copy, much else")
            << QStringList{"a", "b"} << QStringList{"a/1"} << many << 3 << true;
        // No runner is asked here, and still the missing folder has to be noticed.
        QTest::newRow("a folder that is gone, little else")
            << QStringList{"a", "gone", "b"} << QStringList{} << qint64(0) << 0 << false;
        // Only the two folders become parts; the missing copy is reported and fails the sync.
        QTest::newRow("a copy that is gone, much else")
            << QStringList{"a", "b"} << QStringList{"a/gone"} << many << 2 << false;
    }
    void syncFoldersAndFilesWaitsForTheNamesSideBySide()
    {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, copies);
        QFETCH(qint64, unwritten);
        QFETCH(int, parts);
        QFETCH(bool, synced);
        QTemporaryDir dir;
        QStringList folderPaths;
        for (const QString& name : folders) {
            folderPaths.append(dir.filePath(name));
            // Folders are compared by the whole name, copies by its end, because a copy is given
            // with its folder, as in "a/gone".
            if (name != "gone")
                QVERIFY(QDir().mkpath(folderPaths.last()));
        }
        QStringList copyPaths;
        for (const QString& name : copies) {
            copyPaths.append(dir.filePath(name));
            if (!name.endsWith("gone"))
                FS::write(copyPaths.last(), name.toUtf8());
        }
        if (!synced)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Could not put .*gone.* on disk"));
        int asked = 0;
        QCOMPARE(FS::syncFoldersAndFiles(folderPaths, copyPaths, unwrittenOf(unwritten), countingRunner(&asked)),
                 synced);
        QCOMPARE(asked, parts);
    }

    // Hundreds of files are looked at in parts side by side, as one look would: each missing one is named and
    // fails the sync, and all their bytes count towards whether one sync of the file system is the way.
    void manyFilesAreLookedAtInParts_data()
    {
        QTest::addColumn<bool>("oneGone");
        QTest::addColumn<qint64>("moreUnwritten");  // beyond what still lets one sync of the file system do it
        QTest::addColumn<QList<int>>("parts");
        QTest::newRow("one sync of the file system") << false << qint64(0) << QList<int>{3};
        // The runner is asked twice: for 3 parts to look at the files, then, as one sync of the
        // file system is ruled out, for 4 parts to sync them.
        QTest::newRow("one byte too many for that") << false << qint64(1) << QList<int>{3, 4};
        QTest::newRow("one gone") << true << qint64(0) << QList<int>{3};
    }
    void manyFilesAreLookedAtInParts()
    {
        QFETCH(bool, oneGone);
        QFETCH(qint64, moreUnwritten);
        QFETCH(QList<int>, parts);
        constexpr int files = 600;
        constexpr qint64 fileSize = 4096;
        QTemporaryDir dir;
        QStringList paths;
        for (int i = 0; i < files; ++i) {
            paths.append(dir.filePath(QString("f%1").arg(i)));
            writeFile(paths.last(), QByteArray(fileSize, 'x'));
        }
        if (oneGone) {
            QVERIFY(QFile::remove(paths.at(500)));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Could not put .*f500.* on disk"));
        }
        // The file that was removed has no bytes on their way to the disk, so it counts neither
        // here nor in the rounds.
        const qsizetype present = oneGone ? files - 1 : files;
        // Division rounded up, less the first round. If g_syncParts were 4, 600 files would make
        // 150 rounds and 149 later ones; 599 files would give the same.
        const qint64 laterRounds = (present + StagedBatch::g_syncParts - 1) / StagedBatch::g_syncParts - 1;
        const qint64 mostOthers =
            StagedBatch::g_mostOtherUnwrittenData + laterRounds * StagedBatch::g_otherDataPerSyncRound;
        // The files' own bytes, 600 * 4096 = 2457600 with all present, come on top of what others
        // may have unwritten. The sum therefore sits exactly on the limit, and a single byte in
        // moreUnwritten goes over it.
        const qint64 unwritten = present * fileSize + mostOthers + moreUnwritten;
        QList<int> asked;
        // Keeps the count of each call in order, where countingRunner() would keep only the last
        // one.
        const auto recording = [&asked](qsizetype count, const std::function<void(qsizetype)>& part) {
            asked << int(count);
            for (qsizetype i = 0; i < count; ++i)
                part(i);
        };
        QCOMPARE(FS::syncFiles(paths, unwritten, recording), !oneGone);
        QCOMPARE(asked, parts);
    }

    void emptyExceptionMessage()
    {
        QTest::ignoreMessage(QtCriticalMsg, "Exception: \"\"");
        // A null QString must still give a C string that can be read: not a null pointer, but a
        // terminator at once.
        const FS::FileSystemException e{QString()};
        QVERIFY(e.what() != nullptr);
        QCOMPARE(e.what()[0], '\0');
    }

private:
    // -1 stands for unknown.
    static std::optional<qint64> unwrittenOf(qint64 bytes) { return bytes < 0 ? std::nullopt : std::optional(bytes); }
    // Runs every part on the calling thread and notes how many there were.
    static StagedBatch::SideBySide countingRunner(int* asked)
    {
        // The count is overwritten by each call, so after several calls the last one stands. The
        // int behind the pointer must outlive the returned runner.
        return [asked](qsizetype count, const std::function<void(qsizetype)>& part) {
            *asked = int(count);
            for (qsizetype i = 0; i < count; ++i)
                part(i);
        };
    }

    QTemporaryDir m_dir;
    SavePathRegistry m_registry;
    // Declared after m_registry, which it points to, and therefore destroyed before it.
    std::optional<Installed<SavePathRegistry>::Scope> m_installed;
};

QUILL_TEST(FileIOTest)
#include "FileIOTest.moc"
