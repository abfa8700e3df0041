/*
 * Fills registries with fake platforms and checks which additions are accepted, how a platform is
 * found by byte or by id, and which one follows another. Each test builds its own registry, so no
 * registration carries over between tests. The last test looks at the built-in registry, whose
 * bytes, ids and order are fixed.
 */
#include <QTest>

#include "FakePlatform.h"
#include "TestRegistry.h"
#include "modplatform/PlatformRegistry.h"

using ModPlatform::PlatformRegistry;
using ModPlatform::ResourceProvider;

class PlatformRegistryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aPlatformIsRefusedWhenItsByteOrIdIsTaken_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("added");
        QTest::newRow("a new byte and id") << 9 << "other" << true;
        QTest::newRow("the byte of a registered one") << int(FakePlatform::byte) << "other" << false;
        QTest::newRow("the id of a registered one") << 9 << FakePlatform::name << false;
        // The registry under test holds just the one fake platform, so byte 0 is still free there.
        QTest::newRow("a built-in byte is free in a registry of its own") << 0 << "other" << true;
    }
    void aPlatformIsRefusedWhenItsByteOrIdIsTaken()
    {
        QFETCH(int, byte);
        QFETCH(QString, id);
        QFETCH(bool, added);
        // A named local keeps the characters behind constData() alive for as long as the test uses
        // the platform.
        const QByteArray idBytes = id.toLatin1();
        PlatformRegistry registry;
        QVERIFY(registry.add(std::make_shared<FakePlatform>("http://127.0.0.1:1")));
        QCOMPARE(registry.add(
                     std::make_shared<FakePlatform>("http://127.0.0.1:2", ResourceProvider(byte), idBytes.constData())),
                 added);
        QCOMPARE(registry.all().size(), added ? 2 : 1);
        // The first platform must still answer for its byte after a refusal: its address ends in
        // port 1, the newcomer's in port 2.
        QCOMPARE(registry.find(FakePlatform::byte)->projectUrl("p"), QString("http://127.0.0.1:1/page/p"));
        QVERIFY(!registry.add(nullptr));
    }

    void platformsAreFoundByByteAndIdAndFollowEachOtherInOrder()
    {
        PlatformRegistry registry;
        const auto first = std::make_shared<FakePlatform>("http://127.0.0.1:1");
        const auto second = std::make_shared<FakePlatform>("http://127.0.0.1:2", ResourceProvider(8), "second");
        QVERIFY(registry.add(first));
        QVERIFY(registry.add(second));

        QCOMPARE(registry.find(ResourceProvider(8)), second);
        QCOMPARE(registry.find(QString("second")), second);
        QCOMPARE(registry.find(ResourceProvider(9)), nullptr);
        // A built-in id is unknown here, since a registry starts without the built-in platforms.
        QCOMPARE(registry.find(QString("modrinth")), nullptr);
        QCOMPARE(registry.next(FakePlatform::byte), second);
        // The order is a ring: after the last platform comes the first again.
        QCOMPARE(registry.next(ResourceProvider(8)), first);
        // A byte that is not registered has no successor, so the ring is not entered at its start.
        QCOMPARE(registry.next(ResourceProvider(9)), nullptr);
    }

    // The bytes and ids are stored in metadata files: they may never move.
    void theBuiltInPlatformsKeepTheirStoredBytesAndOrder()
    {
        const PlatformRegistry builtIn = PlatformRegistry::builtIn();
        const auto& all = builtIn.all();
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.at(0)->provider(), ResourceProvider::MODRINTH);
        QCOMPARE(QString(all.at(0)->id()), QString("modrinth"));
        QCOMPARE(all.at(1)->provider(), ResourceProvider::FLAME);
        QCOMPARE(QString(all.at(1)->id()), QString("curseforge"));
        // With two platforms, the one after the second wraps round to the first.
        QCOMPARE(builtIn.next(ResourceProvider::FLAME)->provider(), ResourceProvider::MODRINTH);
    }
};

QUILL_TEST(PlatformRegistryTest)
#include "PlatformRegistryTest.moc"
