/*
 * Checks three readers of Forge mod metadata: ReadMCModInfo for JSON, ReadMCModTOML for TOML and
 * ReadForgeInfo for a properties text. Each table row gives the raw bytes and the expected result,
 * and the slot named like its "_data" partner runs once for each row. For the first two, the
 * details are flattened to lines and the captured warnings are checked as well, by number for JSON
 * and by text for TOML. The properties cases compare the members directly.
 */
#include <QTest>

#include "LogCapture.h"
#include "TestRegistry.h"
#include "resources/ForgeModInfo.h"

namespace {
// The members a case looks at, as "key=value" lines, so a table row states its whole expectation.
QStringList summary(const ModDetails& details)
{
    // Present even when empty, so a failed read gives "id=", "name=", "version=". The other
    // members add a line only when they are set, so leaving one out of a row asserts that it is
    // empty.
    QStringList lines{"id=" + details.mod_id, "name=" + details.name, "version=" + details.version};
    if (!details.description.isEmpty())
        lines << "description=" + details.description;
    if (!details.authors.isEmpty())
        lines << "authors=" + details.authors.join('|');
    if (!details.homepage.isEmpty())
        lines << "homepage=" + details.homepage;
    if (!details.issueTracker.isEmpty())
        lines << "issues=" + details.issueTracker;
    // The licence description is not shown here, unlike the name, id and url. An empty url leaves
    // a slash at the end, as in "Apache/Apache/".
    for (const ModLicense& licence : details.licenses)
        lines << QString("license=%1/%2/%3").arg(licence.name, licence.id, licence.url);
    if (!details.iconFile.isEmpty())
        lines << "icon=" + details.iconFile;
    if (!details.dependencies.isEmpty())
        lines << "depends=" + details.dependencies.join('|');
    return lines;
}

// Keeps the order in which the warnings were logged, so a test can compare the whole sequence.
// Other levels are left out.
QStringList warnings(const LogCapture& log)
{
    QStringList lines;
    for (const LogCapture::Entry& entry : log.entries()) {
        if (entry.type == QtWarningMsg)
            lines << entry.message;
    }
    return lines;
}
}  // namespace

class ForgeModInfoTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void mcmodInfo_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("warningCount");
        // A bare array carries no version, so nothing is warned about. Only the first mod is read,
        // and its missing name stays empty instead of taking the id.
        QTest::newRow("array of three gives the first")
            << QByteArray("[{\"modid\":\"a\",\"version\":\"1\"},{\"modid\":\"b\"},{\"modid\":\"c\"}]")
            << QStringList{"id=a", "name=", "version=1"} << 0;
        // An unexpected version does not stop the reading. It costs three warnings, whose texts
        // mcmodInfoWarnsWithTheNumberAndTheContents() checks.
        QTest::newRow("version 1 still read") << QByteArray("{\"modListVersion\":1,\"modList\":[{\"modid\":\"a\"}]}")
                                              << QStringList{"id=a", "name=", "version="} << 3;
        // The text "2" counts as the number 2, so there is no warning.
        QTest::newRow("version as text 2") << QByteArray("{\"modListVersion\":\"2\",\"modList\":[{\"modid\":\"a\"}]}")
                                           << QStringList{"id=a", "name=", "version="} << 0;
        // Both spellings of both members are present, and the lower-case ones win. Reading
        // modListVersion would give 1 and three warnings; reading modList would give an empty list
        // and no id.
        QTest::newRow("modinfoversion first")
            << QByteArray("{\"modinfoversion\":2,\"modListVersion\":1,\"modlist\":[{\"modid\":\"a\"}],\"modList\":[]}")
            << QStringList{"id=a", "name=", "version="} << 0;
        // A missing version is a mismatch too: the mod is read and the same number of warnings
        // appears.
        QTest::newRow("no version gives 0")
            << QByteArray("{\"modList\":[{\"modid\":\"a\"}]}") << QStringList{"id=a", "name=", "version="} << 3;
        QTest::newRow("mod list not an array")
            << QByteArray("{\"modListVersion\":2,\"modList\":{}}") << QStringList{"id=", "name=", "version="} << 0;
        // The 5 ends the reading; the valid object behind it is not tried instead.
        QTest::newRow("first element not an object")
            << QByteArray("[5,{\"modid\":\"a\"}]") << QStringList{"id=", "name=", "version="} << 0;
        QTest::newRow("not json") << QByteArray("{") << QStringList{"id=", "name=", "version="} << 0;
        QTest::newRow("members")
            << QByteArray(
                   "[{\"modid\":\"mod_foo\",\"name\":\"Foo\",\"version\":\"2\",\"url\":\" example.org \","
                   "\"description\":\"d\",\"authorList\":[\"x\",5],\"authors\":[\"y\"],\"logoFile\":\"l.png\"}]")
            << QStringList{"id=foo",        "name=Foo",   "version=2",
                           "description=d", "authors=x|", "homepage=http://example.org",
                           "icon=l.png"}
            << 0;
        QTest::newRow("example name, empty author list, white url")
            << QByteArray(
                   "[{\"modid\":\"a\",\"name\":\"Example Mod\",\"url\":\"  \",\"authorList\":[],\"authors\":[\"y\"]}]")
            << QStringList{"id=a", "name=", "version=", "authors=y"} << 0;
        // A url that already has a scheme is kept as it is, whatever the scheme.
        QTest::newRow("url with a scheme") << QByteArray("[{\"modid\":\"a\",\"url\":\"ftp://x\"}]")
                                           << QStringList{"id=a", "name=", "version=", "homepage=ftp://x"} << 0;
        // "after:mod_b@[1,)" loses the part up to the colon, the "mod_" prefix and the version
        // range, which leaves "b". Plain "Forge" and "mod_MinecraftForge" are filtered out by
        // their whole text, so "Forge@[1,)" passes the filter and ends up as "Forge". Since
        // requiredMods is present, "e" from dependencies is not used.
        QTest::newRow("required mods")
            << QByteArray(
                   "[{\"modid\":\"a\",\"requiredMods\":[\"Forge\",\"mod_MinecraftForge\",\"after:mod_b@[1,)\","
                   "\"c@[2,)\",\"mod_d\",\"Forge@[1,)\"],\"dependencies\":[\"e\"]}]")
            << QStringList{"id=a", "name=", "version=", "depends=b|c|d|Forge"} << 0;
        // Presence decides here, not content: an empty requiredMods still wins. That differs from
        // authorList, which gives way when empty.
        QTest::newRow("empty required mods hides dependencies")
            << QByteArray("[{\"modid\":\"a\",\"requiredMods\":[],\"dependencies\":[\"e\"]}]")
            << QStringList{"id=a", "name=", "version="} << 0;
        QTest::newRow("dependencies") << QByteArray("[{\"modid\":\"a\",\"dependencies\":[\"e\"]}]")
                                      << QStringList{"id=a", "name=", "version=", "depends=e"} << 0;
    }
    void mcmodInfo()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, expected);
        QFETCH(int, warningCount);
        LogCapture log;
        QCOMPARE(summary(ModUtils::ReadMCModInfo(json)), expected);
        QCOMPARE(warnings(log).size(), warningCount);
    }
    void mcmodInfoWarnsWithTheNumberAndTheContents()
    {
        const QByteArray json("{\"modListVersion\":1,\"modList\":[{\"modid\":\"a\"}]}");
        LogCapture log;
        ModUtils::ReadMCModInfo(json);
        // The first warning quotes the number as text, the last repeats the input unchanged. The
        // parentheses around the list are needed because the preprocessor would take its commas as
        // separators between macro arguments.
        QCOMPARE(warnings(log), (QStringList{"The value of 'modListVersion' is \"1\" (expected \"2\")! The file may be "
                                             "corrupted.",
                                             "The contents of 'mcmod.info' are as follows:", QString::fromUtf8(json)}));
    }

    void modsToml_data()
    {
        QTest::addColumn<QByteArray>("toml");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("warning");
        // Input that does not parse gives empty details without a warning, while the next three
        // rows parse and are warned about.
        QTest::newRow("syntax error is silent")
            << QByteArray("[[mods]\nmodId=") << QStringList{"id=", "name=", "version="} << "";
        // A "mods" that is no array is reported like a missing one. The following rows get one
        // step further each: an array without elements, then a first element that is no table.
        QTest::newRow("no mods array") << QByteArray("mods = 5") << QStringList{"id=", "name=", "version="}
                                       << "Corrupted mods.toml? Couldn't find [[mods]] array!";
        QTest::newRow("empty mods") << QByteArray("mods = []") << QStringList{"id=", "name=", "version="}
                                    << "Corrupted mods.toml? [[mods]] didn't have an element at index 0!";
        QTest::newRow("mods of numbers") << QByteArray("mods = [1]") << QStringList{"id=", "name=", "version="}
                                         << "Corrupted mods.toml? [[mods]] was not a table!";
        // Only the first [[mods]] table counts, so "b" appears nowhere. The version placeholder is
        // passed on unfilled, and "x, y" stays one author, since a split would show a bar. The
        // address in brackets is cut out of the licence text and becomes its url, leaving "MIT" as
        // name and id.
        QTest::newRow("members")
            << QByteArray(
                   "[[mods]]\nmodId=\"a\"\nversion=\"${file.jarVersion}\"\ndisplayName=\"A\"\ndescription=\"d\"\n"
                   "authors=\"x, y\"\ndisplayURL=\"example.org\"\nissueTrackerURL=\"i\"\nlogoFile=\"l.png\"\n"
                   "license=\"MIT (https://opensource.org/licenses/MIT)\"\n[[mods]]\nmodId=\"b\"\n")
            << QStringList{"id=a",
                           "name=A",
                           "version=${file.jarVersion}",
                           "description=d",
                           "authors=x, y",
                           "homepage=http://example.org",
                           "issues=i",
                           "license=MIT/MIT/https://opensource.org/licenses/MIT",
                           "icon=l.png"}
            << "";
        // Authors are accepted only as text; an array is ignored without a warning.
        QTest::newRow("authors array is no author")
            << QByteArray("[[mods]]\nmodId=\"a\"\nauthors=[\"x\"]\n") << QStringList{"id=a", "name=", "version="} << "";
        // A licence or logo at the root beats the one in the mod's table. Presence is enough: the
        // empty root logoFile hides "l.png", so no icon line is expected.
        QTest::newRow("root wins, even empty")
            << QByteArray(
                   "license=\"Apache\"\nlogoFile=\"\"\n[[mods]]\nmodId=\"a\"\nlicense=\"MIT\"\nlogoFile=\"l.png\"\n")
            << QStringList{"id=a", "name=", "version=", "license=Apache/Apache/"} << "";
        // "minecraft" and "forge" are filtered out even though they are required. For "b",
        // mandatory=true outweighs the type "optional". "c" drops out because the type is compared
        // with its case, so "REQUIRED" is not "required". "d" stays, and the entry whose modId is
        // a number is skipped.
        QTest::newRow("dependency array") << QByteArray(
                                                 "[[mods]]\nmodId=\"a\"\n"
                                                 "[[dependencies]]\nmodId=\"minecraft\"\ntype=\"required\"\n"
                                                 "[[dependencies]]\nmodId=\"forge\"\nmandatory=true\n"
                                                 "[[dependencies]]\nmodId=\"b\"\ntype=\"optional\"\nmandatory=true\n"
                                                 "[[dependencies]]\nmodId=\"c\"\ntype=\"REQUIRED\"\n"
                                                 "[[dependencies]]\nmodId=\"d\"\ntype=\"required\"\n"
                                                 "[[dependencies]]\nmodId=5\ntype=\"required\"\n")
                                          << QStringList{"id=a", "name=", "version=", "depends=b|d"} << "";
        // The table named after the mod's own id is chosen, although "0first" comes earlier both
        // in the file and in key order.
        QTest::newRow("dependencies of the own id")
            << QByteArray(
                   "[[mods]]\nmodId=\"a\"\n[[dependencies.0first]]\nmodId=\"x\"\nmandatory=true\n"
                   "[[dependencies.a]]\nmodId=\"own\"\nmandatory=true\n")
            << QStringList{"id=a", "name=", "version=", "depends=own"} << "";
        // No table is named "a", so the first by key order is used: "Bee" before "zed", though the
        // file has them the other way round. Just that one is read, so "z" is missing.
        QTest::newRow("dependencies of the first other id")
            << QByteArray(
                   "[[mods]]\nmodId=\"a\"\n[[dependencies.zed]]\nmodId=\"z\"\nmandatory=true\n"
                   "[[dependencies.Bee]]\nmodId=\"b\"\nmandatory=true\n")
            << QStringList{"id=a", "name=", "version=", "depends=b"} << "";
        // Dependencies are looked up at the root of the document, not inside the mod's own table.
        QTest::newRow("dependencies under the mod are ignored")
            << QByteArray("[[mods]]\nmodId=\"a\"\ndependencies=[{modId=\"b\",mandatory=true}]\n")
            << QStringList{"id=a", "name=", "version="} << "";
    }
    void modsToml()
    {
        QFETCH(QByteArray, toml);
        QFETCH(QStringList, expected);
        QFETCH(QString, warning);
        LogCapture log;
        QCOMPARE(summary(ModUtils::ReadMCModTOML(toml)), expected);
        // With an empty column there must be no warning at all, otherwise exactly the one given.
        QCOMPARE(warnings(log), warning.isEmpty() ? QStringList() : QStringList{warning});
    }

    void forgeInfo_data()
    {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QString>("version");
        // The numbers are joined by dots in the order major, minor, revision, build.
        QTest::newRow("all four") << QByteArray(
                                         "forge.major.number=14\nforge.minor.number=23\nforge.revision.number=5\n"
                                         "forge.build.number=2860\n")
                                  << "14.23.5.2860";
        // Numbers that are not given count as 0, so the version still has four parts.
        QTest::newRow("major and minor") << QByteArray("forge.major.number=10\nforge.minor.number=13\n") << "10.13.0.0";
    }
    void forgeInfo()
    {
        QFETCH(QByteArray, properties);
        QFETCH(QString, version);
        const ModDetails details = ModUtils::ReadForgeInfo(properties);
        // The id, name and homepage are the same for every row because they do not come from the
        // properties; only the version does.
        QCOMPARE(details.mod_id, "Forge");
        QCOMPARE(details.name, "Minecraft Forge");
        QVERIFY(details.homepage.startsWith("https://"));
        QCOMPARE(details.version, version);
    }
    void forgeInfoOfNothingKeepsTheLoader()
    {
        // Empty input must still identify the loader, so the fixed members may not depend on any
        // property being found.
        const ModDetails details = ModUtils::ReadForgeInfo(QByteArray());
        QCOMPARE(details.mod_id, "Forge");
        QCOMPARE(details.name, "Minecraft Forge");
    }
};

QUILL_TEST(ForgeModInfoTest)
#include "ForgeModInfoTest.moc"
