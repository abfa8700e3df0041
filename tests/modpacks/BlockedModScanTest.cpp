/*
 * Builds small folder trees in temporary directories, fills a BlockedModScan::Request by hand and
 * compares the Result that scan returns. Name matching is tried first without a disk, through
 * Names::isCandidate, the same Names type a request carries. The scan tests then check the
 * candidates, the folders walked, the unreadable folders and the matched files that vanished. Each
 * test makes its own directory, so they share no files.
 */
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "modpacks/BlockedModScan.h"
#include "util/MainThreadCheck.h"

namespace {
// Sets nothing but the name, so a match in these tests can rest on no other field of the record.
BlockedMod named(const QString& name)
{
    BlockedMod mod;
    mod.name = name;
    return mod;
}

// Sorted, so that a comparison does not depend on the order in which the scan came upon the files.
QStringList pathsOf(const BlockedModScan::Result& result)
{
    QStringList paths;
    for (const BlockedModScan::Candidate& candidate : result.candidates)
        paths << candidate.path;
    paths.sort();
    return paths;
}
}  // namespace

class BlockedModScanTest : public QObject
{
    Q_OBJECT
    // These tests drive the helpers themselves, on the main thread.
    const MainThreadCheck::AllowedHere m_allowedHere;

private slots:
    void namesMatchInAnyCaseOrLoosely_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("candidate");
        QTest::newRow("same name") << "Foo.jar"
                                   << "Foo.jar" << true;
        QTest::newRow("other case") << "Foo.jar"
                                    << "FOO.JAR" << true;
        // Case, `-` against `_`, `+` against two spaces and the dot in 1.2 against a space all
        // differ at once, so a run of separators has to count like a single one.
        QTest::newRow("separators differ") << "foo-mod+1.2.jar"
                                           << "Foo_Mod  1 2.jar" << true;
        QTest::newRow("another name") << "Foo.jar"
                                      << "Bar.jar" << false;
        // The file name begins with the whole record name, so this row fails if matching ever
        // settles for a prefix.
        QTest::newRow("a longer name") << "Foo.jar"
                                       << "Foo.jar.part" << false;
    }
    void namesMatchInAnyCaseOrLoosely()
    {
        QFETCH(QString, record);
        QFETCH(QString, file);
        QFETCH(bool, candidate);
        QCOMPARE(BlockedModScan::Names({named(record)}).isCandidate(file), candidate);
    }

    // Flat folders give their own files, trees every level; only names of records count, but a dropped file
    // is taken whatever its name; each file and folder once, also where a link leads back up.
    void findsTheCandidatesOfEveryFolder()
    {
        QTemporaryDir dir;
        const QString flat = dir.filePath("Downloads");
        const QString tree = dir.filePath("mods");
        writeFile(flat + "/a.jar", "a");
        writeFile(flat + "/other.jar", "o");
        // Has the name of a record but lies one level below a flat folder, so it must not turn up
        // among the candidates.
        writeFile(flat + "/deeper/b.jar", "b");
        writeFile(tree + "/x/y/B.JAR", "bb");
        writeFile(tree + "/unrelated.txt", "u");
        writeFile(dir.filePath("elsewhere/renamed (1).bin"), "d");
        // The link points at an ancestor of itself: a walk that followed it without remembering
        // folders would meet B.JAR again as x/loop/x/y/B.JAR, and so on.
        QVERIFY(QFile::link(tree, tree + "/x/loop"));

        BlockedModScan::Request request;
        request.flatFolders = {flat, dir.filePath("missing")};
        request.trees = {tree};
        // a.jar is reached twice, through its flat folder and as a dropped file, yet is expected
        // once. The .bin matches no record and counts only because it was dropped.
        request.droppedFiles = {dir.filePath("elsewhere/renamed (1).bin"), flat + "/a.jar"};
        request.names = BlockedModScan::Names({named("a.jar"), named("b.jar")});
        const BlockedModScan::Result result = BlockedModScan::scan(request);

        QCOMPARE(pathsOf(result),
                 (QStringList{flat + "/a.jar", dir.filePath("elsewhere/renamed (1).bin"), tree + "/x/y/B.JAR"}));
        for (const BlockedModScan::Candidate& candidate : result.candidates) {
            QCOMPARE(candidate.size, QFileInfo(candidate.path).size());
            QCOMPARE(candidate.modified, QFileInfo(candidate.path).lastModified());
        }
        QStringList folders = result.folders;
        folders.sort();
        // Neither the folder below the flat one nor the link is listed; the missing folder goes to
        // unreadable instead.
        QCOMPARE(folders, (QStringList{flat, tree, tree + "/x", tree + "/x/y"}));
        QCOMPARE(result.unreadable, QStringList{dir.filePath("missing")});
    }

    void tellsWhichMatchedFilesWent()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("kept.jar"), "k");
        QVERIFY(QDir().mkpath(dir.filePath("now-a-folder.jar")));
        BlockedModScan::Request request;
        // With no folders or names set, only these paths matter. One that now leads to a folder
        // counts as gone, just like one that leads nowhere.
        request.matchedPaths = {dir.filePath("kept.jar"), dir.filePath("gone.jar"), dir.filePath("now-a-folder.jar")};
        QCOMPARE(BlockedModScan::scan(request).vanished,
                 (QStringList{dir.filePath("gone.jar"), dir.filePath("now-a-folder.jar")}));
    }
};

QUILL_TEST(BlockedModScanTest)
#include "BlockedModScanTest.moc"
