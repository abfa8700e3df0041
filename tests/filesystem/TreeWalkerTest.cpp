/*
 * Runs one table of cases through both ways of walking a tree, walk and walkInParts, and expects
 * the same kept entries from each. The tree is built once in initTestCase and only read
 * afterwards. Each case sets up a walker whose matcher notes the paths it is asked about, so the
 * tests check the results and also how often and with what the matcher was called. Results are
 * sorted before they are compared, since the order of a walk is not part of what is tested.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "filesystem/PathUtils.h"
#include "filesystem/TreeWalker.h"
#include "util/MainThreadCheck.h"

class TreeWalkerTest : public QObject
{
    Q_OBJECT
    // These tests drive the helpers themselves, on the main thread.
    const MainThreadCheck::AllowedHere m_allowedHere;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString tree = m_dir.filePath("tree");
        for (const QString& file :
             QStringList{"a.txt", ".hidden", ".config/h.cfg", "mods/x.jar", "mods/deep/y.jar", "saves/w/level.dat"})
            writeFile(tree + '/' + file, "x");
        // Yields no entry in any row, yet it is still a folder to list and counts as a part in
        // walkInParts.
        QDir().mkpath(tree + "/empty");
        QVERIFY(QFile::link(tree + "/a.txt", tree + "/link.txt"));
        QVERIFY(QFile::link(tree + "/mods", tree + "/linked-mods"));
        // Nothing creates "nowhere", so this link leads to nothing.
        QVERIFY(QFile::link(tree + "/nowhere", tree + "/dangling"));
    }

    void entriesAndFilter_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<int>("maxDepth");
        // A null pattern means that no matcher is set at all; "^$" is a real matcher that accepts
        // just the empty path.
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("allowList");
        // Both lists have to be written in sorted order, because the entries seen are sorted
        // before the comparison.
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QStringList>("dropped");

        const QStringList allFiles{".config/h.cfg", ".hidden",          "a.txt", "link.txt", "mods/deep/y.jar",
                                   "mods/x.jar",    "saves/w/level.dat"};
        QTest::newRow("files below, hidden ones and file links included, folder and dangling links not")
            << "tree" << true << -1 << QString() << false << allFiles << QStringList{};
        // mods/x.jar and mods/deep/y.jar both shorten to "mods", which is reported once. The
        // folder "empty" has no file to stand for and stays out.
        QTest::newRow("depth 0 stands each top-level folder for its files once")
            << "tree" << true << 0 << QString() << false
            << QStringList{".config", ".hidden", "a.txt", "link.txt", "mods", "saves"} << QStringList{};
        // The depth counts the folders kept above an entry: at 1, mods/x.jar stays whole and
        // mods/deep/y.jar becomes mods/deep.
        QTest::newRow("depth 1 keeps second-level files and folders")
            << "tree" << true << 1 << QString() << false
            << QStringList{".config/h.cfg", ".hidden", "a.txt", "link.txt", "mods/deep", "mods/x.jar", "saves/w"}
            << QStringList{};
        QTest::newRow("a deny-list keeps what the matcher rejects")
            << "tree" << true << -1 << "\\.jar$" << false
            << QStringList{".config/h.cfg", ".hidden", "a.txt", "link.txt", "saves/w/level.dat"}
            << QStringList{"mods/deep/y.jar", "mods/x.jar"};
        QTest::newRow("an allow-list keeps what the matcher accepts")
            << "tree" << true << -1 << "\\.jar$" << true << QStringList{"mods/deep/y.jar", "mods/x.jar"}
            << QStringList{".config/h.cfg", ".hidden", "a.txt", "link.txt", "saves/w/level.dat"};
        QTest::newRow("the matcher sees the truncated folder, not the files below it")
            << "tree" << true << 0 << "^mods$" << false
            << QStringList{".config", ".hidden", "a.txt", "link.txt", "saves"} << QStringList{"mods"};
        QTest::newRow("a file root is one entry with an empty relative path")
            << "tree/a.txt" << true << -1 << "^$" << true << QStringList{QString()} << QStringList{};
        // The deny-list matches the empty path, so the entry lands among the dropped ones, which
        // shows that a missing root still reaches the matcher.
        QTest::newRow("a missing root is one entry")
            << "missing" << true << -1 << "^$" << false << QStringList{} << QStringList{QString()};
        QTest::newRow("without recursion a folder root is one entry")
            << "tree" << false << -1 << QString() << false << QStringList{QString()} << QStringList{};
    }
    void entriesAndFilter()
    {
        const Row row = fetchRow();
        const QString source = m_dir.filePath(row.root);
        // The test never creates this folder; it serves only to check the target paths the walker
        // works out.
        const QString target = m_dir.filePath("out");
        QStringList asked;
        FS::TreeWalker walker = walkerFor(row, asked);

        QStringList keptSeen;
        QStringList droppedSeen;
        // Makes a callback that fills the given list. A failed QCOMPARE in it returns from the
        // callback alone, so the walk goes on while the test is already marked as failed.
        const auto record = [&](QStringList& into) {
            return [&, source, target](const FS::TreeEntry& entry) {
                into << entry.relative;
                QCOMPARE(entry.source, FS::PathCombine(source, entry.relative));
                QCOMPARE(entry.target, FS::PathCombine(target, entry.relative));
            };
        };
        walker.walk(source, target, record(keptSeen), record(droppedSeen));

        keptSeen.sort();
        droppedSeen.sort();
        QCOMPARE(keptSeen, row.kept);
        QCOMPARE(droppedSeen, row.dropped);
        checkAsked(row, asked);
    }

    // Side by side, a folder a part: the same entries, each folder's files handed over together, the matcher
    // asked once for each, and the links to folders passed by named.
    void inPartsFindsWhatTheWalkKeeps_data() { entriesAndFilter_data(); }
    void inPartsFindsWhatTheWalkKeeps()
    {
        const Row row = fetchRow();
        const QString source = m_dir.filePath(row.root);
        const QString target = m_dir.filePath("out");
        QStringList asked;
        FS::TreeWalker walker = walkerFor(row, asked);
        qsizetype parts = 0;
        // Last part first: nothing may hang on the order.
        const auto backwards = [&parts](qsizetype count, const std::function<void(qsizetype)>& part) {
            // `parts` adds up over all calls of the runner, however the walker divides the folders
            // among them.
            for (qsizetype i = count - 1; i >= 0; --i, ++parts)
                part(i);
        };
        QStringList keptSeen;
        QStringList linksSeen;
        // The runner works on this thread, so the lists filled here need no lock. Dropped entries
        // are not collected; checkAsked covers them through the paths the matcher saw.
        walker.walkInParts(source, target, backwards, [&](FS::TreeWalker::FolderFinds&& finds) {
            linksSeen << finds.folderLinks;
            for (const FS::TreeEntry& entry : std::as_const(finds.kept)) {
                keptSeen << entry.relative;
                QCOMPARE(entry.source, FS::PathCombine(source, entry.relative));
                QCOMPARE(entry.target, FS::PathCombine(target, entry.relative));
                // Without a depth limit, entries handed over together share one parent folder.
                // Rows with a limit are left out of this check.
                if (row.maxDepth < 0)
                    QCOMPARE(QFileInfo(entry.relative).path(), QFileInfo(finds.kept.first().relative).path());
            }
        });

        keptSeen.sort();
        QCOMPARE(keptSeen, row.kept);
        // Only an unlimited recursive walk of the folder is split up. The other rows expect the
        // same entries but no call of a part and no named links.
        const bool entered = row.recursive && row.maxDepth < 0 && row.root == "tree";
        QCOMPARE(linksSeen, entered ? QStringList{"linked-mods"} : QStringList{});
        // The root, .config, empty, mods, saves, mods/deep and saves/w, each listed in a part of its own.
        QCOMPARE(parts, entered ? 7 : 0);
        checkAsked(row, asked);
    }

private:
    // A row of the walk's table.
    struct Row
    {
        QString root;
        bool recursive;
        int maxDepth;
        QString pattern;
        bool allowList;
        QStringList kept;
        QStringList dropped;
    };
    // QFETCH finds columns by name and type, so these variables have to match the addColumn calls.
    static Row fetchRow()
    {
        QFETCH(QString, root);
        QFETCH(bool, recursive);
        QFETCH(int, maxDepth);
        QFETCH(QString, pattern);
        QFETCH(bool, allowList);
        QFETCH(QStringList, kept);
        QFETCH(QStringList, dropped);
        // Filled by position: the order has to follow the members of Row.
        return {root, recursive, maxDepth, pattern, allowList, kept, dropped};
    }
    // A walker set up as the row says, whose matcher notes each path it is asked about in `asked`.
    static FS::TreeWalker walkerFor(const Row& row, QStringList& asked)
    {
        FS::TreeWalker walker;
        walker.setRecursive(row.recursive);
        walker.setMaxDepth(row.maxDepth);
        walker.setMatcherIsAllowList(row.allowList);
        // Tests for null, not for empty, in step with checkAsked: a row without a pattern leaves
        // the walker without a matcher.
        if (!row.pattern.isNull()) {
            // The expression moves into the matcher, but `asked` is held by reference and has to
            // outlive the walker.
            walker.setMatcher([&asked, expression = QRegularExpression(row.pattern)](const QString& relative) {
                asked << relative;
                return expression.match(relative).hasMatch();
            });
        }
        return walker;
    }
    // The matcher was asked once per entry, with nothing but the relative paths.
    static void checkAsked(const Row& row, QStringList asked)
    {
        if (row.pattern.isNull())
            return;
        asked.sort();
        // Kept and dropped together are all the entries of a row: for "\\.jar$" five and two, so
        // seven questions. A path asked about twice, or one below a shortened folder, would make
        // the lists differ.
        QStringList everything = row.kept + row.dropped;
        everything.sort();
        QCOMPARE(asked, everything);
    }

    QTemporaryDir m_dir;
};

QUILL_TEST(TreeWalkerTest)
#include "TreeWalkerTest.moc"
