/*
 * Builds Component objects straight from a PackFixture's profile without adding them to it, so no
 * reload or update task takes part. The tests write some members directly and count dataChanged
 * signals to tell a real change from a repeated one. They share no state, since each test creates
 * its own fixture.
 */
#include <QSignalSpy>
#include <QTest>

#include "PackFixture.h"
#include "TestRegistry.h"

// One component on its own: its state before anything is bound, its flags and its cached data.
class ComponentTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unboundComponentReportsOneError()
    {
        PackFixture pack;
        Component component(pack.profile.get(), "org.example");
        QCOMPARE(component.getProblems().size(), 1);
        QCOMPARE(component.getProblems().first().description, "Patch is not loaded yet.");
        QCOMPARE(component.getProblemSeverity(), ProblemSeverity::Error);
        QCOMPARE(component.getOrder(), 0);
        component.setOrder(-3);
        QCOMPARE(component.getOrder(), -3);
        QCOMPARE(component.getName(), "org.example");
        LaunchProfile profile;
        // Applying a component that has no file passes its problem on: the fresh launch profile
        // ends up with Error severity.
        component.applyTo(&profile);
        QCOMPARE(profile.getProblemSeverity(), ProblemSeverity::Error);
    }

    void enabling_data()
    {
        QTest::addColumn<bool>("dependencyOnly");
        QTest::addColumn<bool>("important");
        QTest::addColumn<bool>("disables");
        QTest::newRow("plain") << false << false << true;
        QTest::newRow("dependency only") << true << false << false;
        QTest::newRow("important") << false << true << false;
    }
    void enabling()
    {
        QFETCH(bool, dependencyOnly);
        QFETCH(bool, important);
        QFETCH(bool, disables);
        PackFixture pack;
        Component component(pack.profile.get(), "org.example");
        component.m_dependencyOnly = dependencyOnly;
        component.m_important = important;
        QSignalSpy changed(&component, &Component::dataChanged);
        // Return value, enabled state and signal must agree: true, disabled and one signal for the
        // plain row; false, still enabled and no signal for the other two. Being important also
        // blocks removal, which dependencyOnly does not.
        QCOMPARE(component.setEnabled(false), disables);
        QCOMPARE(component.isEnabled(), !disables);
        QCOMPARE(changed.size(), disables ? 1 : 0);
        QCOMPARE(component.isRemovable(), !important);
    }

    void customComponentKeepsItsFileWhenTheVersionChanges()
    {
        PackFixture pack;
        auto file = std::make_shared<VersionFile>();
        file->name = "Mine";
        file->version = "1";
        Component component(pack.profile.get(), "org.example", file);
        QSignalSpy changed(&component, &Component::dataChanged);
        component.setVersion("2");
        QCOMPARE(changed.size(), 1);
        component.setVersion("2");
        QCOMPARE(changed.size(), 1);
        // The bound file wins: the new version was taken in and signalled, yet getVersion still
        // reads "1" from the file.
        QCOMPARE(component.getVersion(), "1");
        QCOMPARE(component.getVersionFile(), file);
        // Cached values equal to the file's emit nothing.
        component.updateCachedData();
        QCOMPARE(changed.size(), 1);
        file->requirements = {{"net.minecraft", "1.20.1", {}}};
        component.updateCachedData();
        QCOMPARE(changed.size(), 2);
        // The uid stays the same and just equals moves to 1.20.2, so a comparison by uid alone
        // would miss this change and leave the old value cached.
        file->requirements = {{"net.minecraft", "1.20.2", {}}};
        component.updateCachedData();
        QCOMPARE(changed.size(), 3);
        QCOMPARE(component.m_cachedRequires.begin()->equals, "1.20.2");
    }

    void knownModLoaders()
    {
        PackFixture pack;
        QCOMPARE(Component::KNOWN_MODLOADERS.size(), 5);
        // Forge, its three conflicts and LiteLoader make up the five known loaders; LiteLoader
        // conflicts with none of them.
        QCOMPARE(Component(pack.profile.get(), "net.minecraftforge").knownConflictingComponents(),
                 (QStringList{"net.neoforged", "net.fabricmc.fabric-loader", "org.quiltmc.quilt-loader"}));
        QVERIFY(Component(pack.profile.get(), "com.mumfrey.liteloader").isKnownModloader());
        QVERIFY(Component(pack.profile.get(), "com.mumfrey.liteloader").knownConflictingComponents().isEmpty());
        QVERIFY(!Component(pack.profile.get(), "net.minecraft").isKnownModloader());
    }
};

QUILL_TEST(ComponentTest)
#include "ComponentTest.moc"
