/*
 * Writes a pack file with a given component list, reads it back into a profile and checks three
 * answers about mod loaders: those in use, those whose mods can run, and the latter as an ordered
 * list. Each table row gives the components as JSON, and the two flag sets travel as plain
 * integers with -1 for no value.
 */
#include <QJsonArray>
#include <QTest>

#include "PackFixture.h"
#include "PackRead.h"
#include "TestRegistry.h"

namespace {
using Loaders = QList<ModPlatform::ModLoaderType>;

// No value is told apart from an empty set of flags.
int flagsOrNone(const std::optional<ModPlatform::ModLoaderTypes>& loaders)
{
    // An empty set converts to 0, so -1 stays free to mean that there is no set at all.
    return loaders ? int(loaders->toInt()) : -1;
}

QJsonObject game(const QString& version)
{
    return {{"uid", "net.minecraft"}, {"version", version}, {"cachedVersion", version}, {"important", true}};
}

QJsonObject loader(const QString& uid, bool disabled = false)
{
    // The disabled key is written only when it is true, so the other rows also cover reading a
    // component without that key.
    QJsonObject object{{"uid", uid}, {"version", "1"}, {"cachedVersion", "1"}};
    if (disabled)
        object.insert("disabled", true);
    return object;
}
}  // namespace

// Which mod loaders an instance uses, and which loaders' mods it can run.
class ModLoaderQueriesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadersOfTheEnabledComponents_data()
    {
        QTest::addColumn<QJsonArray>("components");
        QTest::addColumn<int>("loaders");
        QTest::addColumn<int>("supported");
        QTest::addColumn<Loaders>("list");

        // Held as int so that the flags can be combined with | and stored in an int column.
        const int neo = ModPlatform::NeoForge, forge = ModPlatform::Forge, fabric = ModPlatform::Fabric,
                  quilt = ModPlatform::Quilt, lite = ModPlatform::LiteLoader;
        QTest::newRow("quilt runs fabric mods")
            << QJsonArray{game("1.20.1"), loader("org.quiltmc.quilt-loader")} << quilt << (quilt | fabric)
            << Loaders{ModPlatform::Quilt, ModPlatform::Fabric};
        // Forge mods are added for this one game version. The next two rows show that neither
        // 1.20.2 nor 1.20.10 gets them.
        QTest::newRow("neoforge on 1.20.1 runs forge mods")
            << QJsonArray{game("1.20.1"), loader("net.neoforged")} << neo << (neo | forge)
            << Loaders{ModPlatform::NeoForge, ModPlatform::Forge};
        QTest::newRow("neoforge on 1.20.2")
            << QJsonArray{game("1.20.2"), loader("net.neoforged")} << neo << neo << Loaders{ModPlatform::NeoForge};
        // The text 1.20.10 begins with 1.20.1, so a comparison by prefix would wrongly add Forge
        // here.
        QTest::newRow("game version compared whole")
            << QJsonArray{game("1.20.10"), loader("net.neoforged")} << neo << neo << Loaders{ModPlatform::NeoForge};
        QTest::newRow("neoforge without a game")
            << QJsonArray{loader("net.neoforged")} << neo << neo << Loaders{ModPlatform::NeoForge};
        // A disabled loader counts as absent: both flag sets have no value and the list is empty.
        QTest::newRow("disabled forge") << QJsonArray{game("1.20.1"), loader("net.minecraftforge", true)} << -1 << -1
                                        << Loaders{};
        QTest::newRow("no loader") << QJsonArray{game("1.20.1")} << -1 << -1 << Loaders{};
        // NeoForge would add Forge on 1.20.1, but Forge is already listed by its own component and
        // must not appear twice.
        QTest::newRow("forge and neoforge list forge once")
            << QJsonArray{game("1.20.1"), loader("net.minecraftforge"), loader("net.neoforged")} << (neo | forge)
            << (neo | forge) << Loaders{ModPlatform::Forge, ModPlatform::NeoForge};
        QTest::newRow("list follows the component order")
            << QJsonArray{loader("net.fabricmc.fabric-loader"), game("1.20.1"), loader("com.mumfrey.liteloader")}
            << (fabric | lite) << (fabric | lite) << Loaders{ModPlatform::Fabric, ModPlatform::LiteLoader};
    }

    void loadersOfTheEnabledComponents()
    {
        QFETCH(QJsonArray, components);
        QFETCH(int, loaders);
        QFETCH(int, supported);
        QFETCH(Loaders, list);

        PackFixture pack;
        // The components pass through the file on disk, so the reading of uid, version and
        // disabled state is tested along with the queries.
        pack.writePack(QJsonDocument(QJsonObject{{"formatVersion", 1}, {"components", components}}).toJson());
        QVERIFY(readPack(*pack.profile).success);
        QCOMPARE(flagsOrNone(pack.profile->getModLoaders()), loaders);
        QCOMPARE(flagsOrNone(pack.profile->getSupportedModLoaders()), supported);
        QCOMPARE(pack.profile->getModLoadersList(), list);
    }
};

QUILL_TEST(ModLoaderQueriesTest)
#include "ModLoaderQueriesTest.moc"
