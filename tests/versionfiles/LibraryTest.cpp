/*
 * Asks a Library what it is for a given runtime context: whether it is active, which native fits,
 * what its file is called and where it lies. Contexts are built by hand, so the results do not
 * depend on the machine's own system or processor. Rules come from two small helpers or from JSON,
 * and the last rule that matches decides. File paths are only computed, so no test has to create
 * the jar it asks for. Names or addresses that can't be accepted make a library report one error
 * and give no paths. The slots share no state.
 */
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include "TestRegistry.h"
#include "versionfiles/Library.h"
#include "versionmodel/LaunchProfile.h"

namespace {
// Sets just the system and the real processor. An empty realArch is a Java that has not been
// probed, and a test that needs the system version sets it itself.
RuntimeContext context(const QString& system, const QString& realArch)
{
    RuntimeContext result;
    result.system = system;
    result.javaRealArchitecture = realArch;
    return result;
}

// Without a system the rule has no condition and matches every context. With one, only the system
// is filled in, so the processor and version conditions stay empty.
Rule allow(const QString& os = {})
{
    return Rule(RuleAction::Allow, os.isEmpty() ? std::nullopt : std::optional(Rule::OsCondition{os, {}, {}}));
}

// Counterpart of allow with the same conditions. Its place in a list matters, since a later
// matching rule overrides an earlier one.
Rule disallow(const QString& os = {})
{
    return Rule(RuleAction::Disallow, os.isEmpty() ? std::nullopt : std::optional(Rule::OsCondition{os, {}, {}}));
}

// One list for each kind of file that getApplicableFiles hands out.
struct Files
{
    QStringList jar, native, native32, native64;
};

// Starts with empty lists for each call, because getApplicableFiles adds to the lists it gets and
// does not clear them.
Files filesFor(const Library& library, const RuntimeContext& ctx, const QString& overridePath = {})
{
    Files files;
    library.getApplicableFiles(ctx, files.jar, files.native, files.native32, files.native64, overridePath);
    return files;
}
}  // namespace

// addColumn and QFETCH pass the rule list through the meta type system, which needs this
// declaration at global scope before the first use.
Q_DECLARE_METATYPE(QList<Rule>)

// What one library answers for a runtime context: activity, native variant, names and file paths.
class LibraryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void activity_data()
    {
        QTest::addColumn<QList<Rule>>("rules");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("realArch");
        QTest::addColumn<bool>("active");

        // The plain name windows covers amd64 and x86, but neither aarch64 nor an unprobed
        // processor. For those two the second rule does not match, and the general allow stands.
        const QList<Rule> allowThenDisallowWindows = {allow(), disallow("windows")};
        QTest::newRow("allow, disallow windows: windows amd64") << allowThenDisallowWindows << "windows"
                                                                << "amd64" << false;
        QTest::newRow("allow, disallow windows: windows x86") << allowThenDisallowWindows << "windows"
                                                              << "x86" << false;
        QTest::newRow("allow, disallow windows: windows aarch64") << allowThenDisallowWindows << "windows"
                                                                  << "aarch64" << true;
        QTest::newRow("allow, disallow windows: windows unprobed") << allowThenDisallowWindows << "windows"
                                                                   << "" << true;
        QTest::newRow("allow, disallow windows: linux amd64") << allowThenDisallowWindows << "linux"
                                                              << "amd64" << true;

        // The same pair turned round. Windows on amd64 matches both rules and the later allow
        // wins; on aarch64 only the general disallow matches.
        const QList<Rule> disallowThenAllowWindows = {disallow(), allow("windows")};
        QTest::newRow("disallow, allow windows: windows amd64") << disallowThenAllowWindows << "windows"
                                                                << "amd64" << true;
        QTest::newRow("disallow, allow windows: windows aarch64") << disallowThenAllowWindows << "windows"
                                                                  << "aarch64" << false;
        QTest::newRow("disallow, allow windows: linux x86") << disallowThenAllowWindows << "linux"
                                                            << "x86" << false;

        // There is no general rule here, so a context that does not match is left without a
        // decision and the library is inactive.
        const QList<Rule> allowLinux = {allow("linux")};
        QTest::newRow("allow linux: linux amd64") << allowLinux << "linux"
                                                  << "amd64" << true;
        QTest::newRow("allow linux: linux x86") << allowLinux << "linux"
                                                << "x86" << true;
        QTest::newRow("allow linux: linux aarch64") << allowLinux << "linux"
                                                    << "aarch64" << false;
        QTest::newRow("allow linux: linux unprobed") << allowLinux << "linux"
                                                     << "" << false;
        QTest::newRow("allow linux: windows amd64") << allowLinux << "windows"
                                                    << "amd64" << false;

        // Neither rule matches these contexts. Rules that all leave the question open make the
        // library inactive, while an empty list, tested below, makes it active.
        const QList<Rule> allDefer = {allow("osx"), disallow("windows-arm64")};
        QTest::newRow("all defer: linux amd64") << allDefer << "linux"
                                                << "amd64" << false;
        QTest::newRow("all defer: windows amd64") << allDefer << "windows"
                                                  << "amd64" << false;
        QTest::newRow("no rules: windows aarch64") << QList<Rule>() << "windows"
                                                   << "aarch64" << true;
        QTest::newRow("no rules: linux unprobed") << QList<Rule>() << "linux"
                                                  << "" << true;
        // A default Rule decides nothing, yet the list is not empty, so this counts as undecided
        // and not as having no rules.
        QTest::newRow("only deferring actions") << QList<Rule>{Rule()} << "linux"
                                                << "amd64" << false;
    }
    void activity()
    {
        QFETCH(QList<Rule>, rules);
        QFETCH(QString, system);
        QFETCH(QString, realArch);
        QFETCH(bool, active);
        Library library("g:a:1");
        library.setRules(rules);
        QCOMPARE(library.isActive(context(system, realArch)), active);
    }

    // Vendor rules that name the processor ("x86" is 32-bit only) and the system version (a pattern).
    void processorAndVersionRules_data()
    {
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<QString>("realArch");
        QTest::addColumn<QString>("systemVersion");
        QTest::addColumn<bool>("active");

        // In a rule, x86 also covers i686 but not amd64, even though both belong to the same
        // processor family.
        const QByteArray onlyX86 = R"([{"action":"allow","os":{"arch":"x86"}}])";
        QTest::newRow("allowed only on x86: amd64") << onlyX86 << "amd64"
                                                    << "6.1.0" << false;
        QTest::newRow("allowed only on x86: x86") << onlyX86 << "x86"
                                                  << "6.1.0" << true;
        QTest::newRow("allowed only on x86: i686") << onlyX86 << "i686"
                                                   << "6.1.0" << true;
        QTest::newRow("allowed only on x86: aarch64") << onlyX86 << "aarch64"
                                                      << "6.1.0" << false;

        const QByteArray notOnX86 = R"([{"action":"allow"},{"action":"disallow","os":{"arch":"x86"}}])";
        QTest::newRow("disallowed only on x86: amd64") << notOnX86 << "amd64"
                                                       << "6.1.0" << true;
        QTest::newRow("disallowed only on x86: x86") << notOnX86 << "x86"
                                                     << "6.1.0" << false;
        // The system matches but the processor does not. All conditions of a rule have to hold, so
        // the disallow is passed over and the first allow stands.
        QTest::newRow("disallowed on linux x86: amd64")
            << QByteArray(R"([{"action":"allow"},{"action":"disallow","os":{"name":"linux","arch":"x86"}}])") << "amd64"
            << "6.1.0" << true;
        // The rule's arm64 and the context's aarch64 are two names for one processor and have to
        // match.
        QTest::newRow("allowed on arm64: aarch64")
            << QByteArray(R"([{"action":"allow","os":{"arch":"arm64"}}])") << "aarch64"
            << "6.1.0" << true;

        // The raw string keeps both backslashes for JSON, which reads them as one, so the pattern
        // gets a literal dot. 4.19.0-25-amd64 starts with a digit from 2 to 4 and a dot and is
        // refused; 6.1.0-18-amd64 is not.
        const QByteArray notOnOldKernels = R"([{"action":"allow"},{"action":"disallow","os":{"version":"^[2-4]\\."}}])";
        QTest::newRow("version pattern matches") << notOnOldKernels << "amd64"
                                                 << "4.19.0-25-amd64" << false;
        QTest::newRow("version pattern does not match") << notOnOldKernels << "amd64"
                                                        << "6.1.0-18-amd64" << true;
        // The pattern may match any part of the version text: amd64$ is found at the end of
        // 6.1.0-18-amd64.
        QTest::newRow("version pattern found inside")
            << QByteArray(R"([{"action":"allow","os":{"name":"linux","version":"amd64$"}}])") << "amd64"
            << "6.1.0-18-amd64" << true;
        // The version 6.1.0 fits the pattern, but amd64 is not x86, so the only allow does not
        // match.
        QTest::newRow("version and arch must both match")
            << QByteArray(R"([{"action":"allow","os":{"arch":"x86","version":"^6\\."}}])") << "amd64"
            << "6.1.0" << false;
        // The bracket in the pattern is never closed, so it can't compile. The disallow then
        // matches no version at all, and the general allow decides.
        QTest::newRow("invalid version pattern matches nothing")
            << QByteArray("[{\"action\":\"allow\"},{\"action\":\"disallow\",\"os\":{\"version\":\"([\"}}]") << "amd64"
            << "6.1.0" << true;
    }
    void processorAndVersionRules()
    {
        QFETCH(QByteArray, rules);
        QFETCH(QString, realArch);
        QFETCH(QString, systemVersion);
        QFETCH(bool, active);
        QList<Rule> parsed;
        for (const QJsonValue rule : QJsonDocument::fromJson(rules).array())
            parsed.append(Rule::fromJson(rule.toObject()));
        // Guards the rows themselves: a typing error in the JSON would give an empty list, and a
        // library without rules is active, so rows that expect true would pass without testing
        // anything.
        QVERIFY(!parsed.isEmpty());
        Library library("g:a:1");
        library.setRules(parsed);
        RuntimeContext ctx = context("linux", realArch);
        ctx.systemVersion = systemVersion;
        QCOMPARE(library.isActive(ctx), active);

        // The launch profile keeps exactly the active ones on the class path.
        LaunchProfile profile;
        profile.applyLibrary(std::make_shared<Library>(library), ctx);
        QCOMPARE(profile.getLibraries().size(), active ? 1 : 0);
    }

    void compatibleNative_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("realArch");
        QTest::addColumn<QString>("native");
        QTest::addColumn<bool>("active");
        // The plain system key serves both amd64 and x86, as the next row shows, while aarch64
        // needs a key of its own.
        QTest::newRow("windows amd64 takes the system key") << "windows"
                                                            << "amd64"
                                                            << "natives-windows" << true;
        QTest::newRow("windows x86 takes the system key") << "windows"
                                                          << "x86"
                                                          << "natives-windows" << true;
        QTest::newRow("windows aarch64 takes its own key") << "windows"
                                                           << "aarch64"
                                                           << "natives-windows-arm64" << true;
        QTest::newRow("linux amd64") << "linux"
                                     << "amd64"
                                     << "natives-linux" << true;
        // There is no linux key for arm64, and the plain one does not serve aarch64. A library
        // that has natives but none that fits is inactive whatever its rules say.
        QTest::newRow("linux aarch64 has none") << "linux"
                                                << "aarch64" << QString() << false;
        QTest::newRow("windows unprobed has none") << "windows"
                                                   << "" << QString() << false;
        QTest::newRow("other system") << "osx"
                                      << "amd64" << QString() << false;
    }
    void compatibleNative()
    {
        QFETCH(QString, system);
        QFETCH(QString, realArch);
        QFETCH(QString, native);
        QFETCH(bool, active);
        Library library("org.lwjgl:lwjgl:3.3.1");
        library.setNatives(
            {{"windows", "natives-windows"}, {"windows-arm64", "natives-windows-arm64"}, {"linux", "natives-linux"}});
        // This rule allows every context, so an inactive result can only come from the missing
        // native.
        library.setRules({allow()});
        const RuntimeContext ctx = context(system, realArch);
        QCOMPARE(library.getCompatibleNative(ctx), native);
        // QCOMPARE takes null and empty texts as equal, but a missing native has to be null, so
        // that is checked separately.
        QCOMPARE(library.getCompatibleNative(ctx).isNull(), native.isNull());
        QCOMPARE(library.isActive(ctx), active);
        // With no fitting native the name is still built, with INVALID as the classifier:
        // lwjgl-3.3.1-INVALID.jar. Ask isActive before using such a name.
        const QString classifier = native.isNull() ? "INVALID" : native;
        QCOMPARE(library.filename(ctx), "lwjgl-3.3.1-" + classifier + ".jar");
        QCOMPARE(library.storageSuffix(ctx), "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-" + classifier + ".jar");
    }

    void namesAndStorage()
    {
        const RuntimeContext ctx = context("linux", "amd64");
        // Dots in the group become folders, and a fourth coordinate becomes the classifier at the
        // end of the file name.
        Library plain("com.mojang:minecraft:1.20.1:client");
        QCOMPARE(plain.storageSuffix(ctx), "com/mojang/minecraft/1.20.1/minecraft-1.20.1-client.jar");
        // No display name is set, so the file name takes its place.
        QCOMPARE(plain.displayName(ctx), "minecraft-1.20.1-client.jar");
        QCOMPARE(plain.storagePrefix(), "libraries/");

        Library stored("custom:customjar:1");
        stored.setFilename("game.jar");
        stored.setDisplayName("Custom jar");
        stored.setStoragePrefix("elsewhere/");
        QCOMPARE(stored.filename(ctx), "game.jar");
        // A stored file name replaces only the last part of the path; the folders still come from
        // the coordinates.
        QCOMPARE(stored.storageSuffix(ctx), "custom/customjar/1/game.jar");
        QCOMPARE(stored.displayName(ctx), "Custom jar");
        QCOMPARE(stored.storagePrefix(), "elsewhere/");

        Library native("custom:customjar:1");
        native.setNatives({{"linux", "natives-linux"}});
        // The native classifier is put after the version, in the place where a classifier from the
        // coordinates would go.
        QCOMPARE(native.storageSuffix(ctx), "custom/customjar/1/customjar-1-natives-linux.jar");
    }

    void limitedCopyDropsDisplayNameAndFlags()
    {
        auto library = std::make_shared<Library>("g:a:1");
        library->setDisplayName("Shown");
        library->setHasRules(true);
        library->setHasExcludes(true);
        library->setExtractExcludes({"META-INF/"});
        library->setHint("always-stale");
        library->setRepositoryUrl("https://repo.example/");
        library->setNatives({{"linux", "natives-linux"}});
        library->setRules({allow("linux")});
        library->setFilename("stored.jar");
        library->setStoragePrefix("prefix/");
        library->setMojangDownloads(std::make_shared<MojangLibraryDownloadInfo>());

        const Library::Ptr copy = Library::limitedCopy(library);
        const RuntimeContext ctx = context("linux", "amd64");
        // One check for two things: the display name is gone, and the stored file name that takes
        // its place was kept.
        QCOMPARE(copy->displayName(ctx), "stored.jar");
        // Only the flag is dropped. The rule itself is still in the copy, as the size check below
        // shows, so a cleared flag does not mean that there are no rules.
        QVERIFY(!copy->hasRules());
        QVERIFY(!copy->hasExcludes());
        // The same holds for the excludes: the list is carried over although its flag is not.
        QCOMPARE(copy->extractExcludes(), library->extractExcludes());
        QCOMPARE(copy->hint(), "always-stale");
        QCOMPARE(copy->repositoryUrl(), "https://repo.example/");
        QCOMPARE(copy->natives(), library->natives());
        QCOMPARE(copy->rules().size(), 1);
        QCOMPARE(copy->storagePrefix(), "prefix/");
        // This compares pointers, not contents. The copy shares the download records with the
        // original, so a change made through one is seen by the other.
        QCOMPARE(copy->mojangDownloads(), library->mojangDownloads());
        QCOMPARE(copy->name().serialize(), "g:a:1");
    }

    void applicableFiles()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        const RuntimeContext ctx = context("linux", "amd64");

        Library jar("g:a:1");
        jar.setStoragePrefix(root);
        Library native("g:n:1");
        native.setStoragePrefix(root);
        native.setNatives({{"linux", "natives-linux"}});
        Library arch("g:old:1");
        arch.setStoragePrefix(root);
        arch.setNatives({{"linux", "natives-linux-${arch}"}});

        // The same four lists go through all three calls. Each expected result therefore also
        // shows that a later call keeps what an earlier one added.
        QStringList jars, natives, natives32, natives64;
        for (const Library* library : {&jar, &native, &arch})
            library->getApplicableFiles(ctx, jars, natives, natives32, natives64, {});
        // A library with natives gives no plain jar, so just the first library appears here.
        QCOMPARE(jars, QStringList{root + "/g/a/1/a-1.jar"});
        QCOMPARE(natives, QStringList{root + "/g/n/1/n-1-natives-linux.jar"});
        // A classifier with ${arch} gives both variants, each in its own list and neither in the
        // general native list, although the context has an amd64 processor.
        QCOMPARE(natives32, QStringList{root + "/g/old/1/old-1-natives-linux-32.jar"});
        QCOMPARE(natives64, QStringList{root + "/g/old/1/old-1-natives-linux-64.jar"});
    }

    void defaultPrefixIsBelowTheCurrentFolder()
    {
        const Files files = filesFor(Library("g:a:1"), context("linux", "amd64"));
        // The default prefix is relative, so the result depends on the current folder of the
        // process, while the path itself is returned as absolute.
        QCOMPARE(files.jar, QStringList{QDir::current().absoluteFilePath("libraries/g/a/1/a-1.jar")});
    }

    void localLibraries()
    {
        QTemporaryDir dir;
        const RuntimeContext ctx = context("linux", "amd64");
        Library local("custom:customjar:1");
        local.setHint("local");
        local.setStoragePrefix(dir.filePath("shared"));

        // With an override folder a local library is expected directly inside it, under its bare
        // file name and without the coordinate folders.
        QCOMPARE(filesFor(local, ctx, dir.filePath("instance/libraries")).jar,
                 QStringList{dir.filePath("instance/libraries/customjar-1.jar")});
        // With no override folder even a local library uses its storage prefix and the full
        // coordinate path.
        QCOMPARE(filesFor(local, ctx).jar, QStringList{dir.filePath("shared/custom/customjar/1/customjar-1.jar")});

        // The override folder is only for local libraries.
        Library shared("custom:customjar:1");
        shared.setStoragePrefix(dir.filePath("shared"));
        QCOMPARE(filesFor(shared, ctx, dir.filePath("instance/libraries")).jar,
                 QStringList{dir.filePath("shared/custom/customjar/1/customjar-1.jar")});
    }

    // Names from a version file never reach a path outside the library folder.
    void brokenNamesGiveNoFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("native");
        // The artifact and the version are both "..", which as folders would lead back up out of
        // the library folder.
        QTest::newRow("parent coordinate parts") << "x:..:.."
                                                 << ""
                                                 << "";
        QTest::newRow("parent in group") << "..:a:1"
                                         << ""
                                         << "";
        QTest::newRow("slash in version") << "g:a:../../1"
                                          << ""
                                          << "";
        // Splitting the group at its dots gives g, an empty part and h; an empty part is refused
        // like a parent folder.
        QTest::newRow("empty group segment") << "g..h:a:1"
                                             << ""
                                             << "";
        QTest::newRow("stored file name escapes") << "g:a:1"
                                                  << "../evil.jar"
                                                  << "";
        // A stored name has to be a bare file name. Even a folder that stays inside the library
        // folder is refused.
        QTest::newRow("stored file name with folder") << "g:a:1"
                                                      << "sub/evil.jar"
                                                      << "";
        // A backslash counts as a separator here too, although the context used below is linux.
        QTest::newRow("stored file name with backslash") << "g:a:1"
                                                         << "..\\evil.jar"
                                                         << "";
        // The classifier becomes part of the file name, so it is held to the same rules as the
        // coordinates.
        QTest::newRow("native classifier escapes") << "g:a:1"
                                                   << ""
                                                   << "../../../evil";
    }
    void brokenNamesGiveNoFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, filename);
        QFETCH(QString, native);
        QTemporaryDir dir;
        Library library(name);
        library.setFilename(filename);
        library.setStoragePrefix(dir.filePath("libraries"));
        // Only the classifier row gets natives. The other rows stay plain, so their result comes
        // from the name or the stored file name.
        if (!native.isEmpty())
            library.setNatives({{"linux", native}});

        // The question takes no runtime context: a library is broken or not for every system
        // alike.
        QCOMPARE(library.getProblemSeverity(), ProblemSeverity::Error);
        QCOMPARE(library.getProblems().size(), 1);
        // The message has to carry the coordinates, so a reader can tell which library is meant.
        QVERIFY(library.getProblems().first().description.contains(library.name().serialize()));

        // Tries both ways to a path: first the shared layout without a hint, then a local library
        // with an override folder. A broken name must give nothing in either, even where the
        // coordinate folders are not used.
        for (const QString& overridePath : {QString(), dir.filePath("instance")}) {
            library.setHint(overridePath.isEmpty() ? "" : "local");
            const Files files = filesFor(library, context("linux", "amd64"), overridePath);
            QVERIFY(files.jar.isEmpty());
            QVERIFY(files.native.isEmpty());
        }
    }

    void webAddressesOnly_data()
    {
        QTest::addColumn<QString>("repository");
        QTest::addColumn<QString>("absolute");
        // Null: no download record.
        QTest::addColumn<QString>("artifactUrl");
        QTest::addColumn<bool>("broken");
        const QString none;
        QTest::newRow("https repository") << "https://repo.example/maven"
                                          << "" << none << false;
        QTest::newRow("http absolute") << ""
                                       << "http://repo.example/a.jar" << none << false;
        QTest::newRow("https artifact") << ""
                                        << ""
                                        << "https://repo.example/a.jar" << false;
        // Of the schemes tried here, http and https are accepted and file and ftp are not,
        // wherever the address is set: repository, absolute address or download record.
        QTest::newRow("file repository") << "file:///etc/"
                                         << "" << none << true;
        QTest::newRow("file absolute") << ""
                                       << "file:///etc/passwd" << none << true;
        QTest::newRow("ftp artifact") << ""
                                      << ""
                                      << "ftp://repo.example/a.jar" << true;
        // An address without a scheme is no web address either, so it is refused and not resolved
        // against the repository.
        QTest::newRow("relative absolute url") << ""
                                               << "a.jar" << none << true;
        // The file comes from elsewhere (an installer makes it); present, it needs no download.
        QTest::newRow("artifact without address") << ""
                                                  << ""
                                                  << "" << false;
    }
    void webAddressesOnly()
    {
        QFETCH(QString, repository);
        QFETCH(QString, absolute);
        QFETCH(QString, artifactUrl);
        QFETCH(bool, broken);
        Library library("g:a:1");
        library.setRepositoryUrl(repository);
        library.setAbsoluteUrl(absolute);
        // A null text and an empty one are different cases: null leaves the library without
        // records, empty gives it a record with no address. Asking isEmpty here would merge them
        // and lose the last row.
        if (!artifactUrl.isNull()) {
            auto downloads = std::make_shared<MojangLibraryDownloadInfo>();
            downloads->artifact = std::make_shared<MojangDownloadInfo>();
            downloads->artifact->url = artifactUrl;
            library.setMojangDownloads(downloads);
        }
        QCOMPARE(library.getProblemSeverity(), broken ? ProblemSeverity::Error : ProblemSeverity::None);
        // The reported error and the empty file list go together: a broken library gives no jar
        // path, and each of the others gives one although nothing has been downloaded.
        QCOMPARE(filesFor(library, context("linux", "amd64")).jar.isEmpty(), broken);
    }
};

QUILL_TEST(LibraryTest)
#include "LibraryTest.moc"
