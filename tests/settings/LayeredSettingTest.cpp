/*
 * Exercises settings on two levels, an instance registry laid over a launcher-wide one, each
 * backed by its own INI file in a temporary directory. A test builds a TwoLevels, registers a
 * layer on the instance over a global setting, moves the gate and checks both what the layer reads
 * and what reached either file. An override layer reads the global value until its gate is open
 * and it has a value of its own; a passthrough layer also writes to the global setting. Several
 * checks ask that a file does not exist, so they depend on the empty directory that init() makes.
 */
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "FixtureSettings.h"
#include "IniFixtures.h"
#include "TestRegistry.h"
#include "settings/INISettingsObject.h"
#include "util/MainThreadCheck.h"

using IniFixtures::iniOnDisk;

namespace {
// The test's own reload of a file it wrote, here rather than on the pool.
bool reloadHere(INISettingsObject& settings)
{
    // Named so that it lives until reload() has returned; an unnamed temporary would be gone at
    // the end of its own statement.
    const MainThreadCheck::AllowedHere fixture;
    return settings.reload();
}

// A launcher-wide registry and one instance registry over it, each in its own file.
struct TwoLevels
{
    explicit TwoLevels(const QTemporaryDir& dir)
        : globalPath(dir.filePath("quillmere-launcher.cfg"))
        , instancePath(dir.filePath("instance.cfg"))
        , global(fixtureSettings(globalPath))
        , instance(fixtureSettings(instancePath))
    {
        // With nothing in the launcher file, reads give the default 4096 until a test sets
        // something else. The gate starts closed unless the instance file already holds
        // OverrideMemory.
        globalSetting = global->registerSetting("MaxMemAlloc", 4096);
        gate = instance->registerSetting("OverrideMemory", false);
    }

    // The paths must stay above the registries: members are initialised in declaration order, and
    // fixtureSettings() takes these paths.
    QString globalPath;
    QString instancePath;
    // Destruction runs in reverse order, so the instance registry goes before the global one whose
    // setting its layers refer to.
    std::unique_ptr<INISettingsObject> global;
    std::unique_ptr<INISettingsObject> instance;
    SettingPtr globalSetting;
    SettingPtr gate;
};
}  // namespace

class LayeredSettingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every test function and every data row. Replacing the old
    // QTemporaryDir removes its directory, so no row sees files of the row before.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // Covers the four combinations of gate and stored value. Only an open gate with a stored value
    // gives 1024; the other three fall back to the launcher-wide 2048.
    void overrideGateTable_data()
    {
        QTest::addColumn<bool>("gateOn");
        QTest::addColumn<QVariant>("instanceValue");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("gate off, instance value stored") << false << QVariant(1024) << QVariant(2048);
        QTest::newRow("gate on, nothing stored") << true << QVariant() << QVariant(2048);
        QTest::newRow("gate on, instance value stored") << true << QVariant(1024) << QVariant(1024);
        QTest::newRow("gate off, nothing stored") << false << QVariant() << QVariant(2048);
    }
    void overrideGateTable()
    {
        QFETCH(bool, gateOn);
        QFETCH(QVariant, instanceValue);
        QFETCH(QVariant, expected);
        TwoLevels levels(*m_dir);
        const SettingPtr layer = levels.instance->registerOverride(levels.globalSetting, levels.gate);
        QCOMPARE(layer->id(), QString("MaxMemAlloc"));
        // 2048 differs from the default 4096, so a layer that fell back to the global default
        // instead of the global value would fail here.
        levels.global->set("MaxMemAlloc", 2048);
        // An invalid QVariant marks the rows that store nothing, and set() is then not called at
        // all. In the other rows the value goes in while the gate is still closed.
        if (instanceValue.isValid())
            levels.instance->set("MaxMemAlloc", instanceValue);
        levels.gate->set(gateOn);
        QCOMPARE(levels.instance->get("MaxMemAlloc").toInt(), expected.toInt());
    }

    void overrideWithNothingStoredFollowsTheGlobalValue()
    {
        TwoLevels levels(*m_dir);
        const SettingPtr layer = levels.instance->registerOverride(levels.globalSetting, levels.gate);
        levels.gate->set(true);
        QCOMPARE(layer->get().toInt(), 4096);
        levels.global->set("MaxMemAlloc", 3000);
        QCOMPARE(layer->get().toInt(), 3000);
        // The default of an override is the current global value, here 3000, and not the 4096 the
        // global setting was registered with.
        QCOMPARE(layer->defValue().toInt(), 3000);
    }

    void overrideValueSetWhileGateOffWaitsForTheGate()
    {
        TwoLevels levels(*m_dir);
        const SettingPtr layer = levels.instance->registerOverride(levels.globalSetting, levels.gate);
        // The closed gate holds back reading, not writing: 1024 reaches the instance file at once,
        // while get() keeps giving 4096 until the gate opens.
        layer->set(1024);
        QCOMPARE(iniOnDisk(levels.instancePath).value("MaxMemAlloc").toInt(), 1024);
        QCOMPARE(layer->get().toInt(), 4096);
        levels.gate->set(true);
        QCOMPARE(layer->get().toInt(), 1024);
        QCOMPARE(levels.globalSetting->get().toInt(), 4096);
    }

    void overrideEqualToGlobalWritesNothing()
    {
        TwoLevels levels(*m_dir);
        const SettingPtr layer = levels.instance->registerOverride(levels.globalSetting, levels.gate);
        // With the gate closed, 4096 is what the layer reads already, so nothing is stored. The
        // gate must not be set in this test, as that write would create the instance file too.
        layer->set(4096);
        QVERIFY(!QFile::exists(levels.instancePath));
    }

    // With the gate open the instance's own value is stored even when the launcher-wide value equals it
    // today, so it holds when that one changes later.
    void openOverrideKeepsAValueEqualToTheGlobalOne_data()
    {
        QTest::addColumn<QVariant>("global");
        QTest::addColumn<QVariant>("chosen");
        QTest::addColumn<QVariant>("laterGlobal");
        QTest::newRow("not maximized, like the global") << QVariant(false) << QVariant(false) << QVariant(true);
        QTest::newRow("width like the global") << QVariant(854) << QVariant(854) << QVariant(1280);
        QTest::newRow("text like the global") << QVariant("-Xss1M") << QVariant("-Xss1M") << QVariant("");
        // The counterpart to the other rows: the choice differs from the global value from the
        // start, and the later global value is the same as the first.
        QTest::newRow("another value") << QVariant(true) << QVariant(false) << QVariant(true);
    }
    void openOverrideKeepsAValueEqualToTheGlobalOne()
    {
        QFETCH(QVariant, global);
        QFETCH(QVariant, chosen);
        QFETCH(QVariant, laterGlobal);
        TwoLevels levels(*m_dir);
        const SettingPtr globalSetting = levels.global->registerSetting("Chosen", global);
        const SettingPtr layer = levels.instance->registerOverride(globalSetting, levels.gate);
        levels.gate->set(true);
        layer->set(chosen);
        // INI values come back as text, so both sides are compared as strings, such as "854" for
        // 854 and "false" for false.
        QCOMPARE(iniOnDisk(levels.instancePath).value("Chosen").toString(), chosen.toString());

        levels.global->set("Chosen", laterGlobal);
        QCOMPARE(layer->get().toString(), chosen.toString());
        // Read again from the file, as the next start of the launcher does.
        INISettingsObject reopened(levels.instancePath, readFixtureSettings(levels.instancePath));
        // The gate has to be registered on the reopened registry as well. Its stored true is what
        // lets the new layer show the instance value over laterGlobal.
        const SettingPtr reopenedGate = reopened.registerSetting("OverrideMemory", false);
        QCOMPARE(reopened.registerOverride(globalSetting, reopenedGate)->get().toString(), chosen.toString());
    }

    // Reloading the instance file announces the stored values again; it must not store the others.
    void reloadLeavesAnOpenOverrideWithoutValueFollowingTheGlobal()
    {
        TwoLevels levels(*m_dir);
        const SettingPtr layer = levels.instance->registerOverride(levels.globalSetting, levels.gate);
        // Stores OverrideMemory, which gives the reload below a file with one value in it and none
        // for MaxMemAlloc.
        levels.gate->set(true);
        QVERIFY(reloadHere(*levels.instance));
        QVERIFY(!iniOnDisk(levels.instancePath).contains("MaxMemAlloc"));
        levels.global->set("MaxMemAlloc", 3000);
        QCOMPARE(layer->get().toInt(), 3000);
    }

    void overrideResetLeavesTheGlobalValue()
    {
        TwoLevels levels(*m_dir);
        levels.global->set("MaxMemAlloc", 2048);
        const SettingPtr layer = levels.instance->registerOverride(levels.globalSetting, levels.gate);
        levels.gate->set(true);
        layer->set(1024);
        // Resetting an override removes the instance's 1024 only. The launcher file keeps its
        // 2048, which the layer shows again although the gate is still open.
        layer->reset();
        QVERIFY(!iniOnDisk(levels.instancePath).contains("MaxMemAlloc"));
        QCOMPARE(layer->get().toInt(), 2048);
        QCOMPARE(iniOnDisk(levels.globalPath).value("MaxMemAlloc").toInt(), 2048);
    }

    void passthroughWithoutGateIsTheGlobalSetting()
    {
        TwoLevels levels(*m_dir);
        // Without a gate the layer keeps nothing of its own: reads, writes, the default and resets
        // all go to the global setting, and the instance file is never created.
        const SettingPtr layer = levels.instance->registerPassthrough(levels.globalSetting, nullptr);
        QCOMPARE(layer->get().toInt(), 4096);
        QCOMPARE(layer->defValue().toInt(), 4096);
        layer->set(512);
        QCOMPARE(levels.globalSetting->get().toInt(), 512);
        QCOMPARE(iniOnDisk(levels.globalPath).value("MaxMemAlloc").toInt(), 512);
        // Storing 512 leaves the default at 4096, since here it is the global setting's own
        // default. With an open gate it is the global value instead, as the next test shows.
        QCOMPARE(layer->defValue().toInt(), 4096);
        layer->reset();
        QCOMPARE(levels.globalSetting->get().toInt(), 4096);
        QVERIFY(!iniOnDisk(levels.globalPath).contains("MaxMemAlloc"));
        QVERIFY(!QFile::exists(levels.instancePath));
    }

    void passthroughWithOpenGateWritesBothLevels()
    {
        TwoLevels levels(*m_dir);
        const SettingPtr layer = levels.instance->registerPassthrough(levels.globalSetting, levels.gate);
        levels.gate->set(true);
        layer->set(512);
        QCOMPARE(iniOnDisk(levels.instancePath).value("MaxMemAlloc").toInt(), 512);
        QCOMPARE(iniOnDisk(levels.globalPath).value("MaxMemAlloc").toInt(), 512);
        // Since set() wrote 512 to both levels, the default, taken from the global value, has
        // become 512 as well.
        QCOMPARE(layer->defValue().toInt(), 512);

        // Both stored values must go. If the launcher file kept its 512, the layer would read 512
        // here and not the registered 4096.
        layer->reset();
        QVERIFY(!iniOnDisk(levels.instancePath).contains("MaxMemAlloc"));
        QVERIFY(!iniOnDisk(levels.globalPath).contains("MaxMemAlloc"));
        QCOMPARE(layer->get().toInt(), 4096);
    }

    void reloadPushesAnOpenPassthroughValueToTheGlobalSetting()
    {
        // Written before TwoLevels is built, because the registries take their values from the
        // files when they are constructed.
        IniFixtures::writeBytes(m_dir->filePath("instance.cfg"),
                                "[General]\nConfigVersion=1.3\nOverrideMemory=true\nMaxMemAlloc=1536\n");
        TwoLevels levels(*m_dir);
        const SettingPtr layer = levels.instance->registerPassthrough(levels.globalSetting, levels.gate);
        QCOMPARE(layer->get().toInt(), 1536);
        // Loading and registering push nothing upwards: the layer already reads 1536 while the
        // global setting stays at 4096. Only the reload announces the stored value, and the open
        // passthrough then writes it to the launcher file.
        QCOMPARE(levels.globalSetting->get().toInt(), 4096);
        QVERIFY(reloadHere(*levels.instance));
        QCOMPARE(levels.globalSetting->get().toInt(), 1536);
        QCOMPARE(iniOnDisk(levels.globalPath).value("MaxMemAlloc").toInt(), 1536);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QUILL_TEST(LayeredSettingTest)
#include "LayeredSettingTest.moc"
