/*
 * Checks the FS path helpers by their results on fixed inputs. Table-driven slots take their rows
 * from the slot of the same name ending in _data, which Qt Test runs first; QFETCH then finds the
 * columns by name, so names and types must agree in both. The other slots use real temporary
 * folders, the working directory and the program search path, and they expect POSIX paths and an
 * installed sh.
 */
#include <QTemporaryDir>
#include <QTest>

#include "TestRegistry.h"
#include "filesystem/FileIO.h"
#include "filesystem/PathUtils.h"
#include "util/MainThreadCheck.h"

class PathUtilsTest : public QObject
{
    Q_OBJECT
    // These tests drive the helpers themselves, on the main thread.
    const MainThreadCheck::AllowedHere m_allowedHere;

private Q_SLOTS:
    void pathCombine_data()
    {
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("expected");
        // With a single non-empty part the text comes back as it was, doubled slash included.
        // Cleaning shows up only in rows where two parts are really joined.
        QTest::newRow("empty first part is returned untouched") << QStringList{"", "x//y"} << "x//y";
        QTest::newRow("empty second part") << QStringList{"a//b", ""} << "a//b";
        // The joined text is "/a/../b"; the ".." cancels "a", which leaves "/b".
        QTest::newRow("parent folder resolved") << QStringList{"/a/", "../b"} << "/b";
        QTest::newRow("dots and doubled separators") << QStringList{"a/./b//", "c"} << "a/b/c";
        QTest::newRow("empty middle of three") << QStringList{"a", "", "c"} << "a/c";
        QTest::newRow("four parts") << QStringList{"a", "b", "c", "d.txt"} << "a/b/c/d.txt";
        QTest::newRow("only one non-empty part stays uncleaned") << QStringList{"", "", "x/./y"} << "x/./y";
    }
    void pathCombine()
    {
        QFETCH(QStringList, parts);
        QFETCH(QString, expected);
        QString result;
        // The number of parts picks the overload. The last branch reads parts[3], so a row must
        // have two, three or four parts.
        if (parts.size() == 2)
            result = FS::PathCombine(parts[0], parts[1]);
        else if (parts.size() == 3)
            result = FS::PathCombine(parts[0], parts[1], parts[2]);
        else
            result = FS::PathCombine(parts[0], parts[1], parts[2], parts[3]);
        QCOMPARE(result, expected);
    }

    void removeInvalidChars_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("fileName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("slash and colon in file name") << "a/b:c" << true << "a-b-c";
        QTest::newRow("tab") << "a\tb" << true << "a-b";
        QTest::newRow("backslash in file name") << "a\\b" << true << "a-b";
        QTest::newRow("path keeps slashes") << "a/b:c!" << false << "a/b-c-";
        // The input has ten characters, with \r and \n counting as one each, so ten dashes are
        // expected.
        QTest::newRow("all bad characters") << "<>:\"|?*\r\n!" << false << "----------";
        // QString stores this character as two UTF-16 units and each one is replaced, so "x" is
        // followed by two dashes.
        QTest::newRow("outside the basic plane counts twice") << QString::fromUtf8("x\U0001F600") << true << "x--";
        QTest::newRow("accents survive") << QString::fromUtf8("Café Été") << true << QString::fromUtf8("Café Été");
    }
    void removeInvalidChars()
    {
        QFETCH(QString, input);
        QFETCH(bool, fileName);
        QFETCH(QString, expected);
        const QString result =
            fileName ? FS::RemoveInvalidFilenameChars(input, '-') : FS::RemoveInvalidPathChars(input, '-');
        QCOMPARE(result, expected);
        // Replacement is one for one in UTF-16 units, so the length must stay the same whatever
        // was replaced.
        QCOMPARE(result.size(), input.size());
    }

    void dirNameFromString()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QCOMPARE(FS::DirNameFromString("Pack", dir.path()), QString("Pack"));
        QVERIFY(QDir(dir.path()).mkdir("Pack"));
        // The folder takes "Pack" and this plain file takes "Pack(1)", so the next free name is
        // "Pack(2)".
        FS::write(dir.filePath("Pack(1)"), "a file counts too");
        QCOMPARE(FS::DirNameFromString("Pack", dir.path()), QString("Pack(2)"));
        // The '?' is replaced, and as "a-b" is still free no number is added.
        QCOMPARE(FS::DirNameFromString("a?b", dir.path()), QString("a-b"));
    }

    void pathDepth_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("depth");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("bare name") << "c" << 0;
        // Depth counts the folders above the last component: "a" and "b" make 2. A leading root or
        // "." adds nothing, and ".." takes one level off, so "../a/b" comes to 0.
        QTest::newRow("relative") << "a/b/c" << 2;
        QTest::newRow("absolute") << "/a/b" << 1;
        QTest::newRow("parent reference") << "../a/b" << 0;
        QTest::newRow("single dot") << "./a/b" << 1;
    }
    void pathDepth()
    {
        QFETCH(QString, path);
        QFETCH(int, depth);
        QCOMPARE(FS::pathDepth(path), depth);
    }

    void pathTruncate_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("depth");
        QTest::addColumn<QString>("expected");
        // The last component is dropped, and the depth is measured as in pathDepth: "a/b/c" has
        // depth 2, so nothing more is cut. Depth 0 keeps just "a".
        QTest::newRow("depth 2") << "a/b/c/d.txt" << 2 << "a/b/c";
        QTest::newRow("depth 0") << "a/b/c/d.txt" << 0 << "a";
        QTest::newRow("deeper than path") << "a/b/c/d.txt" << 5 << "a/b/c";
        QTest::newRow("bare name") << "d.txt" << 0 << "";
        QTest::newRow("absolute keeps root") << "/a/b/c" << 0 << "/a";
        QTest::newRow("negative depth") << "a/b" << -1 << "";
        QTest::newRow("empty path") << "" << 1 << "";
    }
    void pathTruncate()
    {
        QFETCH(QString, path);
        QFETCH(int, depth);
        QFETCH(QString, expected);
        QCOMPARE(FS::pathTruncate(path, depth), expected);
    }

    void normalizePath()
    {
        // The expected results depend on the folder the test is started in, so it is read at run
        // time.
        const QString cwd = QDir::currentPath();
        QCOMPARE(FS::NormalizePath(cwd + "/instances/x"), QString("instances/x"));
        QCOMPARE(FS::NormalizePath("/definitely/elsewhere"), QString("/definitely/elsewhere"));
        // The prefix test is textual: a sibling whose name extends the folder's counts as below it.
        QVERIFY(FS::NormalizePath(cwd + "extra/y").startsWith("../"));
    }

    void resolveExecutable()
    {
        // The helper's own checks: a search path walk and stats, which it reports elsewhere on the main thread.
        const MainThreadCheck::AllowedHere allowed;
        QVERIFY(FS::ResolveExecutable("").isEmpty());
        // A bare name is looked up on the search path, and the result must be an absolute path.
        const QString sh = FS::ResolveExecutable("sh");
        QVERIFY(QFileInfo(sh).isAbsolute());
        QVERIFY(QFileInfo(sh).isExecutable());
        QVERIFY(FS::ResolveExecutable("no-such-program-quillmere").isEmpty());
        QTemporaryDir dir;
        FS::write(dir.filePath("script"), "#!/bin/sh\n");
        // The file exists but has no execute permission yet, so it must not be accepted, even when
        // given by its full path.
        QVERIFY(FS::ResolveExecutable(dir.filePath("script")).isEmpty());
        // setPermissions replaces the whole set, so the owner keeps read and execute but loses
        // write. That comes after the content is written.
        QFile::setPermissions(dir.filePath("script"), QFile::ReadOwner | QFile::ExeOwner);
        QCOMPARE(FS::ResolveExecutable(dir.filePath("script")), dir.filePath("script"));
    }

    void javaProblemPathsAndLocal8bit()
    {
        // The two folders differ only in the '!', which Java uses in jar URLs to separate the
        // archive from the entry inside it.
        QVERIFY(FS::checkProblemticPathJava(QDir("/tmp/my!pack")));
        QVERIFY(!FS::checkProblemticPathJava(QDir("/tmp/mypack")));
        // Short path names are a Windows feature, so the expected answer here is empty.
        QVERIFY(FS::shortPathName("/tmp").isEmpty());
        const QString unicodePath = QString::fromUtf8("/tmp/ünïcödé/日本");
        QCOMPARE(FS::getPathNameInLocal8bit(unicodePath), unicodePath);
    }
};

QUILL_TEST(PathUtilsTest)
#include "PathUtilsTest.moc"
