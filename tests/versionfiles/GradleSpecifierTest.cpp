/*
 * Checks how GradleSpecifier reads a coordinate of the form group:artifact:version, with an
 * optional :classifier and @extension, and turns it into a file name and a repository path. Tables
 * cover parsing, matching and the check for plain path parts, and single tests cover overrides,
 * copies and invalid input. The last test compares computed paths with a real Maven repository if
 * the machine has one.
 */
#include <QDirIterator>
#include <QTest>

#include "TestRegistry.h"
#include "versionfiles/GradleSpecifier.h"

class GradleSpecifierTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parsesAndPrints_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("prefix");

        // The group's dots become folders, then come artifact and version, and the file name
        // repeats the last two. Without an extension, jar is used.
        QTest::newRow("plain") << "custom:customjar:1" << true << "customjar-1.jar"
                               << "custom/customjar/1/customjar-1.jar"
                               << "custom:customjar";
        QTest::newRow("classifier") << "com.mojang:minecraft:1.20.1:client" << true << "minecraft-1.20.1-client.jar"
                                    << "com/mojang/minecraft/1.20.1/minecraft-1.20.1-client.jar"
                                    << "com.mojang:minecraft";
        QTest::newRow("classifier and extension") << "g:a:1:natives-linux@zip" << true << "a-1-natives-linux.zip"
                                                  << "g/a/1/a-1-natives-linux.zip"
                                                  << "g:a";
        QTest::newRow("extension jar kept") << "g:a:1@jar" << true << "a-1.jar"
                                            << "g/a/1/a-1.jar"
                                            << "g:a";
        // Only dots in the group separate folders; the dot in version 1.0 stays, and spaces are
        // kept as they are.
        QTest::newRow("spaces and dots in parts") << "my group.x:art ifact:1.0 beta" << true << "art ifact-1.0 beta.jar"
                                                  << "my group/x/art ifact/1.0 beta/art ifact-1.0 beta.jar"
                                                  << "my group.x:art ifact";
        // An invalid coordinate has empty name and path, and its prefix is just the colon that
        // joins two empty parts.
        QTest::newRow("two parts") << "org.lwjgl.lwjgl:lwjgl" << false << ""
                                   << ""
                                   << ":";
        QTest::newRow("five parts") << "a:b:c:d:e" << false << ""
                                    << ""
                                    << ":";
        QTest::newRow("empty part") << "a::c" << false << ""
                                    << ""
                                    << ":";
        // The at sign announces an extension, so nothing after it makes the whole coordinate
        // invalid and does not fall back to jar.
        QTest::newRow("trailing at sign") << "a:b:c@" << false << ""
                                          << ""
                                          << ":";
        QTest::newRow("empty text") << "" << false << ""
                                    << ""
                                    << ":";
    }
    void parsesAndPrints()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, fileName);
        QFETCH(QString, path);
        QFETCH(QString, prefix);

        const GradleSpecifier spec(text);
        QCOMPARE(spec.valid(), valid);
        QCOMPARE(spec.getFileName(), fileName);
        QCOMPARE(spec.toPath(), path);
        // Must return the input exactly, even for invalid text, so a coordinate that could not be
        // understood is not lost when it is written back.
        QCOMPARE(spec.serialize(), text);
        QCOMPARE(spec.artifactPrefix(), prefix);
    }

    void invalidKeepsNoParts()
    {
        // Group and artifact are readable here, but a missing version discards them, so a caller
        // cannot work with half a coordinate.
        const GradleSpecifier spec("org.lwjgl.lwjgl:lwjgl");
        QVERIFY(spec.groupId().isEmpty());
        QVERIFY(spec.artifactId().isEmpty());
        QVERIFY(!spec.extension().has_value());
        // An override does not help either: without valid parts there is no folder to put the file
        // in.
        QVERIFY(spec.toPath("override.jar").isEmpty());
    }

    void extensionOnlyWhenGiven()
    {
        // The optional tells an omitted extension from a written @jar. Both give the same file
        // name, but serialize must print the second one back.
        QVERIFY(!GradleSpecifier("g:a:1").extension().has_value());
        QCOMPARE(GradleSpecifier("g:a:1@jar").extension(), std::optional<QString>("jar"));
        QCOMPARE(GradleSpecifier("g:a:1:c").classifier(), "c");
        QVERIFY(GradleSpecifier("g:a:1").classifier().isEmpty());
    }

    void overrideReplacesOnlyTheFileName()
    {
        // The classifier exists only in the file name, so it disappears with it while the folders
        // stay.
        QCOMPARE(GradleSpecifier("com.mojang:minecraft:1.20.1:client").toPath("game.jar"),
                 "com/mojang/minecraft/1.20.1/game.jar");
    }

    void copyKeepsEverything()
    {
        GradleSpecifier copy;
        // Assigning over a default-constructed object has to carry over the validity and the
        // optional parts as well, not just the three required ones.
        copy = GradleSpecifier("g:a:1:c@zip");
        QVERIFY(copy.valid());
        QCOMPARE(copy.serialize(), "g:a:1:c@zip");
        // The file name must follow the change, with c replaced by natives and the zip extension
        // kept.
        copy.setClassifier("natives");
        QCOMPARE(copy.getFileName(), "a-1-natives.zip");
    }

    void matchName_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("match");
        // Version and extension are ignored; group, artifact and classifier must be equal,
        // including their case. This finds the same library in another version.
        QTest::newRow("other version") << "g:a:1"
                                       << "g:a:2" << true;
        QTest::newRow("other extension") << "g:a:1@zip"
                                         << "g:a:1" << true;
        QTest::newRow("other classifier") << "g:a:1:x"
                                          << "g:a:1:y" << false;
        QTest::newRow("one without classifier") << "g:a:1:x"
                                                << "g:a:1" << false;
        QTest::newRow("other group") << "g:a:1"
                                     << "h:a:1" << false;
        QTest::newRow("case differs") << "g:a:1"
                                      << "g:A:1" << false;
        // Invalid specifiers hold only empty parts, so any two of them match whatever their texts
        // were. Callers who care must check valid() first.
        QTest::newRow("two invalid") << "nonsense"
                                     << "other" << true;
    }
    void matchName()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, match);
        // Matching must not depend on which side is asked, so each row is checked both ways.
        QCOMPARE(GradleSpecifier(a).matchName(GradleSpecifier(b)), match);
        QCOMPARE(GradleSpecifier(b).matchName(GradleSpecifier(a)), match);
    }

    void plainPathParts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("plain");
        QTest::newRow("ordinary") << "org.lwjgl:lwjgl:3.3.1:natives-linux@jar" << true;
        QTest::newRow("dots in version") << "g:a:1.2.3" << true;
        // This parses as a valid coordinate, but its folders would be x/../.., which ends above
        // the starting folder. Validity alone therefore says nothing about where the path leads.
        QTest::newRow("parent parts") << "x:..:.." << false;
        // Single dots are normal in a version, but two in a row are refused even within a longer
        // name.
        QTest::newRow("parent in version") << "g:a:1..2" << false;
        QTest::newRow("dot artifact") << "g:.:1" << false;
        QTest::newRow("slash in artifact") << "g:a/b:1" << false;
        // A backslash separates folders on Windows, so it is refused on every platform.
        QTest::newRow("backslash in classifier") << "g:a:1:..\\x" << false;
        QTest::newRow("empty group segment") << "org..lwjgl:a:1" << false;
        // The leading dot leaves an empty first segment, and turning dots into slashes would make
        // the path start at the root.
        QTest::newRow("leading dot group") << ".org:a:1" << false;
        QTest::newRow("slash in extension") << "g:a:1@x/y" << false;
        QTest::newRow("absolute group") << "/etc:a:1" << false;
    }
    void plainPathParts()
    {
        QFETCH(QString, text);
        QFETCH(bool, plain);
        QCOMPARE(GradleSpecifier(text).hasPlainPathParts(), plain);
    }

    // Debian's own Maven repository is laid out exactly as the coordinates say.
    void matchesSystemMavenRepository()
    {
        const QString root = "/usr/share/maven-repo";
        // The repository is optional, so its absence skips the test and does not fail it.
        if (!QFileInfo(root).isDir())
            QSKIP("no Maven repository on this machine");
        int checked = 0;
        QDirIterator it(root, {"*.jar"}, QDir::Files, QDirIterator::Subdirectories);
        // Stops after 200 compared files to keep the run short on machines with many packages;
        // skipped files do not count.
        while (it.hasNext() && checked < 200) {
            const QString relative = QDir(root).relativeFilePath(it.next());
            QStringList parts = relative.split('/');
            // The shortest usable path is group/artifact/version/file.
            if (parts.size() < 4)
                continue;
            // Taken from the end, because the group may span several folders; what remains in
            // parts afterwards is the group.
            const QString file = parts.takeLast();
            const QString version = parts.takeLast();
            const QString artifact = parts.takeLast();
            // A dotted group folder cannot be told from two group segments.
            if (std::any_of(parts.cbegin(), parts.cend(), [](const QString& p) { return p.contains('.'); }))
                continue;
            const QString stem = artifact + '-' + version;
            if (!file.startsWith(stem) || !file.endsWith(".jar"))
                continue;
            // The part between stem and the 4 characters of ".jar". For a-1-natives.jar the stem
            // is a-1 and the rest is "-natives".
            const QString rest = file.mid(stem.size(), file.size() - stem.size() - 4);
            // A rest without a hyphen means the version in the name is longer than the folder's,
            // as in a-10.jar below folder 1, and no coordinate describes that.
            if (!rest.isEmpty() && !rest.startsWith('-'))
                continue;
            QString coordinate = parts.join('.') + ':' + artifact + ':' + version;
            if (!rest.isEmpty())
                coordinate += ':' + rest.mid(1);
            const GradleSpecifier spec(coordinate);
            QVERIFY2(spec.valid(), qPrintable(coordinate));
            QCOMPARE(spec.toPath(), relative);
            ++checked;
        }
        // Guards against a pass in which every file was skipped and nothing was compared.
        QVERIFY(checked > 0);
    }
};

QUILL_TEST(GradleSpecifierTest)
#include "GradleSpecifierTest.moc"
