/*
 * The tests lay out an extracted Technic pack in a temporary staging folder, run the pack
 * processor over it and compare the instance it leaves there. writePack() creates the "bin" files,
 * process() reads them and runs the processor, and components() lists what was saved. process()
 * returns only after the settings have been written, so the files may be read straight after it. A
 * test that calls none of the writers has a pack without "bin" files, which still makes an
 * instance as long as the game version is given.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ArchiveFixture.h"
#include "FixtureSettings.h"
#include "GameInstanceFixture.h"
#include "GameServicesFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "modpacks/technic/TechnicPackProcessor.h"
#include "settings/INIFile.h"
#include "tasks/DurableWrites.h"

using Files = QMap<QString, QByteArray>;
// The alias is needed here: written out, the comma in the map type would split the macro's
// argument in two. The declaration must also stay outside the unnamed namespace, as it specialises
// a Qt template. Data columns and QFETCH use the type through it.
Q_DECLARE_METATYPE(Files)

namespace {
// A null `inheritsFrom` leaves the key out, which the tests for a missing version rely on, while
// an empty string would write it. "libraries" is written even when empty, and "arguments" only
// when there are any.
QByteArray launchDescription(const QString& inheritsFrom,
                             const QStringList& libraries,
                             const QStringList& gameArguments = {})
{
    QJsonObject root;
    if (!inheritsFrom.isNull())
        root["inheritsFrom"] = inheritsFrom;
    QJsonArray libs;
    for (const QString& name : libraries)
        libs.append(QJsonObject{{"name", name}});
    root["libraries"] = libs;
    if (!gameArguments.isEmpty())
        root["arguments"] = QJsonObject{{"game", QJsonArray::fromStringList(gameArguments)}};
    return QJsonDocument(root).toJson();
}

// The part before the hyphen is the game version and the part after it is Forge's own, so this
// name has to give the component version 14.23.5.2860.
const QByteArray forge1122 = "net.minecraftforge:forge:1.12.2-14.23.5.2860";
}  // namespace

// An extracted Technic pack becomes an instance: name, icon and the components its "bin" files name.
class TechnicPackProcessorTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<GameFixture> m_games;
    std::unique_ptr<QTemporaryDir> m_staging;

    QString gameFolder() const { return m_staging->path() + "/minecraft"; }

    // Writes the pack: `jar` entries into bin/modpack.jar (none: no jar), `loose` as bin/version.json.
    void writePack(const Files& jar, const QByteArray& loose)
    {
        if (!jar.isEmpty()) {
            QList<ArchiveFixture::Entry> entries;
            for (auto it = jar.cbegin(); it != jar.cend(); ++it)
                entries.append(ArchiveFixture::file(it.key(), it.value()));
            // The staging folder starts out empty, so "bin" must exist before the archive can be
            // written into it.
            QDir().mkpath(gameFolder() + "/bin");
            // A failing QVERIFY leaves only this helper, not the test that called it; the failure
            // is recorded all the same.
            QVERIFY(ArchiveFixture::write(gameFolder() + "/bin/modpack.jar", entries));
        }
        // The test is for null, not for empty: QByteArray() means no file, whereas an empty but
        // non-null value would write an empty description.
        if (!loose.isNull())
            writeFile(gameFolder() + "/bin/version.json", loose);
    }

    // "ok" or the failure reason; exactly one of the signals, before run() returns.
    QString process(const QString& minecraftVersion, const QString& icon = "grass")
    {
        Technic::TechnicPackProcessor processor(m_games->net(), m_games->metadata());
        // Both spies are attached before run(), which emits its signal before it returns;
        // connected later, they would miss it.
        QSignalSpy succeeded(&processor, &Technic::TechnicPackProcessor::succeeded);
        QSignalSpy failed(&processor, &Technic::TechnicPackProcessor::failed);
        Technic::BinFiles files;
        {
            // The pool's read, run here.
            const MainThreadCheck::AllowedHere allowed;
            // Reading the files is work meant for the pool, so it is allowed on this thread for
            // this block only. The allowance ends with the block, and run() gets no such
            // exemption.
            files = Technic::TechnicPackProcessor::readFiles(m_staging->path());
        }
        processor.run(m_games->globalSettings(), "My Pack", icon, m_staging->path(), files, minecraftVersion, false);
        // The instance's settings land on the pool.
        if (!DurableWrites::waitForAll(10000))
            return "settings still being written";
        // Neither signal, both, or one sent twice is reported as text, so a broken signal count
        // fails any comparison with "ok" or a reason.
        if (succeeded.count() + failed.count() != 1)
            return "signalled " + QString::number(succeeded.count() + failed.count()) + " times";
        return succeeded.count() ? QString("ok") : failed.first().first().toString();
    }

    // The saved components, a jar mod's generated uid shown as "jar mod".
    QStringList components() const
    {
        QStringList result;
        // The uid is new for each jar mod and cannot be compared, so any component with that
        // prefix is reduced to a fixed text. The order of the components is kept.
        for (const QString& component : packComponents(m_staging->path()))
            result << (component.startsWith("custom.jarmod.") ? QString("jar mod") : component);
        return result;
    }

private Q_SLOTS:
    void init()
    {
        m_games = std::make_unique<GameFixture>();
        m_staging = std::make_unique<QTemporaryDir>();
        QVERIFY(m_staging->isValid());
    }
    void cleanup()
    {
        m_staging.reset();
        m_games.reset();
    }

    void packFilesGiveTheComponents_data()
    {
        QTest::addColumn<Files>("jar");
        QTest::addColumn<QByteArray>("loose");
        QTest::addColumn<QString>("minecraftVersion");
        QTest::addColumn<QStringList>("expected");

        // The game component is marked important in each expected list, while loaders and jar mods
        // are not.
        const QString mc = "net.minecraft 1.12.2 important";
        QTest::newRow("forge in the jar's description")
            << Files{{"version.json", launchDescription("1.12.2", {forge1122})}} << QByteArray() << QString()
            << QStringList{mc, "net.minecraftforge 14.23.5.2860"};
        // The version here has three parts, 1.7.10-10.13.4.1614-1.7.10, and only the middle one is
        // Forge's.
        QTest::newRow("forge of the 1.7.10 form")
            << Files{{"version.json",
                      launchDescription("1.7.10", {"net.minecraftforge:forge:1.7.10-10.13.4.1614-1.7.10"})}}
            << QByteArray() << QString()
            << QStringList{"net.minecraft 1.7.10 important", "net.minecraftforge 10.13.4.1614"};
        QTest::newRow("fml loader")
            << Files{{"version.json", launchDescription("1.20.1", {"net.minecraftforge:fmlloader:1.20.1-47.1.0"})}}
            << QByteArray() << QString() << QStringList{"net.minecraft 1.20.1 important", "net.minecraftforge 47.1.0"};
        // Under this older name the version has no game prefix, so it is taken whole: 9.11.1.965.
        QTest::newRow("old forge name through the loader table")
            << Files{{"version.json", launchDescription("1.6.4", {"net.minecraftforge:minecraftforge:9.11.1.965"})}}
            << QByteArray() << QString()
            << QStringList{"net.minecraft 1.6.4 important", "net.minecraftforge 9.11.1.965"};
        // Finding Fabric does not end the walk over the libraries, so Forge after it is added as
        // well.
        QTest::newRow("fabric then forge sets both")
            << Files{{"version.json", launchDescription("1.12.2", {"net.fabricmc:fabric-loader:0.14.21", forge1122})}}
            << QByteArray() << QString()
            << QStringList{mc, "net.fabricmc.fabric-loader 0.14.21", "net.minecraftforge 14.23.5.2860"};
        // Under the name "forge", a version needs the hyphen that separates game and loader.
        // 14.23.5 has none, so the library is passed over and Quilt, next in the list, is still
        // found.
        QTest::newRow("forge without a hyphen is no forge; the walk goes on")
            << Files{{"version.json", launchDescription("1.12.2", {"net.minecraftforge:forge:14.23.5",
                                                                   "org.quiltmc:quilt-loader:0.19.1"})}}
            << QByteArray() << QString() << QStringList{mc, "org.quiltmc.quilt-loader 0.19.1"};
        // The loader library's 2.0.7 is not the NeoForge version; that is the argument following
        // --fml.neoForgeVersion, here 20.4.80. Forge comes later in the list and is not added, so
        // NeoForge ends the walk.
        QTest::newRow("neoforge from the game arguments")
            << Files{{"version.json",
                      launchDescription("1.20.4", {"net.neoforged.fancymodloader:loader:2.0.7", forge1122},
                                        {"--other", "x", "--fml.neoForgeVersion", "20.4.80"})}}
            << QByteArray() << QString() << QStringList{"net.minecraft 1.20.4 important", "net.neoforged 20.4.80"};
        // With nothing after the option there is no version to take. The pack is still accepted
        // with the game alone, and Fabric further on is not reached.
        QTest::newRow("neoforge option without a value ends the walk")
            << Files{{"version.json",
                      launchDescription("1.20.4",
                                        {"net.neoforged.fancymodloader:loader:2.0.7", "net.fabricmc:fabric-loader:1"},
                                        {"--fml.neoForgeVersion"})}}
            << QByteArray() << QString() << QStringList{"net.minecraft 1.20.4 important"};
        // The version passed in is 9.9 but the result is 1.7.10: for a jar with a description, the
        // properties inside the jar fill the gap, not the caller's version.
        QTest::newRow("fml properties stand in for a missing inheritsFrom")
            << Files{{"version.json", launchDescription(QString(), {})},
                     {"fmlversion.properties", "fmlbuild.mcversion=1.7.10\n"}}
            << QByteArray() << QString("9.9") << QStringList{"net.minecraft 1.7.10 important"};
        QTest::newRow("inheritsFrom wins over fml properties")
            << Files{{"version.json", launchDescription("1.12.2", {})},
                     {"fmlversion.properties", "fmlbuild.mcversion=1.7.10\n"}}
            << QByteArray() << QString() << QStringList{mc};
        // The loose file would fail to parse, so success shows that it is ignored once the jar has
        // a description.
        QTest::newRow("the jar decides; the loose description is not read")
            << Files{{"version.json", launchDescription("1.12.2", {})}} << QByteArray("not json") << QString()
            << QStringList{mc};
        QTest::newRow("loose description") << Files{} << launchDescription("1.12.2", {forge1122}) << QString()
                                           << QStringList{mc, "net.minecraftforge 14.23.5.2860"};
        // Read with the files, off the window's thread: a parse of this size there fails the test.
        QStringList manyLibraries;
        for (int i = 0; i < 3000; ++i)
            manyLibraries << QString("org.example.library%1:library%1:1.0.%1").arg(i);
        // Forge comes last, behind 3000 names that match no loader, so its component appears only
        // if the whole list was read and walked.
        manyLibraries << forge1122;
        QTest::newRow("a jar's description of hundreds of KiB")
            << Files{{"version.json", launchDescription("1.12.2", manyLibraries)}} << QByteArray() << QString()
            << QStringList{mc, "net.minecraftforge 14.23.5.2860"};
        QTest::newRow("a loose description of hundreds of KiB")
            << Files{} << launchDescription("1.12.2", manyLibraries) << QString()
            << QStringList{mc, "net.minecraftforge 14.23.5.2860"};
        // Without a version.json, the jar becomes a jar mod on top of the game version passed in.
        // The four numbers of forgeversion.properties are joined with dots to 9.11.1.965.
        QTest::newRow("old jar with forge properties")
            << Files{{"net/minecraft/client/Main.class", "class"},
                     {"forgeversion.properties",
                      "forge.major.number=9\nforge.minor.number=11\nforge.revision.number=1\nforge.build.number=965\n"}}
            << QByteArray() << QString("1.6.4")
            << QStringList{"net.minecraft 1.6.4 important", "jar mod", "net.minecraftforge 9.11.1.965"};
        QTest::newRow("old jar without forge properties")
            << Files{{"net/minecraft/client/Main.class", "class"}} << QByteArray() << QString("1.6.4")
            << QStringList{"net.minecraft 1.6.4 important", "jar mod"};
        QTest::newRow("no bin files: the game alone")
            << Files{} << QByteArray() << QString("1.12.2") << QStringList{mc};
    }
    void packFilesGiveTheComponents()
    {
        QFETCH(Files, jar);
        QFETCH(QByteArray, loose);
        QFETCH(QString, minecraftVersion);
        QFETCH(QStringList, expected);
        writePack(jar, loose);
        QCOMPARE(process(minecraftVersion), QString("ok"));
        QCOMPARE(components(), expected);
        // components() hides which jar mod it was, so the stored file is counted as well: there
        // must be exactly one.
        if (expected.contains("jar mod"))
            QCOMPARE(QDir(m_staging->path() + "/jarmods").entryList(QDir::Files).size(), 1);
    }

    void unusablePacksFailWithTheirReason_data()
    {
        QTest::addColumn<Files>("jar");
        QTest::addColumn<QByteArray>("loose");
        QTest::addColumn<QString>("minecraftVersion");
        QTest::addColumn<QString>("reason");

        // An old jar does not say which game it belongs to, so without the caller's version there
        // is nothing to build on.
        QTest::newRow("old jar, version unknown")
            << Files{{"a.class", "x"}} << QByteArray() << QString()
            << "Could not find \"version.json\" inside \"bin/modpack.jar\", but Minecraft version is unknown";
        // The caller's 1.12.2 does not stand in for a missing inheritsFrom: a pack with a
        // description has to name its own game version. The next row shows the same for a jar.
        QTest::newRow("loose description without inheritsFrom")
            << Files{} << launchDescription(QString(), {forge1122}) << QString("1.12.2")
            << "Could not understand \"version.json\":\ninheritsFrom is missing";
        QTest::newRow("jar description, neither inheritsFrom nor fml properties")
            << Files{{"version.json", launchDescription(QString(), {})}} << QByteArray() << QString("1.12.2")
            << "Could not understand \"version.json\":\ninheritsFrom is missing";
        // The part after the line break comes from the JSON parser, while the array in the next
        // row parses well and is refused for its type, with a reason of its own.
        QTest::newRow("loose description is not JSON")
            << Files{} << QByteArray("{") << QString()
            << "Could not understand \"version.json\":\nDocument: Error parsing JSON: unterminated object";
        QTest::newRow("loose description is an array")
            << Files{} << QByteArray("[]") << QString()
            << "Could not understand \"version.json\":\nversion.json is not an object";
        // Revision and build number are missing. The pack fails instead of getting a Forge
        // component with a partial version such as 9.11.
        QTest::newRow("forge properties missing a number")
            << Files{{"a.class", "x"}, {"forgeversion.properties", "forge.major.number=9\nforge.minor.number=11\n"}}
            << QByteArray() << QString("1.6.4") << "Invalid \"forgeversion.properties\"!";
        QTest::newRow("no bin files, version unknown")
            << Files{} << QByteArray() << QString()
            << "The pack has neither \"bin/modpack.jar\" nor \"bin/version.json\", and its Minecraft version is "
               "unknown";
    }
    void unusablePacksFailWithTheirReason()
    {
        QFETCH(Files, jar);
        QFETCH(QByteArray, loose);
        QFETCH(QString, minecraftVersion);
        QFETCH(QString, reason);
        writePack(jar, loose);
        QCOMPARE(process(minecraftVersion), reason);
    }

    void aJarThatIsNoArchiveCannotBeOpened()
    {
        writeFile(gameFolder() + "/bin/modpack.jar", "plain text, no archive");
        // The game version is given, so a jar that cannot be opened is the only thing left to
        // fail. It does not count as a missing jar, which would have led to an instance with the
        // game alone.
        QCOMPARE(process("1.12.2"), QString("Unable to open \"bin/modpack.jar\" file!"));
    }

    void nameAndIconGoIntoTheInstanceSettings_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QVariant>("written");
        QTest::newRow("a pack icon") << "technic_pack.png" << QVariant("technic_pack.png");
        // An invalid QVariant stands for a key that must not be in the file: config.get() returns
        // its invalid default in that case, and the two compare equal.
        QTest::newRow("default leaves it unset") << "default" << QVariant();
        // Only the exact spelling "default" is special, so "Default" is written out as it stands.
        QTest::newRow("other letter case is a key like any other") << "Default" << QVariant("Default");
    }
    void nameAndIconGoIntoTheInstanceSettings()
    {
        QFETCH(QString, icon);
        QFETCH(QVariant, written);
        // No pack files are written here; the game version alone is enough for a successful run.
        // process() has waited for the settings, so instance.cfg can be loaded at once.
        QCOMPARE(process("1.12.2", icon), QString("ok"));
        INIFile config;
        QVERIFY(loadFixtureIni(config, m_staging->path() + "/instance.cfg"));
        QCOMPARE(config.get("name", QVariant()).toString(), QString("My Pack"));
        QCOMPARE(config.get("iconKey", QVariant()), written);
    }
};

QUILL_TEST(TechnicPackProcessorTest)
#include "TechnicPackProcessorTest.moc"
