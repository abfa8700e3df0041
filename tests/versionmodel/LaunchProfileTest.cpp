/*
 * Builds small version files in memory, merges them into a launch profile and checks what the
 * profile then holds and which jars and natives it yields. The helpers lib() and component() make
 * the input, and merge() applies the files one after another to a new profile, so the order of its
 * list is what decides between rival values. Library lists are compared through names(), as text.
 * Tests with a _data partner run once for each row of that table.
 */
#include <QDir>
#include <QTest>

#include "TestRegistry.h"
#include "versionmodel/LaunchProfile.h"

namespace {
// Java architecture, the runtime's own architecture name, system.
const RuntimeContext linux64{"64", "amd64", "linux", {}};

// An empty natives map gives a plain library. Otherwise it maps a system name, such as linux, to
// the classifier of the native jar for that system.
Library::Ptr lib(const QString& name, const QMap<QString, QString>& natives = {})
{
    auto library = std::make_shared<Library>(name);
    library->setNatives(natives);
    return library;
}

// Comparing serialized names makes two separate Library objects with equal coordinates count as
// equal, which a comparison of the shared pointers would not. It also makes a failed comparison
// readable.
QStringList names(const QList<Library::Ptr>& libraries)
{
    QStringList result;
    for (const Library::Ptr& library : libraries)
        result.append(library->name().serialize());
    return result;
}

// Each call starts from an empty profile, so nothing carries over between tests. All files are
// applied with the same context, linux64 unless the caller gives another.
LaunchProfile::Ptr merge(const QList<VersionFile::Ptr>& files, const RuntimeContext& context = linux64)
{
    auto profile = std::make_shared<LaunchProfile>();
    for (const VersionFile::Ptr& file : files)
        profile->applyVersionFile(*file, context);
    return profile;
}

VersionFile::Ptr component(const QString& uid, const QList<Library::Ptr>& libraries = {})
{
    auto file = std::make_shared<VersionFile>();
    file->uid = uid;
    file->libraries = libraries;
    return file;
}
}  // namespace

// Merging the components' version files, in list order, into what a launch uses.
class LaunchProfileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void librariesFindOrReplace_data()
    {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<QStringList>("merged");

        // The position counts as well as the version: 9.6 takes the slot of 9.5 at index 0 and
        // guava stays at index 1, so the class path order does not change with an upgrade.
        QTest::newRow("newer replaces in place")
            << QStringList{"org.ow2.asm:asm:9.5", "com.google:guava:31"} << QStringList{"org.ow2.asm:asm:9.6"}
            << QStringList{"org.ow2.asm:asm:9.6", "com.google:guava:31"};
        QTest::newRow("older is ignored") << QStringList{"org.ow2.asm:asm:9.6"} << QStringList{"org.ow2.asm:asm:9.5"}
                                          << QStringList{"org.ow2.asm:asm:9.6"};
        QTest::newRow("equal is ignored") << QStringList{"org.ow2.asm:asm:9.6"} << QStringList{"org.ow2.asm:asm:9.6"}
                                          << QStringList{"org.ow2.asm:asm:9.6"};
        // As text, 1.10 sorts before 1.9 because the character 1 comes before 9. Compared by
        // number, 10 is greater than 9 and the second library wins.
        QTest::newRow("numeric order, not text order")
            << QStringList{"g:a:1.9"} << QStringList{"g:a:1.10"} << QStringList{"g:a:1.10"};
        // The second library has the higher version and would replace the first if group and
        // artifact alone identified a library.
        QTest::newRow("classifiers are different libraries")
            << QStringList{"g:a:1"} << QStringList{"g:a:2:sources"} << QStringList{"g:a:1", "g:a:2:sources"};
        QTest::newRow("new library is appended")
            << QStringList{"g:a:1"} << QStringList{"g:b:1"} << QStringList{"g:a:1", "g:b:1"};
    }
    void librariesFindOrReplace()
    {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(QStringList, merged);
        QList<Library::Ptr> firstLibraries, secondLibraries;
        for (const QString& name : first)
            firstLibraries.append(lib(name));
        for (const QString& name : second)
            secondLibraries.append(lib(name));
        // The two lists go into separate components, so the replacing is tested across version
        // files and not within one.
        const LaunchProfile::Ptr profile =
            merge({component("net.minecraft", firstLibraries), component("loader", secondLibraries)});
        QCOMPARE(names(profile->getLibraries()), merged);
    }

    void nativeAndPlainLibrariesStayApart()
    {
        // Both have the same group and artifact, and 2 is newer than 1, yet neither replaces the
        // other: the one with a native for linux goes to a list of its own.
        const LaunchProfile::Ptr profile =
            merge({component("a", {lib("g:a:1"), lib("g:a:2", {{"linux", "natives-linux"}})})});
        QCOMPARE(names(profile->getLibraries()), QStringList{"g:a:1"});
        QCOMPARE(names(profile->getNativeLibraries()), QStringList{"g:a:2"});
    }

    void inactiveLibrariesAreLeftOut()
    {
        Library::Ptr windowsOnly = lib("g:win:1");
        // The only rule allows windows, so in the linux64 context no rule allows this library.
        windowsOnly->setRules({Rule(RuleAction::Allow, Rule::OsCondition{"windows", {}, {}})});
        // This native has an entry for osx alone and so has nothing to offer on linux.
        const Library::Ptr macNative = lib("g:mac:1", {{"osx", "natives-osx"}});
        auto file = component("a", {windowsOnly, macNative});
        // The native entries here do match linux. They are still left out, since Maven files and
        // agents take plain libraries only.
        file->mavenFiles = {lib("g:maven:1"), lib("g:maven-native:1", {{"linux", "natives-linux"}})};
        file->agents = {Agent{lib("g:agent:1"), "x"}, Agent{lib("g:agent-native:1", {{"linux", "natives-linux"}}), {}}};
        const LaunchProfile::Ptr profile = merge({file});
        QVERIFY(profile->getLibraries().isEmpty());
        QVERIFY(profile->getNativeLibraries().isEmpty());
        QCOMPARE(names(profile->getMavenFiles()), QStringList{"g:maven:1"});
        QCOMPARE(profile->getAgents().size(), 1);
        QCOMPARE(profile->getAgents().first().argument, QString("x"));
    }

    void tweakersMoveToTheirLastPlace_data()
    {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<QStringList>("merged");
        // B is taken out and added again at the end, then C follows: A, B becomes A, B and then A,
        // B, C.
        QTest::newRow("overlap") << QStringList{"A", "B"} << QStringList{"B", "C"} << QStringList{"A", "B", "C"};
        // A leaves the front and is added behind B, so the order differs from that of a list that
        // merely skips duplicates.
        QTest::newRow("repeat moves to end") << QStringList{"A", "B"} << QStringList{"A"} << QStringList{"B", "A"};
    }
    void tweakersMoveToTheirLastPlace()
    {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(QStringList, merged);
        auto a = component("a");
        a->tweakers = first;
        auto b = component("b");
        b->tweakers = second;
        QCOMPARE(merge({a, b})->getTweakers(), merged);
    }

    // Three merging rules meet here. A later main class replaces an earlier one, JVM arguments and
    // Java versions are appended with their duplicates, and traits form a set. The last component
    // leaves everything empty, which must not erase what came before it.
    void laterNonEmptyValuesWin()
    {
        auto game = component("net.minecraft");
        game->version = "1.20.1";
        game->type = "release";
        game->mainClass = "net.minecraft.client.main.Main";
        game->minecraftArguments = "--game";
        game->jvmArgs = {"-Xa"};
        game->compatibleJavaMajors = {17};
        game->traits = {"texturepacks"};
        game->assetIndex = std::make_shared<MojangAssetIndexInfo>("5");
        auto loader = component("loader");
        loader->version = "0.14";
        loader->type = "snapshot";
        loader->assetIndex = std::make_shared<MojangAssetIndexInfo>("other");
        loader->mainClass = "loader.Main";
        loader->jvmArgs = {"-Xa"};
        loader->compatibleJavaMajors = {17, 21};
        loader->traits = {"FirstThreadOnMacOS", "texturepacks"};
        auto quiet = component("quiet");

        const LaunchProfile::Ptr profile = merge({game, loader, quiet});
        // The loader comes later and sets a version, a type and an asset index of its own, but the
        // values of net.minecraft stay.
        QCOMPARE(profile->getMinecraftVersion(), QString("1.20.1"));
        QCOMPARE(profile->getMinecraftVersionType(), QString("release"));
        QCOMPARE(profile->getMinecraftAssets()->id, QString("5"));
        QCOMPARE(profile->getMainClass(), QString("loader.Main"));
        QCOMPARE(profile->getMinecraftArguments(), QString("--game"));
        QCOMPARE(profile->getAddnJvmArguments(), (QStringList{"-Xa", "-Xa"}));
        // 17 from the game is followed by 17 and 21 from the loader, with the repeated value kept.
        QCOMPARE(profile->getCompatibleJavaMajors(), (QList<int>{17, 17, 21}));
        QCOMPARE(profile->getTraits(), (QSet<QString>{"texturepacks", "FirstThreadOnMacOS"}));
    }

    void withoutAssetsTheLegacyIndexIsUsed()
    {
        const LaunchProfile::Ptr profile = merge({component("a")});
        const MojangAssetIndexInfo::Ptr assets = profile->getMinecraftAssets();
        QCOMPARE(assets->id, QString("legacy"));
        QVERIFY(!assets->known);
        // Without an asset index, each call makes a new object. The first one is still held in
        // assets, so the two addresses cannot be equal by reuse.
        QVERIFY(profile->getMinecraftAssets() != assets);
    }

    // The error comes first and the warning second, so the result shows that the worst severity is
    // kept and not the latest.
    void severityIsCarriedButNotTheTexts()
    {
        auto broken = component("a");
        broken->addProblem(ProblemSeverity::Error, "broken");
        auto warned = component("b");
        warned->addProblem(ProblemSeverity::Warning, "warned");
        const LaunchProfile::Ptr profile = merge({broken, warned});
        QCOMPARE(profile->getProblemSeverity(), ProblemSeverity::Error);
        QVERIFY(profile->getProblems().isEmpty());
    }

    void mainJarComesAfterLibraries_data()
    {
        QTest::addColumn<bool>("withJarMods");
        QTest::addColumn<bool>("addJarMods");
        QTest::addColumn<QString>("lastJar");
        QTest::newRow("no jar mods") << false << true
                                     << "libraries/com/mojang/minecraft/1.20/minecraft-1.20-client.jar";
        // With jar mods applied, the main jar is the one in the temporary folder passed to
        // getLibraryFiles, in place of the one among the libraries.
        QTest::newRow("jar mods") << true << true << "/tmp/bin/minecraft.jar";
        QTest::newRow("jar mods not wanted")
            << true << false << "libraries/com/mojang/minecraft/1.20/minecraft-1.20-client.jar";
    }
    void mainJarComesAfterLibraries()
    {
        QFETCH(bool, withJarMods);
        QFETCH(bool, addJarMods);
        QFETCH(QString, lastJar);
        // The placeholder in the classifier is filled from the Java architecture of the context:
        // with 64 the file name ends in natives-linux-64.jar.
        auto game = component("net.minecraft", {lib("g:a:1"), lib("g:n:1", {{"linux", "natives-linux-${arch}"}})});
        game->mainJar = lib("com.mojang:minecraft:1.20:client");
        if (withJarMods)
            game->jarMods = {lib("org.orvidex.jarmods:x:1")};
        auto loader = component("loader", {lib("g:b:1")});
        const LaunchProfile::Ptr profile = merge({game, loader});

        // The old entries must be gone afterwards, which shows that the call replaces the content
        // of both lists and does not append to it.
        QStringList jars{"stale"};
        QStringList natives{"stale"};
        profile->getLibraryFiles(linux64, jars, natives, "/libs", "/tmp/bin", addJarMods);
        // Two plain libraries and the main jar. The main jar belongs to the first component but
        // still comes after the library of the second.
        QCOMPARE(jars.size(), 3);
        QVERIFY(jars[0].endsWith("g/a/1/a-1.jar"));
        QVERIFY(jars[1].endsWith("g/b/1/b-1.jar"));
        QVERIFY2(jars[2].endsWith(lastJar), qPrintable(jars[2]));
        QCOMPARE(natives.size(), 1);
        QVERIFY(natives[0].endsWith("n-1-natives-linux-64.jar"));

        // While the Java architecture is unknown the placeholder cannot be filled, so the native
        // is left out. The lists still hold the result of the first call, so this also checks that
        // they are emptied again.
        RuntimeContext unprobed = linux64;
        unprobed.javaArchitecture.clear();
        profile->getLibraryFiles(unprobed, jars, natives, "/libs", "/tmp/bin", addJarMods);
        QVERIFY(natives.isEmpty());
    }
};

QUILL_TEST(LaunchProfileTest)
#include "LaunchProfileTest.moc"
