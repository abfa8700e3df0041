/*
 * Checks which Java executables the search finds and in what order, for Linux folders, environment
 * variables and registered installations. Tree builds real folders, files and links in a temporary
 * place, placesIn points the search at them, and FakeRegistry answers registry lookups from
 * memory. Most comparisons take the complete list of paths, so an extra entry or a changed order
 * fails as surely as a missing one. Many expected paths are mere candidates that exist nowhere,
 * since the search lists them without looking for the file.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <utility>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "java/JavaUtils.h"

using Links = QList<QPair<QString, QString>>;
using Registry = Platform::Registry;
// QTest keeps the cells of a data table as QVariant, so this alias must be a known meta type
// before a "links" column can hold it.
Q_DECLARE_METATYPE(Links)

namespace {
// A temporary tree of folders and links, its paths canonical so they compare with what discovery gives.
class Tree
{
public:
    Tree() : m_root(QFileInfo(m_dir.path()).canonicalFilePath()) {}

    // An empty `relative` gives the root itself, without a trailing slash.
    QString path(const QString& relative = {}) const { return relative.isEmpty() ? m_root : m_root + '/' + relative; }
    // A failing QVERIFY marks the test as failed but returns from this helper alone, so the
    // calling test runs on.
    void folder(const QString& relative) const { QVERIFY(QDir().mkpath(path(relative))); }
    void file(const QString& relative) const { writeFile(path(relative), "x"); }
    // A link at `relative` to `target`, itself relative to the tree's root.
    void link(const QString& relative, const QString& target) const
    {
        // QFile::link creates no folders, so the link's parent is made first;
        // "root/etc/alternatives" exists through this line alone.
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        // QFile::link takes the target first and the new name second. The target is passed as an
        // absolute path, so it does not depend on where the link lies.
        QVERIFY(QFile::link(path(target), path(relative)));
    }
    QStringList paths(const QStringList& relatives) const
    {
        QStringList result;
        for (const QString& relative : relatives)
            result << path(relative);
        return result;
    }

private:
    // Must stay above m_root: members are initialised in the order of declaration, and the
    // constructor reads this folder's path to fill m_root. The folder goes away with the Tree.
    QTemporaryDir m_dir;
    QString m_root;
};

// Starts from an empty environment rather than the system's, so the PATH or JAVA_HOME of the
// machine running the tests cannot slip into a result.
QProcessEnvironment environment(const QList<QPair<QString, QString>>& variables)
{
    QProcessEnvironment env;
    for (const auto& [name, value] : variables)
        env.insert(name, value);
    return env;
}

// Registered installations by root, view and key; each sub-key holds one value.
class FakeRegistry final : public Registry
{
public:
    // Lists `subKey` under the key and stores the value under sub-key plus suffix. With sub-key
    // "17" and suffix "\hotspot\MSI" the listing shows "17", while the value is found two levels
    // below it.
    void add(Root root,
             View view,
             const QString& keyPath,
             const QString& subKey,
             const QString& valueName,
             const QString& value,
             const QString& subKeySuffix = {})
    {
        m_subKeys[{root, view, keyPath}] << subKey;
        m_values[{root, view, keyPath + '\\' + subKey + subKeySuffix, valueName}] = value;
    }

    // A key that was not added gives nullopt rather than an empty list, so callers can tell an
    // absent key from an empty one.
    std::optional<QStringList> subKeyNames(Root root, View view, const QString& keyPath) const override
    {
        const auto it = m_subKeys.find({root, view, keyPath});
        return it == m_subKeys.end() ? std::nullopt : std::optional(it->second);
    }
    // Root, view, key path and value name must all match exactly, including case. A value added
    // for the 64-bit view is therefore absent in the 32-bit one.
    std::optional<QString> value(Root root, View view, const QString& keyPath, const QString& valueName) const override
    {
        const auto it = m_values.find({root, view, keyPath, valueName});
        return it == m_values.end() ? std::nullopt : std::optional(it->second);
    }

private:
    std::map<std::tuple<Root, View, QString>, QStringList> m_subKeys;
    std::map<std::tuple<Root, View, QString, QString>, QString> m_values;
};

const QString jre64Key = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
// Expected whenever a registry is set, although no test creates these folders: they are offered as
// candidates, newest version first.
const QStringList fixedJavas64 = {"C:/Program Files/Java/jre8/bin/java", "C:/Program Files/Java/jre7/bin/java",
                                  "C:/Program Files/Java/jre6/bin/java"};
const QStringList fixedJavas32 = {"C:/Program Files (x86)/Java/jre8/bin/java",
                                  "C:/Program Files (x86)/Java/jre7/bin/java",
                                  "C:/Program Files (x86)/Java/jre6/bin/java"};

// Places that hold nothing but what a test adds to `tree`.
JavaSearchPlaces placesIn(const Tree& tree, const QProcessEnvironment& env = {})
{
    // The three folders are only named here, not created, so a test that adds none of them also
    // covers missing places. With the default `env` no variable is set.
    JavaSearchPlaces places;
    places.systemRoot = tree.path("root");
    places.home = tree.path("home");
    places.managedFolder = tree.path("managed");
    places.environment = env;
    return places;
}
}  // namespace

// The class has no fields and the tests build their own trees and registries, so they do not
// depend on one another. A slot ending in _data fills the table for the slot of the same name.
class JavaDiscoveryTest : public QObject
{
    Q_OBJECT
private slots:
    void findsTheLinuxPlacesInSearchOrder()
    {
        Tree tree;
        // "root/opt/tools" is there to be left out, as its name does not speak of Java. "java-8"
        // has just a jre/bin folder, yet both of its candidates are expected.
        for (const char* folder :
             {"root/usr/lib/jvm/java-8/jre/bin", "root/usr/lib/jvm/java-17/bin", "root/usr/lib64/jvm/suse-11",
              "root/usr/java/oracle-21", "root/opt/java/openjdk", "root/opt/jdk-22", "root/opt/tools",
              "home/.sdkman/candidates/java/21-tem", "home/.jdks/corretto-11", "home/.minecraft/runtime/gamma/bin",
              "managed/java-21", "root/usr/local/jre/bin"})
            tree.folder(folder);
        // The alternatives link leads to this file, and the expected list holds the file's own
        // path, not the link's.
        tree.file("root/usr/local/jre/bin/java");
        tree.link("root/etc/alternatives/java", "root/usr/local/jre/bin/java");
        // Debian's extra names for one runtime give nothing new.
        tree.link("root/usr/lib/jvm/default-java", "root/usr/lib/jvm/java-17");

        // The three variables are treated differently: JAVA_HOME gains "/bin/java", PATH entries
        // gain "/java", and the launcher's own entries are taken as they stand.
        const QProcessEnvironment env =
            environment({{"JAVA_HOME", "/jh"}, {javaPathsVariable(), "/x/java:/y/java"}, {"PATH", "/p1:/p2"}});
        // Folders are sorted as text, which puts "java-17" before "java-8". "default-java" sorts
        // before both, but the path under the real name is the one expected. Managed runtimes give
        // jre/bin first, the reverse of the system folders, and the environment comes last.
        const QStringList expected = tree.paths({"root/usr/lib/jvm/java-17/bin/java",
                                                 "root/usr/lib/jvm/java-17/jre/bin/java",
                                                 "root/usr/lib/jvm/java-8/bin/java",
                                                 "root/usr/lib/jvm/java-8/jre/bin/java",
                                                 "root/usr/lib64/jvm/suse-11/bin/java",
                                                 "root/usr/lib64/jvm/suse-11/jre/bin/java",
                                                 "root/usr/java/oracle-21/bin/java",
                                                 "root/usr/java/oracle-21/jre/bin/java",
                                                 "root/opt/java/openjdk/bin/java",
                                                 "root/opt/java/openjdk/jre/bin/java",
                                                 "root/opt/jdk-22/bin/java",
                                                 "root/opt/jdk-22/jre/bin/java",
                                                 "home/.sdkman/candidates/java/21-tem/bin/java",
                                                 "home/.sdkman/candidates/java/21-tem/jre/bin/java",
                                                 "home/.jdks/corretto-11/bin/java",
                                                 "home/.jdks/corretto-11/jre/bin/java",
                                                 "root/usr/local/jre/bin/java",
                                                 "home/.minecraft/runtime/gamma/bin/java",
                                                 "managed/java-21/jre/bin/java",
                                                 "managed/java-21/bin/java",
                                                 "managed/java-21/java"}) +
                                     QStringList{"/jh/bin/java", "/x/java", "/y/java", "/p1/java", "/p2/java"};

        QCOMPARE(JavaUtils(placesIn(tree, env)).FindJavaPaths(), expected);
    }

    // The same file arrives from the folder search, the launcher's variable and PATH, and keeps
    // its first position. "/x/java" is given twice and stays once, while "/X/java" differs in case
    // and is a path of its own.
    void keepsTheFirstOfRepeatedPaths()
    {
        Tree tree;
        tree.folder("root/usr/lib/jvm/java-17/bin");
        const QString java = tree.path("root/usr/lib/jvm/java-17/bin/java");
        const QProcessEnvironment env = environment({{javaPathsVariable(), "/x/java:" + java + ":/x/java:/X/java"},
                                                     {"PATH", tree.path("root/usr/lib/jvm/java-17/bin")}});

        QCOMPARE(JavaUtils(placesIn(tree, env)).FindJavaPaths(),
                 QStringList({java, tree.path("root/usr/lib/jvm/java-17/jre/bin/java"), "/x/java", "/X/java"}));
    }

    void readsTheEnvironment_data()
    {
        QTest::addColumn<QProcessEnvironment>("env");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("nothing set adds nothing") << QProcessEnvironment() << QStringList();
        QTest::newRow("empty variables add nothing")
            << environment({{"JAVA_HOME", ""}, {javaPathsVariable(), ""}, {"PATH", ""}}) << QStringList();
        // The variables are given in another order than the expected one, so the order must come
        // from the search. The closing slash of "/j/" must not double in "/j/bin/java".
        QTest::newRow("JAVA_HOME, then the launcher's paths, then PATH")
            << environment({{"PATH", "/usr/bin"}, {javaPathsVariable(), "/a/java:/b/javaw"}, {"JAVA_HOME", "/j/"}})
            << QStringList{"/j/bin/java", "/a/java", "/b/javaw", "/usr/bin/java"};
        // PATH splits into "/a", "", "bin", ".", "/b" and "", of which the two absolute ones
        // remain. The relative JAVA_HOME is dropped as well.
        QTest::newRow("empty and relative places would mean the current folder")
            << environment({{"PATH", "/a::bin:.:/b:"}, {javaPathsVariable(), "::/c/java:"}, {"JAVA_HOME", "jdk"}})
            << QStringList{"/c/java", "/a/java", "/b/java"};
        // The name is spelled out here instead of asking javaPathsVariable(), so a change of that
        // name fails this row.
        QTest::newRow("the variable's name is the launcher's")
            << environment({{"LAUNCHER_JAVA_PATHS", "/a/java"}, {"QUILLMERELAUNCHER_JAVA_PATHS", "/b/java"}})
            << QStringList{"/b/java"};
    }
    void readsTheEnvironment()
    {
        QFETCH(QProcessEnvironment, env);
        QFETCH(QStringList, expected);
        // "/first" plays the Javas found earlier: the environment's must be appended after it, and
        // it must survive even when nothing is added.
        QCOMPARE(addJavasFromEnv({"/first"}, env), QStringList{"/first"} + expected);
    }

    void walksTheGameVendorsRuntimes_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<Links>("links");
        QTest::addColumn<QStringList>("expected");

        // "D/E/bin" lies one level higher than "A/B/C/bin" and so comes first, although A sorts
        // before D. A depth-first walk would give the reverse.
        QTest::newRow("found level by level")
            << QStringList{"A/B/C/bin", "D/E/bin"} << Links{} << QStringList{"D/E/bin/java", "A/B/C/bin/java"};
        // "bin.old" counts as a bin folder and keeps its full name in the result, while "binary"
        // in the next row is an ordinary folder that the walk enters.
        QTest::newRow("a bin folder with a suffix counts")
            << QStringList{"A/bin.old"} << Links{} << QStringList{"A/bin.old/java"};
        QTest::newRow("a branch stops at its first bin folder")
            << QStringList{"A/bin", "A/B/bin", "C/binary/bin"} << Links{}
            << QStringList{"A/bin/java", "C/binary/bin/java"};
        // The empty target is the runtime folder itself, so "A/D/up" leads back to the top and
        // "A/B/self" to its own parent. A walk that did not remember visited folders would circle
        // here.
        QTest::newRow("a link loop ends")
            << QStringList{"A/B/C/bin", "A/D"} << Links{{"A/D/up", ""}, {"A/B/self", "A/B"}}
            << QStringList{"A/B/C/bin/java"};
        QTest::newRow("a runtime reached twice through links is found once")
            << QStringList{"A/bin"} << Links{{"B/same", "A"}, {"C", "A"}} << QStringList{"A/bin/java"};
        // The target cleans to "elsewhere", which lies beside the runtime folder and has a bin
        // folder of its own, so following the link would add a path to the empty result.
        QTest::newRow("links out of the runtime folder are not followed")
            << QStringList{"A"} << Links{{"A/out", "../elsewhere"}} << QStringList{};
        QTest::newRow("no runtimes") << QStringList{} << Links{} << QStringList{};
    }
    void walksTheGameVendorsRuntimes()
    {
        QFETCH(QStringList, folders);
        QFETCH(Links, links);
        QFETCH(QStringList, expected);

        Tree tree;
        // Made for all rows, so "no runtimes" covers an empty folder; a missing one is tested
        // separately.
        tree.folder("runtime");
        tree.folder("elsewhere/x/bin");
        for (const QString& folder : folders)
            tree.folder("runtime/" + folder);
        // Cleaning is needed for the targets at the edges: "runtime/" becomes "runtime", and
        // "runtime/../elsewhere" becomes "elsewhere".
        for (const auto& [link, target] : links)
            tree.link("runtime/" + link, QDir::cleanPath("runtime/" + target));

        QStringList expectedPaths;
        for (const QString& path : expected)
            expectedPaths << tree.path("runtime/" + path);
        QCOMPARE(getMinecraftJavaBundle(tree.path("runtime")), expectedPaths);
    }

    void walksNothingWithoutARuntimeFolder()
    {
        Tree tree;
        QCOMPARE(getMinecraftJavaBundle(tree.path("missing")), QStringList());
        // QDir takes an empty path for the current folder, so an unguarded walk would search
        // wherever the tests were started.
        QCOMPARE(getMinecraftJavaBundle(QString()), QStringList());
    }

    void listsThreeCandidatesPerManagedRuntime()
    {
        Tree tree;
        // Created out of order, so the expected a, b, c shows that the result is sorted by name.
        // The folders stay empty, as the three candidates are listed unchecked.
        for (const char* folder : {"managed/b", "managed/a", "managed/c"})
            tree.folder(folder);
        tree.file("managed/not-a-folder");

        QCOMPARE(getTavroJavaBundle(tree.path("managed")),
                 tree.paths({"managed/a/jre/bin/java", "managed/a/bin/java", "managed/a/java", "managed/b/jre/bin/java",
                             "managed/b/bin/java", "managed/b/java", "managed/c/jre/bin/java", "managed/c/bin/java",
                             "managed/c/java"}));
        QCOMPARE(getTavroJavaBundle(tree.path("missing")), QStringList());
    }

    // The first three paths lead to one file, and the first spelling wins even though it runs
    // through a link. Files that do not exist can be compared by path alone: "/missing//java"
    // equals "/missing/java" once cleaned, but "/Missing/java" differs. Six paths become three.
    void keepsEachFileOnce()
    {
        Tree tree;
        tree.file("jvm/real/bin/java");
        tree.link("jvm/alias", "jvm/real");
        tree.link("bin/java", "jvm/real/bin/java");

        const QStringList paths = {tree.path("jvm/alias/bin/java"),
                                   tree.path("bin/java"),
                                   tree.path("jvm/real/bin/java"),
                                   "/missing/java",
                                   "/missing//java",
                                   "/Missing/java"};
        QCOMPARE(withoutDuplicateFiles(paths), QStringList({paths[0], "/missing/java", "/Missing/java"}));
    }

    void readsRegisteredInstallations()
    {
        FakeRegistry registry;
        registry.add(Registry::Root::LocalMachine, Registry::View::Bits64, jre64Key, "1.8.0_202", "JavaHome",
                     "C:\\Program Files\\Java\\jre1.8.0_202");
        // The value is cut at the embedded null character, so "garbage" must not reach the path.
        registry.add(Registry::Root::CurrentUser, Registry::View::Bits64, jre64Key, "17.0.2", "JavaHome",
                     QString("D:\\jdk-17") + QChar(0) + "garbage");
        // Registry key names hold at most 255 characters. This one has 256, and its entry must be
        // left out.
        registry.add(Registry::Root::CurrentUser, Registry::View::Bits64, jre64Key, QString(256, 'x'), "JavaHome",
                     "D:\\too-long");
        // The sub-key exists but has no "JavaHome" value, so it gives no installation.
        registry.add(Registry::Root::LocalMachine, Registry::View::Bits64, jre64Key, "11", "OtherValue", "D:\\jdk-11");
        JavaSearchPlaces places;
        // The search places hold a plain pointer, so the registry must outlive them; it is
        // declared first for that.
        places.registry = &registry;

        const QList<JavaInstall::Ptr> installs =
            JavaUtils(places).FindJavaFromRegistryKey(Registry::View::Bits64, jre64Key, "JavaHome", "");
        // QCOMPARE leaves the test on a mismatch, which keeps the indexing below within the list.
        // The current user's entry comes first although it was added second.
        QCOMPARE(installs.size(), 2);
        QCOMPARE(installs[0]->path, "D:/jdk-17/bin/java");
        QCOMPARE(installs[1]->path, "C:/Program Files/Java/jre1.8.0_202/bin/java");
        QCOMPARE(installs[1]->javaVersion.toString(), "1.8.0_202");
        QCOMPARE(installs[1]->architecture, "64");
        // The same key was filled for the 64-bit view alone, so the 32-bit lookup must not fall
        // back to it.
        QVERIFY(JavaUtils(places).FindJavaFromRegistryKey(Registry::View::Bits32, jre64Key, "JavaHome", "").isEmpty());
    }

    void mergesRegisteredInstallationsWithTheFixedFolders()
    {
        FakeRegistry registry;
        const auto add = [&registry](const char* key, Registry::View view, const char* valueName, const QString& subKey,
                                     const QString& home, const QString& suffix = {}) {
            registry.add(Registry::Root::LocalMachine, view, key, subKey, valueName, home, suffix);
        };
        add("SOFTWARE\\Microsoft\\JDK", Registry::View::Bits64, "Path", "17", "C:\\ms-17", "\\hotspot\\MSI");
        // Two sub-keys name the same home, and PATH below leads there too. "\jre8" turns into
        // "/jre8/bin/java", so all three meet in one entry at the registry's place in the order.
        add("SOFTWARE\\JavaSoft\\Java Runtime Environment", Registry::View::Bits64, "JavaHome", "1.8", "\\jre8");
        add("SOFTWARE\\JavaSoft\\Java Runtime Environment", Registry::View::Bits64, "JavaHome", "1.8.0_202", "\\jre8");
        add("SOFTWARE\\JavaSoft\\JRE", Registry::View::Bits32, "JavaHome", "9", "C:\\jre9-32");
        add("SOFTWARE\\BellSoft\\Liberica", Registry::View::Bits32, "InstallationPath", "11", "C:\\liberica-32");
        JavaSearchPlaces places;
        places.registry = &registry;
        places.environment = environment({{"PATH", "/jre8/bin"}});

        // Follows the search and not the order of adding: 64-bit runtimes, the fixed 64-bit
        // folders, the 64-bit JDK, then the 32-bit runtime, its fixed folders and the last
        // vendor's. The bare "java" closes the list because PATH adds nothing new.
        const QStringList expected = QStringList{"/jre8/bin/java"} + fixedJavas64 +
                                     QStringList{"C:/ms-17/bin/java", "C:/jre9-32/bin/java"} + fixedJavas32 +
                                     QStringList{"C:/liberica-32/bin/java", "java"};
        QCOMPARE(JavaUtils(places).FindJavaPaths(), expected);
    }

    void emptyRegistryLeavesTheFixedFolders()
    {
        FakeRegistry registry;
        JavaSearchPlaces places;
        places.registry = &registry;
        places.environment = environment({{"PATH", "/a:/b"}});
        // The bare "java" stands before the PATH entries. It is kept although it is relative,
        // unlike relative entries read from the environment.
        QCOMPARE(JavaUtils(places).FindJavaPaths(),
                 fixedJavas64 + fixedJavas32 + QStringList({"java", "/a/java", "/b/java"}));
    }
};

QUILL_TEST(JavaDiscoveryTest)
#include "JavaDiscoveryTest.moc"
