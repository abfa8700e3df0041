/*
 * Checks a tree that splits paths at '/', where a node is either a stored path or just a step on
 * the way to one. Tables build a tree from a list, in list order, and compare its listing, its
 * lookups and what a removal leaves behind. The last two slots cover copying and the subtree
 * returned by find().
 */
#include <QTest>

#include "TestRegistry.h"
#include "filesystem/SeparatorPrefixTree.h"

using PathTree = SeparatorPrefixTree<'/'>;

class SeparatorPrefixTreeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listsAfterInserts_data()
    {
        QTest::addColumn<QStringList>("inserted");
        QTest::addColumn<QStringList>("listed");
        // Order matters: storing "a" after "a/x" discards "a/x", while in the next row "a/x" comes
        // after "a" and both stay.
        QTest::newRow("storing a parent drops what was below it")
            << QStringList{"b", "a/x", "a"} << QStringList{"a", "b"};
        QTest::newRow("storing below a stored path keeps both, deeper first")
            << QStringList{"a", "a/x"} << QStringList{"a/x", "a"};
        // 'B' (0x42) sorts before 'a' (0x61). Within "a" the stored path below it is listed before
        // "a" itself, hence "a/c/d", "a", "b".
        QTest::newRow("siblings in code-unit order, upper case first")
            << QStringList{"b", "a", "B", "a/c/d"} << QStringList{"B", "a/c/d", "a", "b"};
        QTest::newRow("duplicates collapse") << QStringList{"x/y", "x/y"} << QStringList{"x/y"};
        QTest::newRow("nothing") << QStringList{} << QStringList{};
    }
    void listsAfterInserts()
    {
        QFETCH(QStringList, inserted);
        QFETCH(QStringList, listed);
        QCOMPARE(PathTree(inserted).toStringList(), listed);
    }

    void queries_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("covers");
        QTest::addColumn<QString>("cover");  // "<null>" for a null answer

        const QStringList ab{"a/b"};
        // exists() asks for a node at exactly this path, stored or not. covers() asks for a stored
        // path at or above it, and "a" is just a step towards "a/b".
        QTest::newRow("intermediate exists but is not covered") << ab << "a" << true << false << "<null>";
        QTest::newRow("stored path covers itself") << ab << "a/b" << true << true << "a/b";
        QTest::newRow("below a stored path") << ab << "a/b/c" << false << true << "a/b";
        QTest::newRow("sibling") << ab << "a/c" << false << false << "<null>";
        // Whole components are compared, so "bc" does not match "b" although the text starts the
        // same.
        QTest::newRow("name with the stored name as prefix") << ab << "a/bc" << false << false << "<null>";
        QTest::newRow("empty path") << ab << "" << false << false << "<null>";
        // Both "a" and "a/x" lie above "a/x/y"; the answer is the one nearest the root.
        QTest::newRow("highest stored ancestor wins") << QStringList{"a", "a/x"} << "a/x/y" << false << true << "a";
        QTest::newRow("letter case matters") << QStringList{"Mods/x"} << "mods/x" << false << false << "<null>";
        QTest::newRow("same case is covered") << QStringList{"Mods/x"} << "Mods/x/y" << false << true << "Mods/x";
    }
    void queries()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, path);
        QFETCH(bool, exists);
        QFETCH(bool, covers);
        QFETCH(QString, cover);

        const PathTree tree(stored);
        QCOMPARE(tree.exists(path), exists);
        QCOMPARE(tree.covers(path), covers);
        const QString answer = tree.cover(path);
        // Null is mapped to a visible marker because QString treats null and empty as equal. An
        // empty answer that is not null would stay "" and fail against the marker.
        QCOMPARE(answer.isNull() ? QStringLiteral("<null>") : answer, cover);
    }

    void removal_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("left");
        // In these rows RemoveNode comes with a tree left empty, and KeepNode with one that still
        // holds a path.
        QTest::newRow("last stored path takes its empty parent along")
            << QStringList{"a/b"} << "a/b" << int(PathTree::Removal::RemoveNode) << QStringList{};
        QTest::newRow("intermediate path removes everything below")
            << QStringList{"a/b", "a/c/d", "e"} << "a" << int(PathTree::Removal::KeepNode) << QStringList{"e"};
        QTest::newRow("missing path changes nothing")
            << QStringList{"a/b"} << "a/c" << int(PathTree::Removal::NotFound) << QStringList{"a/b"};
        // Here "a" is stored itself, so only that entry goes and "a/b" stays. In the row where "a"
        // was a mere step, everything below it went.
        QTest::newRow("stored parent keeps stored children")
            << QStringList{"a", "a/b"} << "a" << int(PathTree::Removal::KeepNode) << QStringList{"a/b"};
        QTest::newRow("sibling keeps the parent")
            << QStringList{"a/b", "a/c"} << "a/b" << int(PathTree::Removal::KeepNode) << QStringList{"a/c"};
        // "a" covers "a/b", but removal needs a node at the exact path.
        QTest::newRow("below a stored path is not found")
            << QStringList{"a"} << "a/b" << int(PathTree::Removal::NotFound) << QStringList{"a"};
    }
    void removal()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, removed);
        QFETCH(int, outcome);
        QFETCH(QStringList, left);

        PathTree tree(stored);
        QCOMPARE(int(tree.removeInternal(removed)), outcome);
        QCOMPARE(tree.toStringList(), left);
        // Checks that emptied steps are pruned: a leftover "a" node would make this true while the
        // listing is empty.
        QCOMPARE(tree.hasChildren(), !left.isEmpty());
    }

    void copiesAreIndependent()
    {
        PathTree tree(QStringList{"a/b"});
        // The copy must own its nodes. With shared ones, the insert of "c" or the removal of "a/b"
        // would show in the other tree.
        PathTree copy = tree;
        copy.insert("c");
        QVERIFY(tree.remove("a/b"));
        QCOMPARE(tree.toStringList(), QStringList{});
        QCOMPARE(copy.toStringList(), (QStringList{"a/b", "c"}));
    }

    void findGivesTheNodeOfThePath()
    {
        PathTree tree(QStringList{"a/b/c"});
        const PathTree* node = tree.find("a/b");
        QVERIFY(node);
        QVERIFY(!node->contained());
        // The node lists paths relative to itself, hence "c" and not "a/b/c".
        QCOMPARE(node->toStringList(), QStringList{"c"});
        QVERIFY(tree.find("a/b/c")->contained());
        // A path without a node gives a null pointer, so callers have to test the result before
        // using it.
        QVERIFY(!tree.find("a/x"));
    }
};

QUILL_TEST(SeparatorPrefixTreeTest)
#include "SeparatorPrefixTreeTest.moc"
