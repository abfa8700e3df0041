/*
 * Checks the rules that turn a pack's description into folders, cache names, library coordinates,
 * tweak classes and the files a reinstall deletes. Most tests feed table rows to one rule function
 * and compare its plain result, with atlMod() building the mod entries. Refusals come back as a
 * problem text that names the mod, and an empty text means the entry is accepted. The reinstall
 * test is the one that needs real files, which it lays out in a temporary folder.
 */
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "modpacks/atlauncher/ATLInstallRules.h"

using namespace ATLauncher;

namespace {
// The name is "Foo" for every mod built here; the refusal test looks for it in the problem text.
VersionMod atlMod(const QString& file,
                  const QString& md5,
                  DownloadType download,
                  const QString& url,
                  ModType type = ModType::Mods)
{
    VersionMod mod;
    mod.name = "Foo";
    mod.file = file;
    mod.md5 = md5;
    mod.download = download;
    mod.url = url;
    mod.type = type;
    return mod;
}

// 32 hex digits in both cases, so the rows that use it also show that a digest in capitals is
// accepted.
const QString kMd5 = "0123456789abcdef0123456789ABCDEF";
}  // namespace

class ATLInstallRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void typesHaveTheirFolders_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("folder");
        QTest::newRow("forge") << int(ModType::Forge) << "jarmods";
        QTest::newRow("jar") << int(ModType::Jar) << "jarmods";
        QTest::newRow("mods") << int(ModType::Mods) << "mods";
        QTest::newRow("flan keeps its capital") << int(ModType::Flan) << "Flan";
        // The dependency folder is built from the game version passed in, here "1.7.10". That
        // makes the version part of a path, which modEntryProblem() has to check as well.
        QTest::newRow("dependency of 1.7.10") << int(ModType::Dependency) << "mods/1.7.10";
        QTest::newRow("ic2lib") << int(ModType::Ic2Lib) << "mods/ic2";
        QTest::newRow("denlib") << int(ModType::DenLib) << "mods/denlib";
        QTest::newRow("coremods") << int(ModType::Coremods) << "coremods";
        QTest::newRow("plugins") << int(ModType::Plugins) << "plugins";
        QTest::newRow("texturepack") << int(ModType::TexturePack) << "texturepacks";
        QTest::newRow("resourcepack") << int(ModType::ResourcePack) << "resourcepacks";
        QTest::newRow("shaderpack") << int(ModType::ShaderPack) << "shaderpacks";
        QTest::newRow("root places nothing itself") << int(ModType::Root) << "";
        QTest::newRow("extract places nothing itself") << int(ModType::Extract) << "";
        QTest::newRow("millenaire is not supported") << int(ModType::Millenaire) << "";
        QTest::newRow("unknown") << int(ModType::Unknown) << "<unknown>";
    }
    void typesHaveTheirFolders()
    {
        QFETCH(int, type);
        QFETCH(QString, folder);
        // The result is optional: a type that has no entry gives no value, which is a different
        // answer from a type that is known but places nothing itself.
        const std::optional<QString> found = folderForModType(ModType(type), "1.7.10");
        QCOMPARE(found.value_or("<unknown>"), folder);
    }

    void cacheNamesCarryTheDigest()
    {
        // The digest goes in before the last dot, so the extension survives: "Foo-1.2.jar" with
        // "abc0" becomes "Foo-1.2-abc0.jar". With two extensions just the last one counts, and
        // "pack.tar.gz" with "m" becomes "pack.tar-m.gz".
        QCOMPARE(modCacheName(atlMod("Foo-1.2.jar", "abc0", DownloadType::Server, "mods/Foo.jar")),
                 QString("Foo-1.2-abc0.jar"));
        QCOMPARE(modCacheName(atlMod("pack.tar.gz", "m", DownloadType::Server, "p")), QString("pack.tar-m.gz"));
    }

    void refusesModsThatLeadElsewhere_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("md5");
        QTest::addColumn<int>("download");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("minecraft");
        QTest::addColumn<bool>("refused");
        const int server = int(DownloadType::Server);
        const int direct = int(DownloadType::Direct);
        const int browser = int(DownloadType::Browser);
        QTest::newRow("plain server mod") << "Foo-1.2.jar" << kMd5 << server << "mods/Foo.jar"
                                          << "1.7.10" << false;
        QTest::newRow("no digest") << "Foo.jar"
                                   << "" << server << "mods/Foo.jar"
                                   << "1.7.10" << false;
        QTest::newRow("direct https") << "Foo.jar" << kMd5 << direct << "https://e.invalid/Foo.jar"
                                      << "1" << false;
        QTest::newRow("file climbs") << "../../x.jar" << kMd5 << server << "mods/x.jar"
                                     << "1" << true;
        // This path would stay below the base, yet it is refused: the file has to be a bare name
        // without folders.
        QTest::newRow("file in a folder") << "mods/x.jar" << kMd5 << server << "mods/x.jar"
                                          << "1" << true;
        // The digest becomes part of the cache file name, so separators in it could lead out of
        // the cache folder.
        QTest::newRow("digest with a path") << "Foo.jar"
                                            << "../../../../etc/passwd" << server << "m/F.jar"
                                            << "1" << true;
        QTest::newRow("digest too short") << "Foo.jar"
                                          << "abc" << server << "m/F.jar"
                                          << "1" << true;
        QTest::newRow("direct file address") << "Foo.jar" << kMd5 << direct << "file:///etc/passwd"
                                             << "1" << true;
        // The scheme is https but there is no host, so checking the scheme alone would let this
        // address pass.
        QTest::newRow("direct without host") << "Foo.jar" << kMd5 << direct << "https:x"
                                             << "1" << true;
        // A browser mod names a page for the user to open; a web address is accepted here, while
        // the local file and the network share below are refused.
        QTest::newRow("browser page") << "Foo.jar" << kMd5 << browser << "https://e.invalid/Foo/download"
                                      << "1" << false;
        QTest::newRow("browser local file")
            << "Foo.jar" << kMd5 << browser << "file:///usr/share/applications/x.desktop"
            << "1" << true;
        QTest::newRow("browser network share") << "Foo.jar" << kMd5 << browser << "smb://host/share/Foo.jar"
                                               << "1" << true;
        // For a server mod the url is a path below the pack server, so a complete address is
        // refused even though a direct mod may have one.
        QTest::newRow("server absolute address") << "Foo.jar" << kMd5 << server << "https://evil.invalid/x"
                                                 << "1" << true;
        QTest::newRow("server path climbs") << "Foo.jar" << kMd5 << server << "../../x"
                                            << "1" << true;
        QTest::newRow("server path absolute") << "Foo.jar" << kMd5 << server << "/etc/x"
                                              << "1" << true;
        // File, digest and url are fine in this row. What leads out is the version, since "mods/"
        // followed by "../.." ends above the base.
        QTest::newRow("game version climbs for a dependency") << "Foo.jar" << kMd5 << server << "m/F.jar"
                                                              << "../.." << true;
    }
    void refusesModsThatLeadElsewhere()
    {
        QFETCH(QString, file);
        QFETCH(QString, md5);
        QFETCH(int, download);
        QFETCH(QString, url);
        QFETCH(QString, minecraft);
        QFETCH(bool, refused);
        // Each row is checked as a dependency, the type whose folder contains the game version;
        // with the default type the last row would have nothing to climb with.
        const VersionMod mod = atlMod(file, md5, DownloadType(download), url, ModType::Dependency);
        const QString problem = modEntryProblem(mod, minecraft);
        QCOMPARE(!problem.isEmpty(), refused);
        if (refused)
            QVERIFY2(problem.contains("Foo"), qPrintable(problem));
    }

    void traversalLeavesTheBase_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("traversal");
        QTest::newRow("sub/file") << "sub/file" << false;
        QTest::newRow("../x") << "../x" << true;
        // "a/.." cancels out and leaves "../x", one level above the base, though the path does not
        // start with a climb.
        QTest::newRow("a/../../x") << "a/../../x" << true;
        QTest::newRow("absolute") << "/etc/passwd" << true;
        QTest::newRow("the base itself") << "" << true;
        // A path that ends at the base itself counts as leaving it: a result has to lie below the
        // base.
        QTest::newRow("a/.. names the base") << "a/.." << true;
    }
    void traversalLeavesTheBase()
    {
        QFETCH(QString, relative);
        QFETCH(bool, traversal);
        QCOMPARE(isPathTraversal("/tmp/staging/minecraft", relative), traversal);
    }

    void detectsLibraryCoordinates_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("coordinate");
        // Read from the end: the last part is the file, "17.0" the version, "guava" the artifact,
        // and the parts before it joined with dots give the group "com.google.guava".
        QTest::newRow("server path") << "com/google/guava/guava/17.0/guava-17.0.jar"
                                     << "x.jar"
                                     << "com.google.guava:guava:17.0";
        QTest::newRow("guava file") << ""
                                    << "guava-17.0.jar"
                                    << "com.google.guava:guava:17.0";
        // The name is split at its last hyphen: "commons-lang3" and "3.1". Splitting at the first
        // would give "commons" and lose the artifact.
        QTest::newRow("commons-lang3 file") << ""
                                            << "commons-lang3-3.1.jar"
                                            << "org.apache.commons:commons-lang3:3.1";
        // An artifact that is not recognised gets a made-up coordinate with the library's digest
        // in the middle, so different files keep different coordinates.
        QTest::newRow("other file") << ""
                                    << "foo-1.0.jar"
                                    << "org.orvidex.atlauncher:m5:1";
        QTest::newRow("no hyphen") << ""
                                   << "foo.jar"
                                   << "org.orvidex.atlauncher:m5:1";
        // Two parts are too few for artifact, version and file, so the file name decides instead.
        QTest::newRow("two-part server path falls back") << "a/b"
                                                         << "guava-1.jar"
                                                         << "com.google.guava:guava:1";
        // "c" is the file and "b" the version, which leaves "a" to serve as both group and
        // artifact.
        QTest::newRow("three parts") << "a/b/c"
                                     << "x"
                                     << "a:a:b";
        // detectLibrary() does not judge the parts: ".." comes through as the artifact, so a
        // caller must check the coordinate before making a path of it.
        QTest::newRow("climbing artifact is kept for the caller to refuse") << "a/../b/c"
                                                                            << "x"
                                                                            << "a:..:b";
    }
    void detectsLibraryCoordinates()
    {
        QFETCH(QString, server);
        QFETCH(QString, file);
        QFETCH(QString, coordinate);
        VersionLibrary library;
        library.server = server;
        library.file = file;
        // This digest is the "m5" that shows up in the fallback coordinates above.
        library.md5 = "m5";
        QCOMPARE(detectLibrary(library), coordinate);
    }

    void knowsLiteLoaderJars()
    {
        QCOMPARE(liteLoaderVersion("61179803bcd5fb7790789b790908663d"), QString("1.12-SNAPSHOT"));
        QCOMPARE(liteLoaderVersion("b9bef8abc8dc309069aeba6fbbe58980"), QString("1.12.1-SNAPSHOT"));
        // The lookup is case-sensitive: the first digest written in capitals finds no version.
        QCOMPARE(liteLoaderVersion("61179803BCD5FB7790789B790908663D"), QString());
    }

    void findsTweakClasses_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QStringList>("known");
        QTest::addColumn<QStringList>("tweakers");
        // The value may follow as the next argument or after "=", as in the next row; other
        // arguments are ignored.
        QTest::newRow("separate value") << "--tweakClass com.example.Tweaker --foo bar" << QStringList()
                                        << QStringList{"com.example.Tweaker"};
        // Repeats within the arguments are kept. Just the tweakers in the known list are left out,
        // so the caller gets "A" twice.
        QTest::newRow("joined, twice") << "--tweakClass=A --tweakClass=A" << QStringList() << QStringList{"A", "A"};
        QTest::newRow("known one is skipped")
            << "--tweakClass=A --tweakClass=B" << QStringList{"A"} << QStringList{"B"};
        QTest::newRow("no tweak class") << "--width 3" << QStringList() << QStringList();
    }
    void findsTweakClasses()
    {
        QFETCH(QString, arguments);
        QFETCH(QStringList, known);
        QFETCH(QStringList, tweakers);
        QCOMPARE(tweakClassesFrom(arguments, known), tweakers);
    }

    void reinstallDeletesWhatNoRuleKeeps()
    {
        QTemporaryDir dir;
        const QString game = dir.filePath("staging/minecraft");
        // No rule below names "mods/a.jar" or "bin/minecraft.jar", yet both are expected to go.
        // "options.txt", the PortalGunSounds file and the names that begin with "mods/rei_minimap"
        // stay without a keep rule from the pack.
        for (const char* file : {"mods/a.jar", "mods/PortalGunSounds.pak", "mods/rei_minimap/x.dat",
                                 "mods/rei_minimap_old.jar", "options.txt", "bin/minecraft.jar", "config/sub/keep.cfg",
                                 "config/sub/other.cfg", "config/top.cfg", "saves/w/level.dat"})
            writeFile(game + "/" + file, "x");
        // Lies beside the game folder, as the target of the rule that climbs out with "..". If it
        // were listed, it would appear as "../outside.txt".
        writeFile(dir.filePath("staging/outside.txt"), "x");

        PackVersion version;
        // "%s%" stands for the path separator, so "config%s%" is the folder "config/". The base is
        // written "root" here and "Root" below, and both have to work.
        version.deletes.folders << VersionDelete{"root", "config%s%"} << VersionDelete{"root", "..%s%"};
        version.deletes.files << VersionDelete{"Root", "saves%s%w%s%level.dat"}
                              << VersionDelete{"root", "..%s%outside.txt"};
        // A keep rule wins over a delete rule: "config/" is deleted as a folder, but
        // "config/sub/keep.cfg" stays while "other.cfg" next to it goes.
        version.keeps.files << VersionKeep{"config", "sub%s%keep.cfg"};

        QStringList deleted;
        // pathsToDelete() is asked for the list and the test removes nothing itself. The paths are
        // made relative and sorted, so neither the temporary folder nor the order of the result
        // matters.
        for (const QString& path : pathsToDelete(game, version))
            deleted << QDir(game).relativeFilePath(path);
        deleted.sort();
        QCOMPARE(deleted, (QStringList{"bin/minecraft.jar", "config/sub/other.cfg", "config/top.cfg", "mods/a.jar",
                                       "saves/w/level.dat"}));
    }
};

QUILL_TEST(ATLInstallRulesTest)
#include "ATLInstallRulesTest.moc"
