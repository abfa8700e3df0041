/*
 * Checks how a relative path is joined to a base folder and when it is refused, first from the
 * text alone and then with the links on disk followed. Each slot ending in "_data" fills a table
 * that Qt Test runs row by row through the slot of the same name. The textual rows use invented
 * bases such as "/i" and create nothing, while the link tests build a real tree in a temporary
 * folder. ConfinedWalk is held to the answers ConfinedPath gives, so a change to one has to keep
 * the other in step.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "filesystem/ConfinedPath.h"

using FS::ConfinedPath;
using FS::ConfinedWalk;
using Refusal = ConfinedPath::Refusal;

// Lets options and refusals be held in a QVariant, which is how a Qt Test table stores its cells
// and hands them to QFETCH.
Q_DECLARE_METATYPE(ConfinedPath::Options)
Q_DECLARE_METATYPE(ConfinedPath::Refusal)

class ConfinedPathTest : public QObject
{
    Q_OBJECT

    // A base reached through a link of its own (which must not count as leaving it), holding files, links that
    // lead out, links that stay inside and dangling links, in it and in its folder "sub". Empty when it could
    // not be made.
    static QString linkedBase(const QTemporaryDir& work)
    {
        const QString real = work.filePath("real");
        // Nothing else here makes the folders "real", "real/sub" and "outside", so these writes
        // have to come before the links that are placed in them.
        writeFile(real + "/sub/file", "f");
        writeFile(real + "/file", "f");
        writeFile(work.filePath("outside/secret"), "s");
        const QString base = work.filePath("base");
        // The chain stops at the first link that cannot be made, and the link to the base comes
        // last, so a non-empty result means that the whole tree is there. QFile::link takes the
        // target first and the link's own name second. Nothing is ever made at "gone", which is
        // what leaves two of the links dangling.
        const bool linked = work.isValid() && QFile::link(work.filePath("outside"), real + "/out") &&
                            QFile::link(work.filePath("outside/secret"), real + "/secretlink") &&
                            QFile::link(work.filePath("outside/secret"), real + "/sub/secretlink") &&
                            QFile::link(real + "/file", real + "/sub/filelink") &&
                            QFile::link(real + "/sub", real + "/in") &&
                            QFile::link(work.filePath("gone"), real + "/dangling") &&
                            QFile::link(work.filePath("gone"), real + "/sub/danglingfile") && QFile::link(real, base);
        return linked ? base : QString();
    }

private Q_SLOTS:
    // A row that expects a refusal also expects an empty path, so a caller that overlooks the
    // refusal gets no usable path.
    void confines_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("relative");
        QTest::addColumn<ConfinedPath::Options>("options");
        QTest::addColumn<QString>("path");
        QTest::addColumn<Refusal>("refusal");
        // These have the exact type of the column: a cell is stored under the type of the value
        // streamed in, and Qt Test rejects one that differs from its column's type.
        const ConfinedPath::Options none = ConfinedPath::NoOptions;
        const ConfinedPath::Options allowBase = ConfinedPath::AllowBase;
        const ConfinedPath::Options oneName = ConfinedPath::OneName;

        // The base ends in a slash here and not in the next row; both must give exactly one
        // separator at the join.
        QTest::newRow("nested file") << "/data/meta/"
                                     << "net.minecraft/1.20.1.json" << none << "/data/meta/net.minecraft/1.20.1.json"
                                     << Refusal::None;
        QTest::newRow("file in the base") << "/data/meta"
                                          << "index.json" << none << "/data/meta/index.json" << Refusal::None;
        QTest::newRow("dots and doubled separators") << "/i"
                                                     << "./mods//b.jar" << none << "/i/mods/b.jar" << Refusal::None;
        // Counted step by step the depth goes 1, 0, 1, 2. It never drops below zero, so the ".."
        // is harmless.
        QTest::newRow("climb that stays inside") << "/i"
                                                 << "mods/../saves/w" << none << "/i/saves/w" << Refusal::None;
        // A backslash may be part of a name on Unix, but it is expected to separate here too, so a
        // path means the same on every platform.
        QTest::newRow("backslashes separate") << "/i"
                                              << "mods\\a.jar" << none << "/i/mods/a.jar" << Refusal::None;
        // The root already ends in its separator, so the join must give "/etc" and not "//etc".
        QTest::newRow("base is the file-system root") << "/"
                                                      << "etc" << none << "/etc" << Refusal::None;
        QTest::newRow("unclean base") << "/data/./meta/../meta"
                                      << "x" << none << "/data/meta/x" << Refusal::None;
        // Only a whole step of ".." climbs; dots within a longer name are ordinary characters.
        QTest::newRow("dots inside a name") << "/i"
                                            << "1..2" << oneName << "/i/1..2" << Refusal::None;

        // "", "." and "mods/.." all come down to the base itself, which is refused as Empty unless
        // AllowBase is given. With it, the result is the base without a trailing slash.
        QTest::newRow("empty") << "/i"
                               << "" << none << "" << Refusal::Empty;
        QTest::newRow("dot") << "/i"
                             << "." << none << "" << Refusal::Empty;
        QTest::newRow("climbs back to the base") << "/i"
                                                 << "mods/.." << none << "" << Refusal::Empty;
        QTest::newRow("empty naming the base") << "/i"
                                               << "" << allowBase << "/i" << Refusal::None;
        QTest::newRow("dot slash naming the base") << "/i"
                                                   << "./" << allowBase << "/i" << Refusal::None;

        QTest::newRow("absolute") << "/i"
                                  << "/etc/passwd" << allowBase << "" << Refusal::Absolute;
        QTest::newRow("absolute with backslash") << "/i"
                                                 << "\\etc\\passwd" << none << "" << Refusal::Absolute;
        // Drive letters are refused whatever platform the test runs on, and so is "C:x", which
        // Windows reads from the current folder of that drive.
        QTest::newRow("drive letter") << "/i"
                                      << "C:/x" << none << "" << Refusal::Absolute;
        QTest::newRow("drive-relative") << "/i"
                                        << "C:x" << none << "" << Refusal::Absolute;

        QTest::newRow("parent") << "/data/meta"
                                << "../index.json" << none << "" << Refusal::Climbs;
        // The depth goes 1, 0, -1: the second ".." steps out even though the path began with a
        // folder.
        QTest::newRow("climbing past the start") << "/data/meta"
                                                 << "a/../../x.json" << none << "" << Refusal::Climbs;
        QTest::newRow("climbing with backslashes") << "/i"
                                                   << "a\\..\\..\\x" << none << "" << Refusal::Climbs;
        // Joined and cleaned this would be "/i/x", which lies inside the base. It is still
        // refused, because the steps are judged by themselves and not by where the joined path
        // ends.
        QTest::newRow("climbing to the base's name") << "/i"
                                                     << "../i/x" << allowBase << "" << Refusal::Climbs;

        QTest::newRow("newline") << "/i"
                                 << "a\nb" << none << "" << Refusal::ControlCharacter;
        // The string is built from a QChar because the literal "\0" would be read as an empty
        // string and test the Empty refusal instead.
        QTest::newRow("nul") << "/i" << QString(QChar(0)) << none << "" << Refusal::ControlCharacter;
        // DEL (0x7f) and the C1 range, here 0x85, lie above the printable ASCII characters, so a
        // check for codes below 0x20 alone would let both through.
        QTest::newRow("delete") << "/i" << QString("a") + QChar(0x7f) << none << "" << Refusal::ControlCharacter;
        QTest::newRow("C1 control") << "/i" << QString("a") + QChar(0x85) << none << "" << Refusal::ControlCharacter;

        QTest::newRow("one name") << "/i"
                                  << "net.minecraft" << oneName << "/i/net.minecraft" << Refusal::None;
        QTest::newRow("one name with slash") << "/i"
                                             << "a/b" << oneName << "" << Refusal::NotOneName;
        QTest::newRow("one name with backslash") << "/i"
                                                 << "a\\b" << oneName << "" << Refusal::NotOneName;
        // Cleaning would turn "a/" into the single name "a", so the separator has to count even
        // where cleaning drops it.
        QTest::newRow("one name with trailing slash") << "/i"
                                                      << "a/" << oneName << "" << Refusal::NotOneName;
        QTest::newRow("one name dot dot") << "/i"
                                          << ".." << oneName << "" << Refusal::Climbs;
        // OneName outweighs AllowBase: "." is accepted with AllowBase alone but not with the two
        // together.
        QTest::newRow("one name never names the base") << "/i"
                                                       << "." << (oneName | allowBase) << "" << Refusal::Empty;

        // Without this refusal, an unset base would turn "x" into a path at the root or in the
        // working folder.
        QTest::newRow("no base") << ""
                                 << "x" << none << "" << Refusal::NoBase;
    }
    void confines()
    {
        QFETCH(QString, base);
        QFETCH(QString, relative);
        QFETCH(ConfinedPath::Options, options);
        QFETCH(QString, path);
        QFETCH(Refusal, refusal);
        const ConfinedPath confined(base, relative, options);
        QCOMPARE(confined.refusal(), refusal);
        QCOMPARE(confined.path(), path);
        QCOMPARE(confined.isValid(), refusal == Refusal::None);
        // A reason is given exactly when the path is refused.
        QCOMPARE(confined.reason().isEmpty(), confined.isValid());
        // checkRelative is given no base and so cannot report NoBase; the row with the empty base
        // is left out.
        if (!base.isEmpty())
            QCOMPARE(ConfinedPath::checkRelative(relative, options), refusal);
        // The comparison is exact, so the row that combines OneName with AllowBase is not checked
        // here.
        if (options == ConfinedPath::OneName && !base.isEmpty())
            QCOMPARE(ConfinedPath::isOneName(relative), refusal == Refusal::None);
    }

    void relativePathIsTheCleanedRest()
    {
        QCOMPARE(ConfinedPath("/i", "./saves\\w//level.dat").relativePath(), QString("saves/w/level.dat"));
        // With the root as base, cutting off the base's length plus one separator would leave
        // "tc/x".
        QCOMPARE(ConfinedPath("/", "etc/x").relativePath(), QString("etc/x"));
        // An empty relative path comes both from the base itself and from a refusal, so only
        // isValid tells the two apart.
        QVERIFY(ConfinedPath("/i", "", ConfinedPath::AllowBase).relativePath().isEmpty());
        QVERIFY(ConfinedPath("/i", "../x").relativePath().isEmpty());
    }

    // Links are resolved on disk, where a named step before ".." may be a link: only leading climbs count.
    void linkTargets_data()
    {
        // The test reads each target as the text of a link at "/r/sub/l" under the root "/r", so a
        // target starts from "/r/sub", one step below the root.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("path");
        QTest::addColumn<Refusal>("refusal");
        QTest::newRow("beside the link") << "x"
                                         << "/r/sub/x" << Refusal::None;
        QTest::newRow("one up") << "../a.txt"
                                << "/r/a.txt" << Refusal::None;
        QTest::newRow("dot then up") << "./../a.txt"
                                     << "/r/a.txt" << Refusal::None;
        // From "/r/sub" the first ".." reaches "/r" and the second "/", which is outside.
        QTest::newRow("two up from one below") << "../../x"
                                               << "" << Refusal::LeavesBase;
        // This reaches "/r" exactly. A link to the root itself counts as leaving it, just as a
        // link beyond it does.
        QTest::newRow("the root itself") << ".."
                                         << "" << Refusal::LeavesBase;
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "" << Refusal::Absolute;
        QTest::newRow("absolute inside") << "/r/a.txt"
                                         << "" << Refusal::Absolute;
        // As text this ends at "/r/sub/a.txt". On disk, if "x" were a link, the ".." after it
        // would go to the parent of the link's target, so the text cannot settle where it leads.
        QTest::newRow("climbing after descending") << "sub/x/../../a.txt"
                                                   << "" << Refusal::Climbs;
        QTest::newRow("empty") << ""
                               << "" << Refusal::Empty;
        QTest::newRow("control character") << "a\tb"
                                           << "" << Refusal::ControlCharacter;
    }
    void linkTargets()
    {
        QFETCH(QString, target);
        QFETCH(QString, path);
        QFETCH(Refusal, refusal);
        const ConfinedPath confined = ConfinedPath::linkTarget("/r", "/r/sub/l", target);
        QCOMPARE(confined.refusal(), refusal);
        QCOMPARE(confined.path(), path);
    }

    // Links already on disk may lead out of the base even though the text stays inside.
    void resolvingLinks_data()
    {
        // "textually" is the answer expected without following links and "resolved" the one with
        // ResolveLinks. All the rows pass as text, so whatever is refused is refused for its
        // links.
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("textually");
        QTest::addColumn<bool>("resolved");
        QTest::newRow("plain file") << "file" << true << true;
        // Folders that do not exist yet must not cause a refusal, or no new file could be placed
        // in a new folder.
        QTest::newRow("not there yet") << "new/deeper/file" << true << true;
        QTest::newRow("through a link out") << "out/secret" << true << false;
        QTest::newRow("a file link out") << "secretlink" << true << false;
        // The last name does not exist, so the refusal has to come from the folder above it.
        QTest::newRow("new file through a link out") << "out/new" << true << false;
        QTest::newRow("through a link inside") << "in/file" << true << true;
        // The link's target lies outside the base, which is enough to refuse it although nothing
        // exists there.
        QTest::newRow("a dangling link") << "dangling/x" << true << false;
    }
    void resolvingLinks()
    {
        QFETCH(QString, relative);
        QFETCH(bool, textually);
        QFETCH(bool, resolved);
        // Must outlive every use of base, because its destructor deletes the tree.
        QTemporaryDir work;
        const QString base = linkedBase(work);
        QVERIFY(!base.isEmpty());

        QCOMPARE(ConfinedPath(base, relative).isValid(), textually);
        const ConfinedPath confined(base, relative, ConfinedPath::ResolveLinks);
        QCOMPARE(confined.isValid(), resolved);
        // An accepted path keeps the spelling it was given: "in/file" comes back as "in/file"
        // below base, not as the "sub/file" it resolves to.
        if (!resolved)
            QCOMPARE(confined.refusal(), Refusal::LeavesBase);
        else
            QCOMPARE(confined.path(), QDir::cleanPath(base + '/' + relative));
    }

    // One walk of many paths, sharing what it found of their folders, says of each what ConfinedPath says of it
    // on its own, whichever paths came before it.
    void aWalkAgreesWithEachPathOnItsOwn()
    {
        QTemporaryDir work;
        const QString base = linkedBase(work);
        QVERIFY(!base.isEmpty());
        // Accepted and refused names share folders, so a refusal remembered for "sub/secretlink"
        // must not spread to "sub/filelink". "../real/file" would land in the base's own target
        // but is refused as a climb, and "in/../sub/file" is accepted by its cleaned text.
        const QList<std::pair<QString, bool>> paths{
            {"sub/file", true},          {"sub/new", true},
            {"sub/secretlink", false},   {"sub/filelink", true},
            {"sub/danglingfile", false}, {"sub/new.disabled", true},
            {"out/secret", false},       {"out/new", false},
            {"in/file", true},           {"in/secretlink", false},
            {"dangling/x", false},       {"new/deeper/file", true},
            {"new/deeper/other", true},  {"file/x", true},
            {"../real/file", false},     {"/etc/passwd", false},
            {"sub\\file", true},         {"", false},
            {"a/../../x", false},        {"in/../sub/file", true},
        };
        // Each order gets a fresh walk, so nothing remembered from the first round can help the
        // second.
        for (bool again : {false, true}) {
            ConfinedWalk walk(base);
            for (qsizetype i = 0; i < paths.size(); ++i) {
                // The second time round the paths come in the other order.
                const auto& [relative, inside] = paths.at(again ? paths.size() - 1 - i : i);
                const ConfinedPath alone(base, relative, ConfinedPath::ResolveLinks);
                // The single answer is checked against the table first, so the two cannot pass by
                // being wrong together. Comparing paths then covers refusals as well, since a
                // refused path is empty.
                QVERIFY2(alone.isValid() == inside, qPrintable(relative));
                QCOMPARE(walk.path(relative), alone.path());
            }
        }
        QCOMPARE(ConfinedWalk(QString()).path("file"), QString());
    }

    void isBelow_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("below");
        QTest::newRow("child") << "/a"
                               << "/a/b" << true;
        QTest::newRow("base with slash") << "/a/"
                                         << "/a/b" << true;
        // Below means strictly below, so the base is not below itself.
        QTest::newRow("the base itself") << "/a"
                                         << "/a" << false;
        // "/ab" begins with the characters of "/a", so a plain prefix comparison would wrongly
        // accept it.
        QTest::newRow("name sharing a prefix") << "/a"
                                               << "/ab" << false;
        QTest::newRow("climbing out") << "/a"
                                      << "/a/../b" << false;
        // Adding a separator to this base would give "//", which "/x" does not begin with.
        QTest::newRow("below the root") << "/"
                                        << "/x" << true;
        QTest::newRow("no base") << ""
                                 << "/x" << false;
        QTest::newRow("no path") << "/a"
                                 << "" << false;
    }
    void isBelow()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(bool, below);
        QCOMPARE(ConfinedPath::isBelow(base, path), below);
    }

    void isBelowCanResolveLinks()
    {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        writeFile(work.filePath("outside/secret"), "s");
        QVERIFY(QDir().mkpath(work.filePath("base")));
        // The link is the only way out of this base, so the two checks that follow differ only in
        // whether it is followed.
        QVERIFY(QFile::link(work.filePath("outside"), work.filePath("base/out")));
        const QString throughLink = work.filePath("base/out/secret");
        QVERIFY(ConfinedPath::isBelow(work.filePath("base"), throughLink));
        QVERIFY(!ConfinedPath::isBelow(work.filePath("base"), throughLink, ConfinedPath::ResolveLinks));
    }
};

// The class is declared in a source file, so the moc output for Q_OBJECT has to be included below
// it.
QUILL_TEST(ConfinedPathTest)
#include "ConfinedPathTest.moc"
