/*
 * Checks SettingKey, which binds a setting's name, value type and default together, against
 * registries kept in INI files. The keys hold no value themselves; they are registered on a
 * registry and then read, written and reset through it, so the same constants serve all tests.
 * Except where a test is about a missing registration, registerAll() has to run before a key is
 * used. What was written is checked in the file itself and through a second registry built from
 * it.
 */
#include <QTemporaryDir>
#include <QTest>

#include "FixtureSettings.h"
#include "IniFixtures.h"
#include "TestRegistry.h"
#include "settings/INISettingsObject.h"
#include "settings/SettingKey.h"

using IniFixtures::iniOnDisk;
using IniFixtures::writeWithQSettings;

namespace {
// Keys of the three kinds a settings file holds as text.
const SettingKey<int> portKey{"ToolPort", 42042};
const SettingKey<bool> flagKey{"ToolFlag", true};
// Has no default, so an unset path reads as an empty QString.
const SettingKey<QString> pathKey{"ToolPath"};

// Call it once per registry, since registering a name a second time is refused.
void registerAll(SettingsObject& settings)
{
    QVERIFY(portKey.registerOn(settings));
    QVERIFY(flagKey.registerOn(settings));
    QVERIFY(pathKey.registerOn(settings));
}
}  // namespace

class SettingKeyTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_path = m_dir->filePath("quillmere-launcher.cfg");
    }

    void readsWhatTheFileHoldsAsItsType_data()
    {
        QTest::addColumn<QVariantMap>("file");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QString>("path");
        QTest::newRow("nothing stored: the defaults") << QVariantMap{} << 42042 << true << QString();
        QTest::newRow("stored text converts")
            << QVariantMap{{"ToolPort", "4711"}, {"ToolFlag", "false"}, {"ToolPath", "/opt/tool"}} << 4711 << false
            << QString("/opt/tool");
        // Text that is no number gives 0, as QVariant's conversion does, and not the default
        // 42042. The two keys missing from the file still read their defaults.
        QTest::newRow("a number that is none reads as zero")
            << QVariantMap{{"ToolPort", "many"}} << 0 << true << QString();
    }
    void readsWhatTheFileHoldsAsItsType()
    {
        QFETCH(QVariantMap, file);
        QFETCH(int, port);
        QFETCH(bool, flag);
        QFETCH(QString, path);
        file.insert("ConfigVersion", "1.3");
        writeWithQSettings(m_path, file);
        // The file has to be complete by now, as the registry gets its contents at construction.
        INISettingsObject settings(m_path, readFixtureSettings(m_path));
        registerAll(settings);
        QCOMPARE(portKey.get(settings), port);
        QCOMPARE(flagKey.get(settings), flag);
        QCOMPARE(pathKey.get(settings), path);
    }

    void writesUnderItsNameAndResetsToTheDefault()
    {
        INISettingsObject settings(m_path, readFixtureSettings(m_path));
        registerAll(settings);
        QVERIFY(portKey.set(settings, 4711));
        // The value must differ from the default true, as setting an equal value may store
        // nothing.
        QVERIFY(flagKey.set(settings, false));
        QVERIFY(pathKey.set(settings, "/opt/tool"));
        QVariantMap onDisk = iniOnDisk(m_path);
        QCOMPARE(onDisk.value("ToolPort").toString(), QString("4711"));
        QCOMPARE(onDisk.value("ToolFlag").toString(), QString("false"));
        QCOMPARE(onDisk.value("ToolPath").toString(), QString("/opt/tool"));

        portKey.reset(settings);
        QCOMPARE(portKey.get(settings), 42042);
        // A reset takes the entry out of the file instead of writing 42042 into it, so the default
        // applies again at the next start too.
        QVERIFY(!iniOnDisk(m_path).contains("ToolPort"));

        // Read again as the next start reads it.
        INISettingsObject again(m_path, readFixtureSettings(m_path));
        registerAll(again);
        QCOMPARE(portKey.get(again), 42042);
        QCOMPARE(flagKey.get(again), false);
        QCOMPARE(pathKey.get(again), QString("/opt/tool"));
    }

    void defaultsAreRegisteredAsDeclared()
    {
        INISettingsObject settings(m_path, readFixtureSettings(m_path));
        registerAll(settings);
        QCOMPARE(settings.getSetting("ToolPort")->defValue(), QVariant(42042));
        QCOMPARE(settings.getSetting("ToolFlag")->defValue(), QVariant(true));
        // Without a default of its own, none is registered.
        QVERIFY(!settings.getSetting("ToolPath")->defValue().isValid());

        // A default found at run time.
        const SettingKey<QString> programKey{"ToolProgram"};
        // The second argument stands in for the default the key was declared without.
        QVERIFY(programKey.registerOn(settings, "/usr/bin/tool"));
        QCOMPARE(programKey.get(settings), QString("/usr/bin/tool"));

        // Has to come before the call that logs. Qt Test also fails the test if the announced
        // message never arrives.
        QTest::ignoreMessage(QtCriticalMsg, "Failed to register setting ToolPort. ID already exists.");
        QVERIFY(!portKey.registerOn(settings));
    }

    void unregisteredKeyReadsEmptyAndRefusesWrites()
    {
        INISettingsObject settings(m_path, readFixtureSettings(m_path));
        // The declared default 42042 belongs to the registration, so without one the key reads as
        // int's 0.
        QCOMPARE(portKey.get(settings), 0);
        QTest::ignoreMessage(QtCriticalMsg, "Error changing setting ToolPort. Setting doesn't exist.");
        QVERIFY(!portKey.set(settings, 1));
    }
};

QUILL_TEST(SettingKeyTest)
#include "SettingKeyTest.moc"
