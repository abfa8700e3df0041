/*
 * Runs FS::copy and the helpers beside it on real trees, and checks both what lands on disk and
 * what is reported through counts, signals and lists of paths. A test fills m_src, sets the
 * copier's options and then calls the copier, which does the copying before it returns, so options
 * and signal spies have to be in place by then. Several tests run once file by file and once in
 * parts, where a function handed to the copier runs the pieces of work on the calling thread.
 * Expected warnings are announced to Qt Test before the call that logs them.
 */
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <optional>

#include "PipeRelease.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "TreeTestFixture.h"
#include "UnwrittenPages.h"
#include "filesystem/FileCopy.h"
#include "filesystem/FileOperations.h"
#include "util/MainThreadCheck.h"

// The tests rely on the fixture for a source folder named "src" directly in m_dir, and for a
// destination that does not exist when a test starts.
class FileCopyTest : public TreeTestFixture
{
    Q_OBJECT
    // These tests drive the helpers themselves, on the main thread.
    const MainThreadCheck::AllowedHere m_allowedHere;

private Q_SLOTS:
    void dryRunCountsAndCreatesNothing()
    {
        const QStringList files{"a", "b.jar", ".hidden", "sub/c", "sub/d.jar", "sub/deep/e", "other/f"};
        for (const QString& file : files)
            writeFile(m_src + '/' + file, file.toUtf8());
        FS::copy copier(m_src, m_dst);
        QSignalSpy copied(&copier, &FS::copy::fileCopied);

        // The argument asks for a dry run, which counts and signals as a real copy would but does
        // not even create the destination folder.
        QVERIFY(copier(true));
        QCOMPARE(copier.copiedCount(), 7);
        QStringList expected = files;
        // The order in which files are reported is not part of what is promised, so both lists are
        // compared sorted.
        expected.sort();
        QCOMPARE(sortedSignalArguments(copied, 0), expected);
        QVERIFY(!QFileInfo::exists(m_dst));
    }

    void copiesTreeWithHiddenFilesButNotEmptyFolders()
    {
        writeFile(m_src + "/a.txt", "a");
        writeFile(m_src + "/.config/opt", "hidden");
        writeFile(m_src + "/sub/deep/b.txt", "b");
        // Destination folders are made for the files they hold, so a folder without files leaves
        // no trace there.
        QDir().mkpath(m_src + "/empty");

        FS::copy copier(m_src, m_dst);
        QVERIFY(copier());
        QCOMPARE(copier.copiedCount(), 3);
        QCOMPARE(readFile(m_dst + "/a.txt"), QByteArray("a"));
        QCOMPARE(readFile(m_dst + "/.config/opt"), QByteArray("hidden"));
        QCOMPARE(readFile(m_dst + "/sub/deep/b.txt"), QByteArray("b"));
        QVERIFY(!QFileInfo::exists(m_dst + "/empty"));
        QVERIFY(copier.failedPaths().isEmpty());
    }

    void existingDestinationFailsWithoutOverwrite()
    {
        writeFile(m_src + "/a.txt", "new a");
        writeFile(m_src + "/b.txt", "new b");
        writeFile(m_dst + "/a.txt", "old a");
        FS::copy copier(m_src, m_dst);
        QSignalSpy failed(&copier, &FS::copy::copyFailed);

        // Has to be announced before the copy runs. Qt Test also fails the test if the message
        // never comes, so this checks that the failure is logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to copy files: \"File exists\""));
        QVERIFY(!copier());
        // The failed path is listed in full in the destination, while the signal names the same
        // file relative to the source.
        QCOMPARE(copier.failedPaths(), QStringList{m_dst + "/a.txt"});
        QCOMPARE(sortedSignalArguments(failed, 0), QStringList{"a.txt"});
        // One failure does not end the copy: "b.txt" is copied whichever of the two files is
        // reached first.
        QCOMPARE(copier.copiedCount(), 1);
        QCOMPARE(readFile(m_dst + "/a.txt"), QByteArray("old a"));
        QCOMPARE(readFile(m_dst + "/b.txt"), QByteArray("new b"));

        // The same copier runs again, and its failures and count start afresh: the result is 2
        // copied files, not the earlier 1 plus 2.
        copier.setOverwrite(true);
        QVERIFY(copier());
        QVERIFY(copier.failedPaths().isEmpty());
        QCOMPARE(copier.copiedCount(), 2);
        QCOMPARE(readFile(m_dst + "/a.txt"), QByteArray("new a"));
    }

    // A pipe in a tree from outside is passed by, and a link to one fails the copy: neither is opened, which
    // would wait for a writer.
    void aPipeInTheTreeIsPassedByUnread_data()
    {
        QTest::addColumn<bool>("inParts");
        QTest::newRow("one by one") << false;
        QTest::newRow("in parts") << true;
    }
    void aPipeInTheTreeIsPassedByUnread()
    {
        QFETCH(bool, inParts);
        writeFile(m_src + "/mods/a.jar", "a");
        const QString pipe = m_src + "/mods/pipe.jar";
        // mkfifo returns 0 on success and wants the name in the file system's own encoding, which
        // encodeName supplies.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QVERIFY(QFile::link(pipe, m_src + "/mods/link.jar"));
        FS::copy copier(m_src, m_dst);
        if (inParts)
            copier.copyFilesInParts(lastPartFirst);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to copy files:"));
        // Starts as true so that a copier that never ran cannot pass for one that reported
        // failure.
        bool copied = true;
        // The copy runs inside a callback because opening a pipe to read blocks until something
        // opens it to write, and a copier that did so would otherwise hang the test. Its result
        // comes out through the captured variable.
        QVERIFY(endsWhilePipeWaits(pipe, [&] { copied = copier(); }));
        QVERIFY(!copied);
        // Only the link is named as a failure. The pipe itself is passed by without a mention, and
        // neither leaves anything in the destination.
        QCOMPARE(copier.failedPaths(), QStringList{m_dst + "/mods/link.jar"});
        QCOMPARE(readFile(m_dst + "/mods/a.jar"), QByteArray("a"));
        QVERIFY(!QFileInfo::exists(m_dst + "/mods/pipe.jar"));
        QVERIFY(!QFileInfo::exists(m_dst + "/mods/link.jar"));
    }

    // Copied in parts, in whatever order they run: every file lands once, and each failure is named.
    void partsCopyEveryFileAndNameEachFailure()
    {
        QStringList files;
        for (int i = 0; i < 100; ++i) {
            // The remainder spreads the files over seven folders, "mods/0" to "mods/6"; file 3
            // becomes "mods/3/f3.bin", the one that already exists in the destination below.
            files << QString("mods/%1/f%2.bin").arg(i % 7).arg(i);
            writeFile(m_src + '/' + files.last(), QByteArray::number(i));
        }
        writeFile(m_dst + "/mods/3/f3.bin", "the player's own");
        FS::copy copier(m_src, m_dst);
        qsizetype partsRun = 0;
        // The function gets a count and has to call part once for each index from 0 to count - 1.
        // The copier may ask more than once in a run, so partsRun adds up over all the calls.
        copier.copyFilesInParts([&partsRun](qsizetype count, const std::function<void(qsizetype)>& part) {
            for (qsizetype i = count - 1; i >= 0; --i, ++partsRun)
                part(i);
        });
        QSignalSpy copied(&copier, &FS::copy::fileCopied);
        QSignalSpy failed(&copier, &FS::copy::copyFailed);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to copy files: \"File exists\""));
        QVERIFY(!copier());
        // A copier that ignored the function would still copy everything but leave this at zero.
        QVERIFY(partsRun > 1);
        QCOMPARE(copier.failedPaths(), QStringList{m_dst + "/mods/3/f3.bin"});
        QCOMPARE(sortedSignalArguments(failed, 0), QStringList{"mods/3/f3.bin"});
        // 100 files less the one that was already there; the count and the signals must agree on
        // it.
        QCOMPARE(copier.copiedCount(), 99);
        QCOMPARE(copied.size(), 99);
        // Each file holds its own number, so contents that ended up under another file's name
        // would show here.
        for (int i = 0; i < 100; ++i) {
            QCOMPARE(readFile(m_dst + '/' + files.at(i)),
                     i == 3 ? QByteArray("the player's own") : QByteArray::number(i));
        }
    }

    // Each step of a copy in parts runs in parts: the walk a depth at a time (the root, mods, its three folders),
    // the copies 32 at a time, and the plain sync's looks at the copies 256 at a time.
    void aCopyInPartsWalksCopiesAndLooksInParts()
    {
        for (int i = 0; i < 300; ++i)
            writeFile(m_src + QString("/mods/%1/f%2.bin").arg(i % 3).arg(i), QByteArray::number(i));
        FS::copy copier(m_src, m_dst);
        QList<qsizetype> asked;
        copier.copyFilesInParts([&asked](qsizetype count, const std::function<void(qsizetype)>& part) {
            // Noted before the parts run, so the list keeps the order in which the steps began.
            asked << count;
            lastPartFirst(count, part);
        });
        // Called without a function of its own, this asks for the plain sync, whose looks at the
        // copies make up the last of the counts checked below.
        copier.syncCopies();
        QVERIFY(copier());
        QCOMPARE(copier.copiedCount(), 300);
        // The walk asks for 1 part (the root), 1 (mods) and 3 (its folders). Then 300 files at 32
        // a part take 10 parts, as nine would hold only 288, and 300 at 256 a part take 2. Only
        // the first five counts are compared, so later steps may ask for more. A change to either
        // batch size has to change these numbers.
        QCOMPARE(asked.mid(0, 5), (QList<qsizetype>{1, 1, 3, 10, 2}));
    }

    // What something relies on next is on disk first: the sync gets every file copied, whichever way they were
    // copied, and a sync that fails fails the copy.
    void syncCopiesPutsEveryCopiedFileOnDisk_data()
    {
        // "syncs" is what the test's own sync function returns, and the whole copy is expected to
        // return the same.
        QTest::addColumn<bool>("inParts");
        QTest::addColumn<bool>("syncs");
        QTest::newRow("one by one") << false << true;
        QTest::newRow("in parts") << true << true;
        QTest::newRow("sync failed") << false << false;
    }
    void syncCopiesPutsEveryCopiedFileOnDisk()
    {
        QFETCH(bool, inParts);
        QFETCH(bool, syncs);
        QStringList expected;
        // Few enough that none of them is left to the sync without its hint.
        for (int i = 0; i < 70; ++i) {
            const QString file = QString("saves/%1/r%2.mca").arg(i % 3).arg(i);
            writeFile(m_src + '/' + file, QByteArray::number(i));
            expected << m_dst + '/' + file;
        }
        FS::copy copier(m_src, m_dst);
        if (inParts)
            copier.copyFilesInParts([](qsizetype count, const std::function<void(qsizetype)>& part) {
                for (qsizetype i = 0; i < count; ++i)
                    part(i);
            });
        QStringList synced;
        // A value of -1 tells a sync that was never called from one that was called before any
        // file was copied, which would give 0.
        qsizetype copiedAtSync = -1;
        bool writtenAtSync = false;
        qsizetype measuredAtSync = 0;
        QSignalSpy copied(&copier, &FS::copy::fileCopied);
        // Runs inside the call to the copier, so the locals it captures by reference are still
        // alive. It gets the destination paths of the copied files.
        copier.syncCopies([&](const QStringList& files) {
            synced = files;
            // The signals counted so far show how many copies were made before the sync; all 70
            // are expected, so the sync must come after the last copy.
            copiedAtSync = copied.size();
            // Each copy is sent on its way to the disk soon after it is made: left to the system, its pages would wait
            // half a minute or more.
            writtenAtSync = QTest::qWaitFor(
                [&] {
                    // Set back on every poll, so that it ends as the number of files measured in
                    // the last round and not as a sum over all rounds.
                    measuredAtSync = 0;
                    quint64 unwritten = 0;
                    for (const QString& file : files) {
                        // A file that cannot be measured adds nothing to either number. If that
                        // holds for all of them, unwritten stays 0 and the wait ends at once,
                        // which is why the result only counts when something was measured.
                        if (const std::optional<quint64> pages = unwrittenPagesOf(file)) {
                            ++measuredAtSync;
                            unwritten += *pages;
                        }
                    }
                    return unwritten == 0;
                },
                10000);
            return syncs;
        });
        // Only the row with the failing sync expects the warning; announcing it in the others
        // would fail them for a message that never comes.
        if (!syncs)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not put the copy of"));
        QCOMPARE(copier(), syncs);
        // Holds for the failing row too: the files are all copied, and only then does the sync
        // turn the result into a failure.
        QCOMPARE(copiedAtSync, expected.size());
        // Where the system cannot say (tmpfs, clones, an older kernel), there is nothing to compare.
        if (measuredAtSync > 0)
            QVERIFY(writtenAtSync);
        synced.sort();
        expected.sort();
        QCOMPARE(synced, expected);
    }

    // A copied file is found after a crash only through every folder name that leads to it from the copy's root.
    void foldersNamingLeadFromTheRootToEachFile_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("folders");
        // Each folder is listed once, the outer before the inner. The second file gives the whole
        // chain, and the third adds nothing, since "/r/saves/w" is already named.
        QTest::newRow("nested") << "/r" << QStringList{"/r/a", "/r/saves/w/region/r.mca", "/r/saves/w/level.dat"}
                                << QStringList{"/r", "/r/saves", "/r/saves/w", "/r/saves/w/region"};
        // When the root is the copied file itself, its name is held by the folder above it, so
        // "/s" is the one expected.
        QTest::newRow("one file given a name") << "/s/a.png" << QStringList{"/s/a.png"} << QStringList{"/s"};
        // The file cleans to "/r/y/f", so "/r/x" must not appear, nor the root's trailing slash.
        QTest::newRow("spelled with dots") << "/r/" << QStringList{"/r/./x/../y/f"} << QStringList{"/r", "/r/y"};
        // Without files not even the root is listed.
        QTest::newRow("nothing copied") << "/r" << QStringList{} << QStringList{};
        // "a" and "b" come up again after other folders, so remembering only the previous folder
        // would list them twice.
        QTest::newRow("folders taking turns")
            << "/r" << QStringList{"/r/a/1", "/r/a/2", "/r/b/1", "/r/a/3", "/r/c/d/1", "/r/b/2"}
            << QStringList{"/r", "/r/a", "/r/b", "/r/c", "/r/c/d"};
    }
    void foldersNamingLeadFromTheRootToEachFile()
    {
        QFETCH(QString, root);
        QFETCH(QStringList, files);
        QFETCH(QStringList, folders);
        // The order is compared too, so a result with the same folders in another order fails.
        QCOMPARE(FS::foldersNaming(root, files), folders);
    }

    void singleFileCopiesToTheDestinationPath()
    {
        writeFile(m_src + "/pack.zip", "zip");
        // With a file as the source, the second path is the full name of the copy and not a folder
        // to put it in. The test does not make the folder "out" itself.
        FS::copy copier(m_src + "/pack.zip", m_dir.filePath("out/renamed.zip"));
        QSignalSpy copied(&copier, &FS::copy::fileCopied);
        QStringList seen;
        // Returning false still lets the file through, so without setMatcherIsAllowList a match
        // means leaving a file out.
        copier.setMatcher([&seen](const QString& rel) {
            seen << rel;
            return false;
        });
        QVERIFY(copier());
        // The file is the root of its own copy, so its relative path is empty, both for the
        // matcher and for the signal.
        QCOMPARE(seen, QStringList{QString()});
        QCOMPARE(sortedSignalArguments(copied, 0), QStringList{QString()});
        QCOMPARE(readFile(m_dir.filePath("out/renamed.zip")), QByteArray("zip"));
    }

    void matcherSelectsFiles_data()
    {
        QTest::addColumn<bool>("allowList");
        QTest::addColumn<QStringList>("expected");
        // The expected names are written in sorted order, because they are compared with the
        // sorted arguments of the signal.
        QTest::newRow("allow-list copies only the jars") << true << QStringList{"mods/b.jar", "x.jar"};
        QTest::newRow("deny-list copies all but the jars") << false << QStringList{"a.txt", "mods/c.toml"};
    }
    void matcherSelectsFiles()
    {
        QFETCH(bool, allowList);
        QFETCH(QStringList, expected);
        for (const QString& file : QStringList{"a.txt", "x.jar", "mods/b.jar", "mods/c.toml"})
            writeFile(m_src + '/' + file, "x");
        FS::copy copier(m_src, m_dst);
        // One matcher serves both rows; the flag alone decides whether a match means copy or leave
        // out.
        copier.setMatcher([](const QString& rel) { return rel.endsWith(".jar"); }).setMatcherIsAllowList(allowList);
        QSignalSpy copied(&copier, &FS::copy::fileCopied);

        QVERIFY(copier());
        QCOMPARE(sortedSignalArguments(copied, 0), expected);
        QCOMPARE(copier.copiedCount(), expected.size());
        for (const QString& file : QStringList{"a.txt", "x.jar", "mods/b.jar", "mods/c.toml"})
            QCOMPARE(QFileInfo::exists(m_dst + '/' + file), expected.contains(file));
    }

    void offsetCopiesOnlyThatSubtree()
    {
        writeFile(m_src + "/saves/world/level.dat", "level");
        writeFile(m_src + "/mods/a.jar", "a");
        FS::copy copier(m_src, m_dst);
        QSignalSpy copied(&copier, &FS::copy::fileCopied);
        // The offset applies to both sides, so the file lands in "saves" in the destination. The
        // signal's path is relative to the offset folder, hence "world/level.dat" without "saves".
        QVERIFY(copier("saves"));
        QCOMPARE(sortedSignalArguments(copied, 0), QStringList{"world/level.dat"});

        QCOMPARE(readFile(m_dst + "/saves/world/level.dat"), QByteArray("level"));
        QVERIFY(!QFileInfo::exists(m_dst + "/mods"));
    }

    // Each folder keeps its own mode, however many files it holds and in whatever order the walk reaches it,
    // and stays writable for the files that follow.
    void foldersKeepTheirModesAcrossTheirFiles_data()
    {
        QTest::addColumn<bool>("inParts");
        QTest::newRow("one by one") << false;
        QTest::newRow("in parts") << true;
    }
    void foldersKeepTheirModesAcrossTheirFiles()
    {
        QFETCH(bool, inParts);
        // "top/f" stands beside "top/mid", so "top" may need to take another file after the
        // folders below it have been dealt with.
        const QStringList files{"top/a", "top/b", "top/mid/c", "top/mid/d", "top/mid/low/e", "top/f", "side/g"};
        for (const QString& file : files)
            writeFile(m_src + '/' + file, file.toUtf8());
        // "top" and "top/mid/low" give their owner no write permission. A copy that put such a
        // mode on the new folder as it stands could not add the next file to it.
        const QList<std::pair<QString, QFile::Permissions>> modes{
            {"top", QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup},
            {"top/mid", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner},
            {"top/mid/low", QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther},
            {"side", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup},
        };
        // Every copied folder is expected to have these bits on top of its own mode: "top" goes
        // from 0550 to 0750, and "top/mid/low" from 0505 to 0705.
        const auto owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        // QFile::permissions also reports what the current user may do. Those bits are not part of
        // the stored mode, so they are masked out before comparing.
        const auto user = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
        // Deepest first, so the source stays reachable while its modes are set.
        for (auto it = modes.crbegin(); it != modes.crend(); ++it)
            QVERIFY(QFile::setPermissions(m_src + '/' + it->first, it->second));

        FS::copy copier(m_src, m_dst);
        if (inParts)
            copier.copyFilesInParts(lastPartFirst);
        // The result is kept and checked only after the source is writable again. A failing
        // QVERIFY returns at once, and would leave folders that the temporary folder's clean-up
        // cannot empty.
        const bool copied = copier();
        for (const auto& [folder, mode] : modes)
            QFile::setPermissions(m_src + '/' + folder, mode | owner);
        QVERIFY(copied);
        QCOMPARE(copier.copiedCount(), files.size());
        for (const QString& file : files)
            QCOMPARE(readFile(m_dst + '/' + file), file.toUtf8());
        for (const auto& [folder, mode] : modes)
            QCOMPARE(QFile::permissions(m_dst + '/' + folder) & ~user, mode | owner);
    }

    void symbolicLinkIsCopiedAsItsContents()
    {
        writeFile(m_src + "/real.txt", "real");
        QVERIFY(QFile::link(m_src + "/real.txt", m_src + "/link.txt"));
        FS::copy copier(m_src, m_dst);
        QVERIFY(copier());
        // A link copied as a link would still point at the source's "real.txt", and would break
        // once the source is gone.
        QVERIFY(!QFileInfo(m_dst + "/link.txt").isSymLink());
        QCOMPARE(readFile(m_dst + "/link.txt"), QByteArray("real"));
    }

    // A tree from outside may hold links to any of the player's files; only what lies in the tree is copied.
    // A link to a folder is never entered; a copy in parts names it.
    void keptInsideTheSource_data()
    {
        // Targets are read from the link's own folder, "src/sub". "../../src/real.txt" therefore
        // leaves the tree and comes back to "src/real.txt", which is accepted: what counts is
        // where the link ends.
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("copied");
        QTest::addColumn<bool>("inParts");
        for (const bool inParts : {false, true}) {
            const char* const way = inParts ? ", in parts" : "";
            QTest::addRow("link to a file in the tree%s", way) << "../real.txt" << true << inParts;
            QTest::addRow("link climbing back into the tree%s", way) << "../../src/real.txt" << true << inParts;
            QTest::addRow("link to a file outside%s", way) << "../../secret.txt" << false << inParts;
            QTest::addRow("absolute link outside%s", way) << "@/secret.txt" << false << inParts;
        }
    }
    void keptInsideTheSource()
    {
        QFETCH(QString, target);
        QFETCH(bool, copied);
        QFETCH(bool, inParts);
        writeFile(m_src + "/real.txt", "real");
        writeFile(m_dir.filePath("secret.txt"), "secret");
        writeFile(m_dir.filePath("outside/private.txt"), "private");
        // "sub" holds no plain file, so it has to be made by hand before links can be put in it.
        QVERIFY(QDir().mkpath(m_src + "/sub"));
        // The "@" stands for the temporary folder's path, which is known only when the test runs;
        // the other targets have none and stay relative.
        QVERIFY(QFile::link(target.replace('@', m_dir.path()), m_src + "/sub/link.txt"));
        QVERIFY(QFile::link(m_dir.filePath("outside"), m_src + "/sub/linked-folder"));
        FS::copy copier(m_src, m_dst);
        copier.keepInsideSource();
        if (inParts)
            copier.copyFilesInParts(lastPartFirst);
        // Leaving a link out is not a failure: the copy succeeds in every row, and what was left
        // out is told only by the lists checked below.
        QVERIFY(copier());
        QVERIFY(!QFileInfo::exists(m_dst + "/sub/linked-folder"));
        QCOMPARE(copier.folderLinksPassed(), inParts ? QStringList{"sub/linked-folder"} : QStringList{});
        QCOMPARE(readFile(m_dst + "/real.txt"), QByteArray("real"));
        QCOMPARE(QFileInfo::exists(m_dst + "/sub/link.txt"), copied);
        if (copied)
            QCOMPARE(readFile(m_dst + "/sub/link.txt"), QByteArray("real"));
        QCOMPARE(copier.leftOutPaths(), copied ? QStringList() : QStringList{"sub/link.txt"});
    }

    // The same volume or another, the destination is a file of its own; nothing replaces an existing file.
    void cloneOrCopyGivesAFileOfItsOwn()
    {
        writeFile(m_src + "/a.jar", "bytes");
        QDir().mkpath(m_dst);
        QVERIFY(FS::cloneOrCopyFile(m_src + "/a.jar", m_dst + "/a.jar"));
        // A count of 2 would mean that the destination is only a second name for the source's
        // data.
        QCOMPARE(FS::hardLinkCount(m_dst + "/a.jar"), 1);
        // A change to the new file must not reach the source, as it would through a hard or
        // symbolic link.
        writeFile(m_dst + "/a.jar", "changed");
        QCOMPARE(readFile(m_src + "/a.jar"), QByteArray("bytes"));

        writeFile(m_dst + "/b.jar", "kept");
        QVERIFY(!FS::cloneOrCopyFile(m_src + "/a.jar", m_dst + "/b.jar"));
        QCOMPARE(readFile(m_dst + "/b.jar"), QByteArray("kept"));
        // A failed copy must not leave an empty or partial file under the destination's name.
        QVERIFY(!FS::cloneOrCopyFile(m_src + "/missing", m_dst + "/c.jar"));
        QVERIFY(!QFileInfo::exists(m_dst + "/c.jar"));

        // Every byte of a file larger than one read, and its permissions, whichever way it is made.
        QByteArray large(300 * 1024 + 7, Qt::Uninitialized);
        // The array starts uninitialized, so every byte is set. Multiplication binds before the
        // shift, so the first bytes are 0, 247 and 238, a varied pattern in which a stretch left
        // as zeros would show. The size, 307207 bytes, is odd, so the last read cannot be a full
        // round block.
        for (qsizetype i = 0; i < large.size(); ++i)
            large[i] = char(i * 7919 >> 5);
        writeFile(m_src + "/large.jar", large);
        const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(m_src + "/large.jar", permissions));
        QVERIFY(FS::cloneOrCopyFile(m_src + "/large.jar", m_dst + "/large.jar"));
        QCOMPARE(readFile(m_dst + "/large.jar"), large);
        // The bits for the current user are masked out, as they describe access and not the stored
        // permissions.
        QCOMPARE(QFile::permissions(m_dst + "/large.jar") & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 permissions);

        // On Linux /dev/shm is normally a memory file system of its own. Where it is missing, or
        // is on the source's volume, only the checks that follow are skipped; those above have
        // already run.
        QTemporaryDir other("/dev/shm/quill-link-XXXXXX");
        if (!other.isValid() || QStorageInfo(other.path()).device() == QStorageInfo(m_src).device())
            QSKIP("no second volume to copy to");
        // Neither a clone nor a hard link can reach across volumes, so the bytes themselves have
        // to be copied here.
        QVERIFY(FS::cloneOrCopyFile(m_src + "/a.jar", other.filePath("a.jar")));
        QCOMPARE(readFile(other.filePath("a.jar")), QByteArray("bytes"));
        QCOMPARE(FS::hardLinkCount(other.filePath("a.jar")), 1);
    }

    void missingSourceFails()
    {
        FS::copy copier(m_dir.filePath("missing"), m_dst);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to copy files:"));
        QVERIFY(!copier());
        // With no source there is no file to name, so the destination's root stands for the
        // failure.
        QCOMPARE(copier.failedPaths(), QStringList{m_dst});
        QCOMPARE(copier.copiedCount(), 0);
    }

private:
    // Runs the parts on the calling thread, the last first: nothing may hang on their order.
    static void lastPartFirst(qsizetype count, const std::function<void(qsizetype)>& part)
    {
        // The index is signed, so the loop can end below zero; a count of 0 starts at -1 and runs
        // nothing.
        for (qsizetype i = count - 1; i >= 0; --i)
            part(i);
    }
};

QUILL_TEST(FileCopyTest)
#include "FileCopyTest.moc"
